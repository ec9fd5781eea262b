// Lookups in the loaded toolbox cache tree and the cache-backed callbacks.
// Every question the tree cannot answer goes to the process's default
// callbacks.
#include <string.h>

#include "cache/toolbox_cache.h"
#include "host/host.h"
#include "host/limits.h"
#include "names/path_strings.h"
#include "path/path_mgr.h"

namespace {

bool pathCaseSensitive(const kpPath& path) {
  const PathMgr* mgr = path.get();
  return mgr != nullptr ? mgr->caseSensitive : true;
}

// The last component of name starts with '@' or is "private" in any case.
bool looksLikeSpecialDir(const char* name) {
  const char* last = lastPathComponent(name);
  return last[0] == '@' || compareNames(last, "private", false) == 0;
}

// The last '.' of name lies in its last component.
bool hasExtension(const char* name) {
  const char* dot = strrchr(name, '.');
  return dot != nullptr && dot >= lastPathComponent(name);
}

bool defaultIsDirectory(const kpPath& path, const char* name) {
  kpIsDirectoryFcn fcn = defaultIoFcns().isDirectory;
  return fcn != nullptr && fcn(path, name);
}

// Looks the directory part of name up in the tree.
bool parentIsCached(const kpPath& path, const char* name) {
  size_t dirLength = 0;
  lastPathComponent(name, &dirLength);
  if (dirLength == 0 || dirLength >= kFullNameBufferSize) return false;
  char dir[kFullNameBufferSize];
  memcpy(dir, name, dirLength);
  dir[dirLength] = '\0';
  return matchesToolboxPrefix(path, dir) && findCachedDir(path, dir) != kNoCacheNode;
}

// The root fallback of a lookup: through the index, or walking the tree.
enum class Fallback { Index, Walk };

CacheNodeId lookUp(const kpPath& path, const char* dirName, Fallback fallback) {
  ToolboxCacheState& s = toolboxCache();
  int before = s.numCompares;
  if (s.trace()) diagPrintf("    Cache search for %s...", dirName);
  ++s.totalDirLookupRequests;
  if (!matchesToolboxPrefix(path, dirName)) return kNoCacheNode;
  const char* rel = dirName + s.toolboxPrefixLength;
  bool caseSensitive = pathCaseSensitive(path);
  const CacheTree* tree = s.cacheRoot;
  CacheNodeId found = kNoCacheNode;
  if (tree != nullptr && s.lastFoundNode != kNoCacheNode) {
    s.lastFoundNode = tree->searchFrom(s.lastFoundNode, rel, caseSensitive, &s.numCompares);
    found = s.lastFoundNode;
    if (found != kNoCacheNode && s.trace()) diagPrintf("  Cache-Cached");
  }
  if (tree != nullptr && found == kNoCacheNode) {
    s.lastFoundNode = fallback == Fallback::Index
                          ? tree->findFirst(rel, caseSensitive, &s.numCompares)
                          : tree->searchFrom(kCacheRootNode, rel, caseSensitive, &s.numCompares);
    found = s.lastFoundNode;
  }
  if (found == kNoCacheNode) {
    if (s.trace()) {
      diagPrintf("\n    Cache search failure, ");
      diagPrintf("    Failed.\n");
    }
    return kNoCacheNode;
  }
  if (s.trace()) diagPrintf("  Success, %d compares.\n", s.numCompares - before);
  ++s.totalDirLookupHits;
  return found;
}

}  // namespace

bool matchesToolboxPrefix(const kpPath& path, const char* name) {
  ToolboxCacheState& s = toolboxCache();
  if (compareNamePrefix(name, s.toolboxPrefix, static_cast<size_t>(s.toolboxPrefixLength),
                        pathCaseSensitive(path)) == 0 &&
      strlen(name) >= static_cast<size_t>(s.toolboxPrefixLength)) {
    return true;
  }
  if (s.trace()) {
    diagPrintf("\n    Did not match cache prefix %s (%d)", s.toolboxPrefix, s.toolboxPrefixLength);
    diagPrintf("    Failed.\n");
  }
  return false;
}

CacheNodeId findCachedDir(const kpPath& path, const char* dirName) {
  return lookUp(path, dirName, Fallback::Index);
}

CacheNodeId findCachedDirByWalk(const kpPath& path, const char* dirName) {
  return lookUp(path, dirName, Fallback::Walk);
}

char* cacheReadDirectory(kpPath path, const char* dirName, unsigned short** attributes) {
  if (dirName == nullptr) dirName = "";
  ToolboxCacheState& s = toolboxCache();
  if (s.trace()) diagPrintf("Looking for contents of %s...\n", dirName);
  if (matchesToolboxPrefix(path, dirName)) {
    CacheNodeId node = findCachedDir(path, dirName);
    if (node != kNoCacheNode) {
      size_t length = 0;
      return s.cacheRoot->copyListing(node, attributes, &length);
    }
    ++s.missedListings;
    if (s.summary() || s.reportLoadTime)
      diagPrintf("%s not found in Toolbox Path Cache\n", dirName);
  }
  if (s.trace()) diagPrintf(" not in cache...");
  kpReadDirectoryFcn fcn = defaultIoFcns().readDirectory;
  return fcn != nullptr ? fcn(path, dirName, attributes) : nullptr;
}

bool cacheIsDirectory(kpPath path, const char* name) {
  if (name == nullptr) name = "";
  ToolboxCacheState& s = toolboxCache();
  if (matchesToolboxPrefix(path, name)) {
    // A name with an extension is never a cached directory.
    if (hasExtension(name)) return false;
    if (s.trace()) diagPrintf("Is %s a directory?...\n", name);
    if (findCachedDir(path, name) != kNoCacheNode) return true;
  }
  if (s.trace()) diagPrintf("Is %s a directory?...\n", name);
  if (looksLikeSpecialDir(name)) return true;
  return defaultIsDirectory(path, name);
}

kpDirAccessibility cacheDirAccessibility(kpPath path, const char* name) {
  if (name == nullptr) name = "";
  ToolboxCacheState& s = toolboxCache();
  if (s.trace()) diagPrintf("Is %s accessible?...\n", name);
  if (cacheIsDirectory(path, name)) return kpDirAccessible;
  if (s.trace()) diagPrintf("%s not in cache, using file system IsAccessible.\n", name);
  kpDirAccessibilityFcn fcn = defaultIoFcns().dirAccessibility;
  return fcn != nullptr ? fcn(path, name) : kpDirNonexistent;
}

// Only names the tree itself answers report the time stamp 0: a directory
// it holds, or an entry directly inside one. Everything else, existing
// directories outside the tree included, gets the real time stamp, so a
// refresh still sees changes outside the cached tree. A directory whose
// name holds a dot is looked up by its own name too, last, so that the
// lookups of every other name stay as they were.
long cacheModificationTime(kpPath path, const char* name) {
  if (name == nullptr) name = "";
  bool belowPrefix = matchesToolboxPrefix(path, name);
  if (belowPrefix && !hasExtension(name) && findCachedDir(path, name) != kNoCacheNode) return 0;
  if (parentIsCached(path, name)) return 0;
  if (belowPrefix && hasExtension(name) && findCachedDir(path, name) != kNoCacheNode) return 0;
  kpModificationTimeFcn fcn = defaultIoFcns().modificationTime;
  return fcn != nullptr ? fcn(path, name) : 0;
}

void kpGetToolboxCacheStats(kpToolboxCacheStats* stats) {
  if (stats == nullptr) return;
  const ToolboxCacheState& s = toolboxCache();
  stats->lastLoad = s.lastLoad;
  stats->inCacheMode = s.toolboxCacheMode;
  stats->cachedDirCount = s.cachedDirCount;
  stats->totalDirLookupRequests = s.totalDirLookupRequests;
  stats->totalDirLookupHits = s.totalDirLookupHits;
  stats->numCompares = s.numCompares;
  stats->missedListings = s.missedListings;
  stats->failedLine = s.failedLine;
}

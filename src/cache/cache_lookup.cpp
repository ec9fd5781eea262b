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

// A copy of the node's listing, with its attribute words when asked for.
char* copyListing(const CacheNode* node, unsigned short** attributes) {
  char* listing = static_cast<char*>(hostMalloc(node->listingLength));
  if (listing == nullptr) return nullptr;
  memcpy(listing, node->listing, node->listingLength);
  if (attributes != nullptr) {
    size_t count = node->kindCount > 0 ? node->kindCount : 1;
    unsigned short* words =
        static_cast<unsigned short*>(hostMalloc(count * sizeof(unsigned short)));
    if (words == nullptr) {
      hostFree(listing);
      *attributes = nullptr;
      return nullptr;
    }
    words[0] = 0;
    for (size_t i = 0; i < node->kindCount; ++i) words[i] = cacheKindAttribute(node->kinds[i]);
    *attributes = words;
  }
  return listing;
}

// Looks the directory part of name up in the tree.
bool parentIsCached(const kpPath& path, const char* name) {
  size_t dirLength = 0;
  lastPathComponent(name, &dirLength);
  if (dirLength == 0 || dirLength >= kFullNameBufferSize) return false;
  char dir[kFullNameBufferSize];
  memcpy(dir, name, dirLength);
  dir[dirLength] = '\0';
  return matchesToolboxPrefix(path, dir) && findCachedDir(path, dir) != nullptr;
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

CacheNode* findCachedDir(const kpPath& path, const char* dirName) {
  ToolboxCacheState& s = toolboxCache();
  int before = s.numCompares;
  if (s.trace()) diagPrintf("    Cache search for %s...", dirName);
  ++s.totalDirLookupRequests;
  if (!matchesToolboxPrefix(path, dirName)) return nullptr;
  const char* rel = dirName + s.toolboxPrefixLength;
  bool caseSensitive = pathCaseSensitive(path);
  CacheNode* found = nullptr;
  if (s.lastFoundNode != nullptr) {
    s.lastFoundNode = searchCacheTree(s.lastFoundNode, rel, caseSensitive, &s.numCompares);
    found = s.lastFoundNode;
    if (found != nullptr && s.trace()) diagPrintf("  Cache-Cached");
  }
  if (found == nullptr) {
    s.lastFoundNode = searchCacheTree(s.cacheRoot, rel, caseSensitive, &s.numCompares);
    found = s.lastFoundNode;
  }
  if (found == nullptr) {
    if (s.trace()) {
      diagPrintf("\n    Cache search failure, ");
      diagPrintf("    Failed.\n");
    }
    return nullptr;
  }
  if (s.trace()) diagPrintf("  Success, %d compares.\n", s.numCompares - before);
  ++s.totalDirLookupHits;
  return found;
}

char* cacheReadDirectory(kpPath path, const char* dirName, unsigned short** attributes) {
  if (dirName == nullptr) dirName = "";
  ToolboxCacheState& s = toolboxCache();
  if (s.trace()) diagPrintf("Looking for contents of %s...\n", dirName);
  if (matchesToolboxPrefix(path, dirName)) {
    CacheNode* node = findCachedDir(path, dirName);
    if (node != nullptr) return copyListing(node, attributes);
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
    if (findCachedDir(path, name) != nullptr) return true;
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
// refresh still sees changes outside the cached tree.
long cacheModificationTime(kpPath path, const char* name) {
  if (name == nullptr) name = "";
  if (matchesToolboxPrefix(path, name) && !hasExtension(name) &&
      findCachedDir(path, name) != nullptr) {
    return 0;
  }
  if (parentIsCached(path, name)) return 0;
  kpModificationTimeFcn fcn = defaultIoFcns().modificationTime;
  return fcn != nullptr ? fcn(path, name) : 0;
}

// Process-wide state of the toolbox path cache and the cache-backed I/O
// callbacks installed on a path while the cache is in use.
#ifndef BXKPATH_CACHE_TOOLBOX_CACHE_H
#define BXKPATH_CACHE_TOOLBOX_CACHE_H

#include "bxkpath.h"
#include "cache/cache_tree.h"
#include "host/limits.h"

struct ToolboxCacheState {
  bool cacheDisabled = false;
  bool diagnosticTrace = false;
  bool diagnosticStatusReport = false;
  bool toolboxCacheMode = false;
  bool reportLoadTime = false;
  CacheTree* cacheRoot = nullptr;  // the loaded tree; its first node is the root
  CacheNodeId lastFoundNode = kNoCacheNode;
  char toolboxPrefix[kToolboxPrefixBufferSize] = {};
  int toolboxPrefixLength = 0;
  int totalDirLookupRequests = 0;
  int totalDirLookupHits = 0;
  int numCompares = 0;
  int cachedDirCount = 0;
  // Listing requests below the prefix that the tree did not hold.
  int missedListings = 0;
  kpToolboxCacheLoad lastLoad = kpToolboxCacheNotLoaded;
  int failedLine = 0;  // where the last failed parse stopped

  // Trace lines: every lookup. Summary lines: load, prefix, statistics.
  bool trace() const { return diagnosticTrace; }
  bool summary() const { return diagnosticTrace || diagnosticStatusReport; }
};

ToolboxCacheState& toolboxCache();

// The four callbacks kpUseToolboxCache installs.
char* cacheReadDirectory(kpPath path, const char* dirName, unsigned short** attributes);
kpDirAccessibility cacheDirAccessibility(kpPath path, const char* name);
bool cacheIsDirectory(kpPath path, const char* name);
long cacheModificationTime(kpPath path, const char* name);

// True when name begins with the toolbox prefix (under the path's case
// setting).
bool matchesToolboxPrefix(const kpPath& path, const char* name);
// The tree node of a directory under the prefix, or kNoCacheNode.
CacheNodeId findCachedDir(const kpPath& path, const char* dirName);
// The same lookup with the fallback from the root walking the whole tree
// instead of using the index: the reference the index must agree with.
CacheNodeId findCachedDirByWalk(const kpPath& path, const char* dirName);

// The letter of an entry line for an entry of that kind (2 file, 1 plain
// subdirectory, 0 unconfirmed file) and listing attribute.
char cacheEntryLetter(int kind, int attribute, const char* name);

#endif

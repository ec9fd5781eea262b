// The toolbox path cache file: writing, loading and reverting.
#ifndef BXKPATH_CACHE_H
#define BXKPATH_CACHE_H

#include "bxkpath/types.h"

BXKPATH_API bool kpWritePathToCacheFile(kpPath path, const char* fileName);
BXKPATH_API void kpUseToolboxCache(kpPath path, const char* cacheFile, const char* rootDir,
                                   bool reportLoadTime);
BXKPATH_API void kpRevertFromToolboxCache(kpPath path);
BXKPATH_API void kpDisableToolboxCache();
BXKPATH_API bool kpInToolboxCacheMode();
BXKPATH_API void kpEnableToolboxCacheDiagnosticStatusReport(bool on);
BXKPATH_API void kpEnableToolboxCacheDiagnosticTrace(bool on);

// What the last kpUseToolboxCache did.
enum kpToolboxCacheLoad : int {
  kpToolboxCacheNotLoaded = 0,    // no load was asked for yet
  kpToolboxCacheLoaded = 1,       // the file was read; the cache is in use
  kpToolboxCacheIgnored = 2,      // kpDisableToolboxCache had run; nothing was read
  kpToolboxCacheCannotOpen = 3,   // missing, unreadable, or not a regular file
  kpToolboxCacheParseError = 4,   // not a cache file; see failedLine
  kpToolboxCacheRootTooLong = 5,  // rootDir followed by "/toolbox/" does not fit
};

// The toolbox cache's load outcome and lookup counters: the figures the
// cache's status lines report, as numbers.
struct kpToolboxCacheStats {
  kpToolboxCacheLoad lastLoad;
  bool inCacheMode;            // kpInToolboxCacheMode()
  int cachedDirCount;          // directory elements read by the last load
  int totalDirLookupRequests;  // directory lookups asked since the last load
  int totalDirLookupHits;      // of those, answered from the cache
  int numCompares;             // cached directory names compared by them
  int missedListings;          // listings below the prefix the cache did not hold
  int failedLine;              // with kpToolboxCacheParseError: the line the
                               // parse stopped on (as in its message); else 0
};

// Fills *stats with the current figures of the process's toolbox cache.
// Every kpUseToolboxCache resets the counters, even an ignored one;
// kpRevertFromToolboxCache keeps them (it reports them) and clears
// inCacheMode. Sends no message and allocates nothing; a null stats does
// nothing. The caller owns *stats; nothing in it points into the library.
BXKPATH_API void kpGetToolboxCacheStats(kpToolboxCacheStats* stats);

#endif

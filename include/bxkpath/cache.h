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

#endif

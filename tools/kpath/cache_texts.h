// The texts of the library's toolbox-cache report that kpath reads. The load
// outcome and the counters come from kpGetToolboxCacheStats; what no call
// gives is read from the report's lines: the directories the cache lacks,
// and the cause of a failed load among the lines around it.
// tests/tools/kpath_cache_texts_test.cpp pins every one of them.
#ifndef KPATH_CACHE_TEXTS_H
#define KPATH_CACHE_TEXTS_H

namespace kpath {

// "<dir> not found in Toolbox Path Cache" for a directory the cache lacks.
constexpr const char kCacheNotFoundSuffix[] = " not found in Toolbox Path Cache";

// The status report's line as a load begins: information, not an error.
constexpr const char kCacheLoadingPrefix[] = "Attempting to load Toolbox Path Cache";

// The pair of lines after every failed load, whatever its cause.
constexpr const char* const kCacheLoadFailedPrefixes[] = {"Error occurred loading",
                                                          "Cache file ignored"};

}  // namespace kpath

#endif

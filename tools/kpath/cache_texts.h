// The texts of the library's toolbox-cache report that `cache check` reads:
// the load report and the lookup statistics the diagnostic status report
// prints, and the first words of its load errors. The library offers no
// call that returns these counters, so they are read from its messages;
// tests/tools/kpath_cache_texts_test.cpp pins every one of them.
#ifndef KPATH_CACHE_TEXTS_H
#define KPATH_CACHE_TEXTS_H

namespace kpath {

// "Toolbox Path Cache contains N directories" after a load.
constexpr const char kCacheDirectoriesPrefix[] = "Toolbox Path Cache contains ";
// The diagnostic status report's lookup counters.
constexpr const char kCacheLookupsPrefix[] = "TotalDirLookupRequests = ";
constexpr const char kCacheHitsPrefix[] = "TotalDirLookupHits = ";
// "<dir> not found in Toolbox Path Cache" for a directory the cache lacks.
constexpr const char kCacheNotFoundSuffix[] = " not found in Toolbox Path Cache";

// The first words of every line of a failed or refused load.
constexpr const char* const kCacheLoadErrorPrefixes[] = {"Error occurred loading",
                                                         "Cache file ignored",
                                                         "Encountered unexpected",
                                                         "Found unexpected tokens",
                                                         "Failed to find closing",
                                                         "Name too long",
                                                         "Unable to open Toolbox Path Cache file"};

}  // namespace kpath

#endif

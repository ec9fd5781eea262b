// The toolbox cache's figures as numbers: the load outcome and the counters
// that the status report prints, read without parsing any message.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "cache/cache_fixture.h"

namespace {

using cachetest::CacheTest;

// Takes the toolbox cache through loads, lookups, a revert and a disable, and compares snapshots
// of its statistics with fixed numbers. Snapshots come from stats(), which fills the structure
// with junk before the library writes it. The counters are asked for without naming a path, so the
// order of load, reads and revert decides what a snapshot shows. The text below holds three
// directories, sig, the nested sig/@filt and other, hence a count of 3 after a good load.
const std::string kBody =
    "<D name=\"sig\">\n<D name=\"sig/@filt\">\n</D>\n<F name=\"a.k\"/>\n</D>\n"
    "<D name=\"other\">\n</D>\n";

kpToolboxCacheStats stats() {
  kpToolboxCacheStats s;
  memset(&s, 0xab, sizeof s);  // every field must be written
  kpGetToolboxCacheStats(&s);
  return s;
}

class CacheStats : public CacheTest {};

TEST_F(CacheStats, TheCountersAreTheOnesTheStatusReportPrints) {
  EXPECT_EQ(stats().lastLoad, kpToolboxCacheNotLoaded);
  kpPath path = makePath();
  kpUseToolboxCache(path, wrappedCacheFile(kBody).c_str(), "/r", false);
  kpToolboxCacheStats loaded = stats();
  EXPECT_EQ(loaded.lastLoad, kpToolboxCacheLoaded);
  EXPECT_TRUE(loaded.inCacheMode);
  EXPECT_EQ(loaded.cachedDirCount, 3);
  EXPECT_EQ(loaded.totalDirLookupRequests, 0);
  EXPECT_EQ(loaded.failedLine, 0);

  readThrough(path, "/r/toolbox/sig");
  readThrough(path, "/r/toolbox/sig/@filt");
  readThrough(path, "/r/toolbox/gone");
  readThrough(path, "/elsewhere");  // not below the prefix: no lookup
  // Three of the four reads count as requests: sig and sig/@filt are hits and gone is the one
  // missed listing, so 3 = 2 + 1.
  kpToolboxCacheStats used = stats();
  EXPECT_EQ(used.totalDirLookupRequests, 3);
  EXPECT_EQ(used.totalDirLookupHits, 2);
  EXPECT_EQ(used.missedListings, 1);

  kpEnableToolboxCacheDiagnosticStatusReport(true);
  // Cleared right before the revert, because the comparison below demands that the reset report be
  // the sole message.
  host().clearMessages();
  kpRevertFromToolboxCache(path);
  kpToolboxCacheStats reverted = stats();
  EXPECT_FALSE(reverted.inCacheMode);
  EXPECT_EQ(diagnostics(),
            (std::vector<std::string>{
                "Toolbox Path Cache resetting...\n\tTotalDirLookupRequests = " +
                std::to_string(reverted.totalDirLookupRequests) +
                "\n\tTotalDirLookupHits = " + std::to_string(reverted.totalDirLookupHits) +
                "\n\tNumCompares = " + std::to_string(reverted.numCompares) + "\n"}));
  // Reverting ends cache mode but keeps the counters.
  EXPECT_EQ(reverted.totalDirLookupRequests, used.totalDirLookupRequests);
  EXPECT_EQ(reverted.numCompares, used.numCompares);
  EXPECT_GT(reverted.numCompares, 0);
}

TEST_F(CacheStats, EachFailedLoadSaysWhy) {
  struct Row {
    const char* name;
    std::string file;  // empty: a missing file
    std::string root;
    kpToolboxCacheLoad outcome;
    int failedLine;
  };
  const Row rows[] = {
      {"missing", "", "/r", kpToolboxCacheCannotOpen, 0},
      {"directory", "/", "/r", kpToolboxCacheCannotOpen, 0},
      {"parse error", cachetest::kHeader + "<D name=\"a\">\n\n<X/>\n", "/r",
       kpToolboxCacheParseError, 4},
      {"root too long", cachetest::kHeader + cachetest::kTrailer, "/" + std::string(1100, 'r'),
       kpToolboxCacheRootTooLong, 0},
  };
  kpPath path = makePath();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string file = row.file.empty()  ? temp_ / "no-such.cache"
                       : row.file == "/" ? temp_.path()
                                         : cacheFile(row.file, "failing.cache");
    kpUseToolboxCache(path, file.c_str(), row.root.c_str(), false);
    kpToolboxCacheStats s = stats();
    EXPECT_EQ(s.lastLoad, row.outcome);
    EXPECT_EQ(s.failedLine, row.failedLine);
    EXPECT_FALSE(s.inCacheMode);
    EXPECT_EQ(s.cachedDirCount, 0);
  }
  kpGetToolboxCacheStats(nullptr);  // does nothing
}

// The first load and one lookup make the request counter nonzero, so the zeros after the second
// load prove a reset. The ignored load leaves inCacheMode true. The checks are folded into the
// exit code because a failed EXPECT in the child would not reach the parent.
TEST_F(CacheStats, AnIgnoredLoadSaysSoAndResetsTheCounters) {
  std::string good = wrappedCacheFile(kBody);
  // kpDisableToolboxCache cannot be undone: in a child process.
  EXPECT_EXIT(
      {
        kpPath path = makePath();
        kpUseToolboxCache(path, good.c_str(), "/r", false);
        readThrough(path, "/r/toolbox/sig");
        kpDisableToolboxCache();
        kpUseToolboxCache(path, good.c_str(), "/r", false);
        kpToolboxCacheStats s = stats();
        bool ok = s.lastLoad == kpToolboxCacheIgnored && s.inCacheMode &&
                  s.totalDirLookupRequests == 0 && s.totalDirLookupHits == 0 &&
                  s.numCompares == 0 && s.cachedDirCount == 0;
        exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

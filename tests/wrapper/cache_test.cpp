// The toolbox cache through the wrapper, on the demo tree and the POSIX
// host: write, load, resolve through it, revert, and the figures of each.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "../../host/posix/include/bxkpath/posix_host.h"
#include "support/temp_dir.h"
#include "wrapper/wrapper_support.h"

namespace {

// Prepares the host and the resolved names of the demo tree for each test, with a temporary
// directory of its own for cache files.
class WrapperCache : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kpPosixConfigureHost(nullptr));
    const char* source = getenv("BXKPATH_SOURCE_DIR");
    std::string demo = std::string(source != nullptr ? source : ".") + "/examples/demo-tree";
    char resolved[4096];
    // The expected names below are built from tree_ and compared as strings, so the tree must be
    // in its resolved form.
    ASSERT_NE(realpath(demo.c_str(), resolved), nullptr);
    tree_ = resolved;
    // One colon-separated list of two directories, handed to addDirs as it stands.
    toolboxDirs_ = tree_ + "/toolbox/sig:" + tree_ + "/toolbox/stats";
  }
  bxkpath::Path makePath(const std::string& name) {
    auto made =
        bxkpath::Path::create(bxkpath::PathOptions(name).withPreFrozenPrefix(tree_ + "/toolbox"));
    // EXPECT, because the fatal ASSERT form cannot be used in a function that returns a value.
    EXPECT_TRUE(made) << made.reason();
    return std::move(made).value();
  }
  std::string tree_;
  std::string toolboxDirs_;
  bxtest::TempDir temp_;
};

TEST_F(WrapperCache, WriteLoadResolveAndRevertWithTheirFigures) {
  const std::string file = temp_ / "tb.cache";
  {
    // The writer dies with this block, so the reader is made with no other path alive and gets the
    // cache through the file.
    bxkpath::Path writer = makePath("writer");
    ASSERT_TRUE(writer.addDirs(toolboxDirs_));
    bxkpath::Status written = writer.writeToolboxCache(file);
    ASSERT_TRUE(written) << written.reason();
  }
  bxkpath::Path reader = makePath("reader");
  // The cache is loaded before the directories are added, so that adding them can already draw on
  // it.
  bxkpath::CacheStats loaded = reader.useToolboxCache(file, tree_);
  EXPECT_EQ(loaded.lastLoad, kpToolboxCacheLoaded);
  EXPECT_TRUE(loaded.inCacheMode);
  EXPECT_EQ(loaded.cachedDirCount, 4);  // sig, sig/@Signal, stats, stats/private
  ASSERT_TRUE(reader.addDirs(toolboxDirs_));
  EXPECT_EQ(reader.find("fft").value().file, tree_ + "/toolbox/sig/fft.k");

  bxkpath::CacheStats now = bxkpath::Path::toolboxCacheStats();
  // The figures are asked for without a path object, and the C call right after must give the same
  // ones: no lookup lies between the two.
  kpToolboxCacheStats c{};
  kpGetToolboxCacheStats(&c);
  EXPECT_EQ(now.totalDirLookupRequests, c.totalDirLookupRequests);
  EXPECT_EQ(now.totalDirLookupHits, c.totalDirLookupHits);
  // Hits above zero show that the cache really answered, which the right file name alone would not
  // prove.
  EXPECT_GT(now.totalDirLookupHits, 0);

  // Reverting returns the figures as they stood before it, hence still in cache mode and with the
  // same hits. The call after it shows the mode has ended.
  bxkpath::CacheStats before = reader.revertToolboxCache();
  EXPECT_TRUE(before.inCacheMode);
  EXPECT_EQ(before.totalDirLookupHits, now.totalDirLookupHits);
  EXPECT_FALSE(bxkpath::Path::toolboxCacheStats().inCacheMode);
}

TEST_F(WrapperCache, AFailedLoadSaysWhyInItsFiguresAndTheDiskAnswers) {
  bxkpath::Path reader = makePath("reader");
  // A load that fails leaves the path usable: the reason is in lastLoad, and the directories added
  // afterwards still resolve.
  bxkpath::CacheStats stats = reader.useToolboxCache(temp_ / "missing.cache", tree_);
  EXPECT_EQ(stats.lastLoad, kpToolboxCacheCannotOpen);
  EXPECT_FALSE(stats.inCacheMode);
  ASSERT_TRUE(reader.addDirs(toolboxDirs_));
  EXPECT_EQ(reader.find("mean").value().file, tree_ + "/toolbox/stats/mean.k");
}

TEST_F(WrapperCache, AWriteThatFailsSaysWhereAndWhy) {
  bxkpath::Path writer = makePath("writer");
  ASSERT_TRUE(writer.addDirs(toolboxDirs_));
  // The parent directories do not exist, so opening the file fails with ENOENT whatever rights the
  // user running the test has.
  const std::string missingDir = temp_ / "no/such/dir/tb.cache";
  bxkpath::Status written = writer.writeToolboxCache(missingDir);
  EXPECT_FALSE(written);
  EXPECT_EQ(written.systemError(), ENOENT);
  // The whole text is compared, so a change of wording in the library has to be made here too.
  EXPECT_EQ(written.reason(),
            "Cannot write the toolbox cache " + missingDir + ": " + std::string(strerror(ENOENT)));
}

}  // namespace

// The counting layer in front of a host: it counts and reports every call,
// hands each on unchanged, waits the delay it was given, and answers like a
// missing file system where it wraps nothing.
#include "memhost/host_layer.h"

#include <gtest/gtest.h>
#include <time.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "memhost/mem_host.h"
#include "support/fake_host.h"

namespace {

using bxtest::Callback;
using bxtest::HostLayer;
using bxtest::MemHost;

// Puts HostLayer's static callbacks between the test and the in-memory host and checks what passes
// through. Files are set up in MemHost, calls go to HostLayer, and the results are then read from
// the answers, the counters and an observer. The layer is a shared object like the hosts, so SetUp
// removes the observer and zeroes the counts after the fake host's reset, and TearDown resets that
// host again.
class HostLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bxtest::FakeHost::current().reset();
    layer().setObserver(nullptr);
    layer().resetCounts();
  }
  void TearDown() override { bxtest::FakeHost::current().reset(); }
  static HostLayer& layer() { return HostLayer::current(); }
};

// The monotonic clock is not moved by changes to the wall time, so differences cannot go negative.
// Seconds times 1000000000 needs a 64-bit long.
long nowNs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000L + now.tv_nsec;
}

TEST_F(HostLayerTest, CountsReportsAndHandsOnEveryCall) {
  MemHost::current().addTree({"/a/f.k", "/a/sub/"});
  MemHost::current().setModificationTime("/a", 42);
  std::vector<std::string> seen;
  // Joins callback and name into one string, so a single comparison covers both the arguments and
  // the order of calls.
  layer().setObserver([&seen](Callback callback, const char* name, const kpPath&) {
    seen.push_back(std::string(bxtest::callbackName(callback)) + " " + name);
  });

  char* listing = HostLayer::readDirectory(kpPath(), "/a", nullptr);
  ASSERT_NE(listing, nullptr);
  // The buffer holds several names, each with its own terminator, so a plain string comparison
  // sees the first one, the dot entry.
  EXPECT_STREQ(listing, ".");
  hostFree(listing);
  EXPECT_EQ(HostLayer::dirAccessibility(kpPath(), "/a/sub"), kpDirAccessible);
  EXPECT_EQ(HostLayer::dirAccessibility(kpPath(), "/a/f.k"), kpDirNonexistent);
  EXPECT_TRUE(HostLayer::isReadable("/a/f.k"));
  EXPECT_FALSE(HostLayer::isDirectory(kpPath(), "/a/f.k"));
  EXPECT_EQ(HostLayer::modificationTime(kpPath(), "/a"), 42);
  EXPECT_EQ(HostLayer::changeDirectory("/a/sub"), 0);

  const bxtest::CallCounts& counts = layer().counts();
  EXPECT_EQ(counts.readDirectory, 1u);
  EXPECT_EQ(counts.dirAccessibility, 2u);
  EXPECT_EQ(counts.isReadable, 1u);
  EXPECT_EQ(counts.isDirectory, 1u);
  EXPECT_EQ(counts.modificationTime, 1u);
  EXPECT_EQ(counts.changeDirectory, 1u);
  EXPECT_EQ(seen, (std::vector<std::string>{"readDirectory /a", "dirAccessibility /a/sub",
                                            "dirAccessibility /a/f.k", "isReadable /a/f.k",
                                            "isDirectory /a/f.k", "modificationTime /a",
                                            "changeDirectory /a/sub"}));
  // The change has reached the wrapped host, not just the layer's counter.
  EXPECT_EQ(MemHost::current().fakeCwd(), "/a/sub");
}

TEST_F(HostLayerTest, WaitsAtLeastTheDelayInEachCall) {
  constexpr long kDelayNs = 2000000;  // 2 ms: far above the cost of a call
  layer().setDelayNs(kDelayNs);
  long start = nowNs();
  HostLayer::modificationTime(kpPath(), "/");
  HostLayer::isReadable("/");
  // Two calls must take at least 4000000 ns together. There is no upper bound, because a busy
  // machine may add any amount.
  EXPECT_GE(nowNs() - start, 2 * kDelayNs);
}

TEST_F(HostLayerTest, WrappingNothingAnswersLikeAMissingFileSystem) {
  // An IoFns with nothing set leaves the layer no function to hand calls to, so each callback has
  // to give its own answer.
  layer().wrap(bxtest::IoFns());
  unsigned short* words = nullptr;
  EXPECT_EQ(HostLayer::readDirectory(kpPath(), "/", &words), nullptr);
  EXPECT_EQ(words, nullptr);
  EXPECT_EQ(HostLayer::dirAccessibility(kpPath(), "/"), kpDirNonexistent);
  EXPECT_FALSE(HostLayer::isReadable("/"));
  EXPECT_FALSE(HostLayer::isDirectory(kpPath(), "/"));
  EXPECT_EQ(HostLayer::modificationTime(kpPath(), "/"), 0);
  EXPECT_EQ(HostLayer::changeDirectory("/"), -1);
  EXPECT_EQ(layer().fns().changeDirectory, nullptr);
  // A call is counted even when there is nothing behind the layer to answer it.
  EXPECT_EQ(layer().counts().readDirectory, 1u);
}

}  // namespace

// The host allocator: counters, the failure switch and the checked
// zero-allocation.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <ostream>
#include <string>

#include "host/host.h"

namespace {

// The failure switch and the counters are shared by the whole process, so the switch is turned off
// on both sides of each test. Blocks in use survive the reset, which is why tests compare them
// with an earlier snapshot and not with 0.
class HostAllocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostFailAllocationAt(0);
    hostResetAllocStats();
  }
  void TearDown() override { hostFailAllocationAt(0); }
};

TEST_F(HostAllocTest, MallocAndFreeMoveTheInUseCounters) {
  HostAllocStats before = hostAllocStats();
  void* block = hostMalloc(100);
  ASSERT_NE(block, nullptr);
  HostAllocStats during = hostAllocStats();
  EXPECT_EQ(during.calls, before.calls + 1);
  EXPECT_EQ(during.failures, before.failures);
  EXPECT_EQ(during.blocksInUse, before.blocksInUse + 1);
  // The byte counter may grow by more than was asked for, so only a lower bound is checked. The
  // free must still take off exactly what was added.
  EXPECT_GE(during.bytesInUse - before.bytesInUse, 100);
  hostFree(block);
  HostAllocStats after = hostAllocStats();
  EXPECT_EQ(after.blocksInUse, before.blocksInUse);
  EXPECT_EQ(after.bytesInUse, before.bytesInUse);
}

// A reallocation that grows a block replaces it, so the number of blocks stays one above the start
// while the bytes rise. The eight bytes copied include the NUL that the later string comparison
// needs.
TEST_F(HostAllocTest, ReallocOfNullIsANewBlockAndGrowingKeepsTheContents) {
  HostAllocStats before = hostAllocStats();
  char* block = static_cast<char*>(hostRealloc(nullptr, 8));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(hostAllocStats().blocksInUse, before.blocksInUse + 1);
  memcpy(block, "abcdefg", 8);
  block = static_cast<char*>(hostRealloc(block, 4000));
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "abcdefg");
  EXPECT_EQ(hostAllocStats().blocksInUse, before.blocksInUse + 1);
  EXPECT_GE(hostAllocStats().bytesInUse - before.bytesInUse, 4000);
  hostFree(block);
  EXPECT_EQ(hostAllocStats().blocksInUse, before.blocksInUse);
  EXPECT_EQ(hostAllocStats().bytesInUse, before.bytesInUse);
}

TEST_F(HostAllocTest, CallocZeroFillsAndZeroSizedRequestsStillGiveABlock) {
  unsigned char* block = static_cast<unsigned char*>(hostCalloc(64, 4));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(block[i], 0) << "byte " << i;
  hostFree(block);
  // Gives the requests 0 x 1 and 1 x 0, so each factor is zero once. A non-null result lets
  // callers treat null purely as failure.
  for (size_t count : {0, 1}) {
    void* empty = hostCalloc(count, 1 - count);
    EXPECT_NE(empty, nullptr);
    hostFree(empty);
  }
  void* none = hostMalloc(0);
  EXPECT_NE(none, nullptr);
  hostFree(none);
}

TEST_F(HostAllocTest, StrdupCopiesAndNullStaysNull) {
  const char text[] = "/some/dir/name";
  char* copy = hostStrdup(text);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, text);
  EXPECT_STREQ(copy, text);
  hostFree(copy);
  // Null in gives null out, so here a null result alone does not mean that memory ran out.
  EXPECT_EQ(hostStrdup(nullptr), nullptr);
}

TEST_F(HostAllocTest, BlocksFromPlainMallocMayBeFreedByTheHostAllocator) {
  void* block = malloc(32);
  ASSERT_NE(block, nullptr);
  hostFree(block);  // must not crash or trip the sanitizers
  hostFree(nullptr);
}

// Each allocating entry point, as one request that the failure switch can
// hit. The result is freed by the caller.
struct Allocator {
  // Also becomes the suffix of the generated test name, so it must be unique and made of
  // characters that GoogleTest accepts there.
  const char* name;
  // A common signature lets one test body drive allocators that take different arguments; the
  // sizes are fixed inside each lambda.
  std::function<void*()> request;
};

void PrintTo(const Allocator& a, std::ostream* os) { *os << a.name; }

class HostAllocFailureTest : public HostAllocTest,
                             public ::testing::WithParamInterface<Allocator> {};

// The switch counts requests from the moment it is armed and fires once: with 3, two succeed, the
// third fails and the fourth succeeds without the switch being reset.
TEST_P(HostAllocFailureTest, TheArmedRequestFailsAndOnlyThatOne) {
  const Allocator& allocator = GetParam();
  hostFailAllocationAt(3);
  void* first = allocator.request();
  void* second = allocator.request();
  HostAllocStats beforeFailure = hostAllocStats();
  void* third = allocator.request();
  void* fourth = allocator.request();
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(third, nullptr);
  EXPECT_NE(fourth, nullptr);
  HostAllocStats after = hostAllocStats();
  // A failed request is still a call: the third and fourth add two calls, one failure and one
  // block.
  EXPECT_EQ(after.calls, beforeFailure.calls + 2);
  EXPECT_EQ(after.failures, beforeFailure.failures + 1);
  EXPECT_EQ(after.blocksInUse, beforeFailure.blocksInUse + 1);  // only the fourth
  hostFree(first);
  hostFree(second);
  hostFree(fourth);
}

// Arming with 1 would fail the very next request, so a block here proves that 0 cancelled it. The
// failure count can be compared with 0 because SetUp() reset it.
TEST_P(HostAllocFailureTest, ZeroSwitchesTheFailureOff) {
  const Allocator& allocator = GetParam();
  hostFailAllocationAt(1);
  hostFailAllocationAt(0);
  void* block = allocator.request();
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(hostAllocStats().failures, 0u);
  hostFree(block);
}

INSTANTIATE_TEST_SUITE_P(
    EveryEntryPoint, HostAllocFailureTest,
    ::testing::Values(Allocator{"malloc", [] { return hostMalloc(16); }},
                      Allocator{"calloc", [] { return hostCalloc(4, 4); }},
                      Allocator{"callocChecked", [] { return hostCallocChecked(4, 4); }},
                      Allocator{"realloc", [] { return hostRealloc(nullptr, 16); }},
                      Allocator{"strdup", [] { return static_cast<void*>(hostStrdup("name")); }}),
    [](const ::testing::TestParamInfo<Allocator>& info) { return std::string(info.param.name); });

// On failure the old block still belongs to the caller. Code that overwrites its only pointer with
// the result would lose the block, so the result is compared without being stored.
TEST_F(HostAllocTest, AFailedReallocLeavesTheOldBlockIntact) {
  char* block = hostStrdup("kept");
  ASSERT_NE(block, nullptr);
  hostFailAllocationAt(1);
  EXPECT_EQ(hostRealloc(block, 1 << 20), nullptr);
  EXPECT_STREQ(block, "kept");
  hostFree(block);
}

TEST_F(HostAllocTest, CheckedCallocRefusesAnOverflowingRequest) {
  struct Request {
    size_t count;
    size_t size;
  };
  // Unchecked, these products would wrap to tiny sizes: (SIZE_MAX / 2 + 1) * 2 becomes 0 and
  // SIZE_MAX * SIZE_MAX becomes 1. The caller would get a small block and write past its end.
  const Request overflowing[] = {
      {SIZE_MAX / 2 + 1, 2},
      {SIZE_MAX, SIZE_MAX},
      {(SIZE_MAX / sizeof(void*)) + 1, sizeof(void*)},
  };
  for (const Request& r : overflowing) {
    HostAllocStats before = hostAllocStats();
    EXPECT_EQ(hostCallocChecked(r.count, r.size), nullptr) << r.count << " x " << r.size;
    HostAllocStats after = hostAllocStats();
    // The refusal is counted like any failed allocation, as one call and one failure, and leaves
    // no block behind.
    EXPECT_EQ(after.calls, before.calls + 1);
    EXPECT_EQ(after.failures, before.failures + 1);
    EXPECT_EQ(after.blocksInUse, before.blocksInUse);
  }
}

TEST_F(HostAllocTest, CheckedCallocServesAnOrdinaryRequestZeroFilled) {
  void** buckets = static_cast<void**>(hostCallocChecked(109, sizeof(void*)));
  ASSERT_NE(buckets, nullptr);
  for (int i = 0; i < 109; ++i) EXPECT_EQ(buckets[i], nullptr);
  hostFree(buckets);
}

TEST_F(HostAllocTest, ResettingTheStatsKeepsTheInUseCounts) {
  void* block = hostMalloc(10);
  // Provokes one failure so that both resettable counters are above zero and the reset has
  // something to clear.
  hostFailAllocationAt(1);
  EXPECT_EQ(hostMalloc(10), nullptr);
  HostAllocStats before = hostAllocStats();
  ASSERT_GT(before.calls, 0u);
  ASSERT_GT(before.failures, 0u);
  hostResetAllocStats();
  HostAllocStats after = hostAllocStats();
  EXPECT_EQ(after.calls, 0u);
  EXPECT_EQ(after.failures, 0u);
  // The block is still held. Had its count been cleared too, the free below would take the in-use
  // numbers below zero.
  EXPECT_EQ(after.blocksInUse, before.blocksInUse);
  EXPECT_EQ(after.bytesInUse, before.bytesInUse);
  hostFree(block);
}

}  // namespace

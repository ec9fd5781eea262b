// The slab pool: slots handed out zero-filled and reused once released,
// blocks given back as soon as they empty, and allocation failures that
// leave the pool as it was.
#include "dir/slab_pool.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <set>
#include <vector>

#include "host/host.h"
#include "support/invariants.h"

namespace {

// Small blocks, so that a test spans several of them.
constexpr uint32_t kSlot = 48;
constexpr uint32_t kBlock = 512;

class SlabPoolTest : public ::testing::Test {
 protected:
  void SetUp() override { hostFailAllocationAt(0); }
  void TearDown() override {
    hostFailAllocationAt(0);
    for (void* slot : held) pool.release(slot);
    EXPECT_EQ(pool.slabCount(), 0u);
  }
  void* take() {
    void* slot = pool.allocate();
    if (slot != nullptr) held.push_back(slot);
    return slot;
  }
  void give(void* slot) {
    for (size_t i = 0; i < held.size(); ++i) {
      if (held[i] == slot) {
        held.erase(held.begin() + static_cast<long>(i));
        break;
      }
    }
    EXPECT_TRUE(pool.release(slot));
  }
  std::string accounting() const { return bxtest::checkSlots(pool); }

  SlabPool pool{kSlot, kBlock};
  std::vector<void*> held;
};

TEST_F(SlabPoolTest, ABlockHoldsAsManySlotsAsFitBehindItsHeaderAndMap) {
  EXPECT_GE(pool.slotsPerSlab(), 8u);
  EXPECT_LE(pool.blockBytes(), kBlock);
  EXPECT_GT(pool.blockBytes() + kSlot, kBlock);
}

TEST_F(SlabPoolTest, SlotsAreDistinctZeroFilledAndReusedOnceReleased) {
  const uint32_t n = pool.slotsPerSlab() + 3;  // into a second block
  std::set<void*> seen;
  for (uint32_t i = 0; i < n; ++i) {
    char* slot = static_cast<char*>(take());
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(seen.insert(slot).second);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(slot) % 8, 0u);
    for (uint32_t b = 0; b < kSlot; ++b) ASSERT_EQ(slot[b], 0) << b;
    memset(slot, 0xA5, kSlot);
    EXPECT_TRUE(pool.holds(slot));
  }
  EXPECT_EQ(pool.slabCount(), 2u);
  EXPECT_EQ(pool.liveSlots(), n);
  EXPECT_EQ(accounting(), "");

  // Released slots come back (the last released first), cleared again,
  // before any untouched slot or new block is used.
  void* a = held[2];
  void* b = held[5];
  give(a);
  give(b);
  EXPECT_FALSE(pool.holds(a));
  EXPECT_EQ(accounting(), "");
  void* again = take();
  void* next = take();
  EXPECT_TRUE((again == b && next == a) || (again == a && next == b));
  for (const void* slot : {again, next}) {
    for (uint32_t i = 0; i < kSlot; ++i) ASSERT_EQ(static_cast<const char*>(slot)[i], 0);
  }
  EXPECT_EQ(pool.slabCount(), 2u);
  EXPECT_EQ(accounting(), "");
}

TEST_F(SlabPoolTest, ABlockGoesBackWithItsLastSlotAndTheIndexWithTheLastBlock) {
  const int64_t before = hostAllocStats().blocksInUse;
  const uint32_t perBlock = pool.slotsPerSlab();
  for (uint32_t i = 0; i < 2 * perBlock; ++i) ASSERT_NE(take(), nullptr);
  ASSERT_EQ(pool.slabCount(), 2u);
  EXPECT_EQ(hostAllocStats().blocksInUse, before + 3);  // two blocks and the index

  // Emptying the blocks one slot at a time, in an order that leaves every
  // block with room for a while: each block goes when its last slot does.
  std::vector<void*> order(held.rbegin(), held.rend());
  size_t released = 0;
  for (void* slot : order) {
    give(slot);
    ++released;
    EXPECT_EQ(accounting(), "") << released;
    EXPECT_EQ(pool.slabCount(), released < perBlock ? 2u : released < 2 * perBlock ? 1u : 0u);
  }
  EXPECT_EQ(pool.liveSlots(), 0u);
  EXPECT_EQ(hostAllocStats().blocksInUse, before);
}

TEST_F(SlabPoolTest, AFailedBlockOrIndexAllocationGivesNullAndLeavesThePoolAsItWas) {
  // The first block needs the index and the block; a later one only the
  // block while the index has room.
  for (uint64_t nth : {1u, 2u}) {
    SCOPED_TRACE(nth);
    const int64_t before = hostAllocStats().blocksInUse;
    hostFailAllocationAt(nth);
    EXPECT_EQ(take(), nullptr);
    hostFailAllocationAt(0);
    EXPECT_EQ(pool.slabCount(), 0u);
    EXPECT_EQ(hostAllocStats().blocksInUse, before);
    EXPECT_EQ(accounting(), "");
  }
  for (uint32_t i = 0; i < pool.slotsPerSlab(); ++i) ASSERT_NE(take(), nullptr);
  hostFailAllocationAt(1);
  EXPECT_EQ(take(), nullptr);
  hostFailAllocationAt(0);
  EXPECT_EQ(pool.slabCount(), 1u);
  EXPECT_EQ(accounting(), "");
  // The pool works on once memory is there again.
  EXPECT_NE(take(), nullptr);
  EXPECT_EQ(pool.slabCount(), 2u);
  EXPECT_EQ(accounting(), "");
}

TEST_F(SlabPoolTest, ReleasingWhatIsNoLiveSlotChangesNothing) {
  char* slot = static_cast<char*>(take());
  ASSERT_NE(slot, nullptr);
  char outside[kSlot];
  EXPECT_FALSE(pool.release(outside));
  EXPECT_FALSE(pool.release(nullptr));
  EXPECT_FALSE(pool.release(slot + 8));  // inside a slot, not at its start
  give(slot);
  EXPECT_FALSE(pool.release(slot));  // released twice
  EXPECT_EQ(pool.liveSlots(), 0u);
  EXPECT_EQ(accounting(), "");
}

#if defined(__SANITIZE_ADDRESS__)
// A released slot whose block lives on is poisoned: the sanitizer still
// reports an item used after it was destroyed.
TEST_F(SlabPoolTest, TheSanitizerSeesAReleasedSlotUsed) {
  volatile char* kept = static_cast<char*>(take());
  char* released = static_cast<char*>(take());
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(released, nullptr);
  give(released);
  EXPECT_DEATH(static_cast<void>(*static_cast<volatile char*>(released)), "use-after-poison");
  kept[0] = 1;  // a live slot stays usable
}
#endif

// Every count of slots per block around a multiple of 64 (where the slot
// map takes one more word): each slot filled whole with its own pattern
// keeps it while every other slot is taken, filled and checked, and the
// map of live slots stays right.
TEST(SlabPoolMap, EverySlotKeepsItsBytesWhateverTheSlotsPerBlock) {
  for (uint32_t blockBytes = 32 + 8 + 60 * 8; blockBytes <= 32 + 24 + 140 * 8; blockBytes += 8) {
    SlabPool pool(8, blockBytes);
    SCOPED_TRACE(testing::Message() << pool.slotsPerSlab() << " slots per block");
    const uint32_t count = pool.slotsPerSlab() * 2 + 1;
    std::vector<uint64_t*> slots;
    for (uint32_t i = 0; i < count; ++i) {
      uint64_t* slot = static_cast<uint64_t*>(pool.allocate());
      ASSERT_NE(slot, nullptr);
      ASSERT_EQ(*slot, 0u) << "slot " << i << " is not zero-filled";
      *slot = 0xA5A5000000000000ull | i;
      slots.push_back(slot);
    }
    EXPECT_EQ(pool.liveSlots(), count);
    EXPECT_EQ(pool.accountingProblem(), nullptr);
    for (uint32_t i = 0; i < count; ++i) {
      EXPECT_EQ(*slots[i], 0xA5A5000000000000ull | i) << "slot " << i;
      EXPECT_TRUE(pool.holds(slots[i])) << "slot " << i;
    }
    for (uint64_t* slot : slots) EXPECT_TRUE(pool.release(slot));
    EXPECT_EQ(pool.slabCount(), 0u);
  }
}

}  // namespace

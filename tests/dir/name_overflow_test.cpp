// The map from name records to their overflow blocks: every filed record
// is found until it is forgotten, also after the entries around it moved,
// and the map's storage goes with its last entry.
#include "dir/name_overflow.h"

#include <gtest/gtest.h>
#include <stdint.h>

#include <vector>

#include "host/host.h"

namespace {

// Keys only: the map never reads through them.
struct Keys {
  alignas(8) char bytes[8 * 300];
  NameOverflow blocks[300];
  const PathNameInfo* at(size_t i) const {
    return reinterpret_cast<const PathNameInfo*>(bytes + 8 * i);
  }
  NameOverflow* blockFor(size_t i) { return &blocks[i]; }
};

TEST(NameOverflowMap, FindsWhatIsFiledUntilItIsForgottenInAnyOrder) {
  Keys keys;
  const int64_t before = hostAllocStats().blocksInUse;
  const size_t n = 300;  // several doublings, long probe runs
  // Orders of forgetting: first to last, last to first, every third first.
  std::vector<std::vector<size_t>> orders(3);
  for (size_t i = 0; i < n; ++i) {
    orders[0].push_back(i);
    orders[1].push_back(n - 1 - i);
  }
  for (size_t start = 0; start < 3; ++start) {
    for (size_t i = start; i < n; i += 3) orders[2].push_back(i);
  }
  for (const std::vector<size_t>& order : orders) {
    for (size_t i = 0; i < n; ++i) ASSERT_TRUE(fileNameOverflow(keys.at(i), keys.blockFor(i)));
    EXPECT_EQ(nameOverflowCount(), n);
    std::vector<bool> gone(n, false);
    for (size_t k = 0; k < order.size(); ++k) {
      forgetNameOverflow(keys.at(order[k]));
      gone[order[k]] = true;
      if (k % 37 != 0 && k + 1 != order.size()) continue;
      for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(findNameOverflow(keys.at(i)), gone[i] ? nullptr : keys.blockFor(i)) << i;
      }
    }
    EXPECT_EQ(nameOverflowCount(), 0u);
    EXPECT_EQ(hostAllocStats().blocksInUse, before);
  }
  forgetNameOverflow(keys.at(0));  // absent: nothing happens
  EXPECT_EQ(findNameOverflow(keys.at(0)), nullptr);
}

TEST(NameOverflowMap, AMapThatCannotGrowRefusesTheEntryAndKeepsTheOthers) {
  Keys keys;
  hostFailAllocationAt(1);
  EXPECT_FALSE(fileNameOverflow(keys.at(0), keys.blockFor(0)));
  hostFailAllocationAt(0);
  EXPECT_EQ(nameOverflowCount(), 0u);
  size_t filed = 0;
  // Fill up to the first growth past the initial table, then fail it.
  while (nameOverflowCount() < 12) {
    ASSERT_TRUE(fileNameOverflow(keys.at(filed), keys.blockFor(filed)));
    ++filed;
  }
  hostFailAllocationAt(1);
  EXPECT_FALSE(fileNameOverflow(keys.at(filed), keys.blockFor(filed)));
  hostFailAllocationAt(0);
  EXPECT_EQ(nameOverflowCount(), filed);
  for (size_t i = 0; i < filed; ++i) EXPECT_EQ(findNameOverflow(keys.at(i)), keys.blockFor(i));
  EXPECT_EQ(findNameOverflow(keys.at(filed)), nullptr);
  for (size_t i = 0; i < filed; ++i) forgetNameOverflow(keys.at(i));
  EXPECT_EQ(nameOverflowCount(), 0u);
}

}  // namespace

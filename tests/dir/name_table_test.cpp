// A path's flat name table: every record filed is found under its key and
// nothing else is, through growth, insertions at the slot a failed lookup
// ended at, and erasures that shift probe runs back (also around the end
// of the slots).
#include "dir/name_table.h"

#include <gtest/gtest.h>
#include <string.h>

#include <map>
#include <random>
#include <string>

#include "dir/name_info.h"
#include "host/limits.h"
#include "host/string_hash_table.h"

namespace {

// A record holding only its key, as the table sees it.
PathNameInfo* makeRecord(const std::string& key) {
  PathNameInfo* record = new (2 * (key.size() + 1)) PathNameInfo();
  char* text = reinterpret_cast<char*>(record + 1);
  memcpy(text, key.c_str(), key.size() + 1);
  memcpy(text + key.size() + 1, key.c_str(), key.size() + 1);
  record->keyLength = static_cast<uint16_t>(key.size());
  return record;
}

uint32_t hashOf(const std::string& key) { return StringHashTable::hashKey(key.c_str()); }

void expectHolds(const NameTable& table, const std::map<std::string, PathNameInfo*>& filed,
                 int poolSize) {
  ASSERT_EQ(table.structureProblem(), nullptr) << table.structureProblem();
  ASSERT_EQ(table.count(), filed.size());
  for (int i = 0; i < poolSize; ++i) {
    std::string key = "n" + std::to_string(i);
    auto at = filed.find(key);
    PathNameInfo* expected = at != filed.end() ? at->second : nullptr;
    ASSERT_EQ(table.findHashed(key.c_str(), hashOf(key)), expected) << key;
  }
  size_t visited = 0;
  table.forEach([&visited](PathNameInfo*) { ++visited; });
  ASSERT_EQ(visited, filed.size());
}

struct Mix {
  uint32_t minSize;
  int poolSize;
  int steps;
  unsigned seed;
};

class NameTableMix : public ::testing::TestWithParam<Mix> {};

TEST_P(NameTableMix, FindsExactlyWhatIsFiled) {
  const Mix mix = GetParam();
  NameTable table;
  ASSERT_TRUE(table.init(mix.minSize));
  std::map<std::string, PathNameInfo*> filed;
  std::mt19937 random(mix.seed);
  for (int step = 0; step < mix.steps; ++step) {
    std::string key = "n" + std::to_string(random() % mix.poolSize);
    auto at = filed.find(key);
    if (at == filed.end()) {
      PathNameInfo* record = makeRecord(key);
      // Every other record goes into the slot its failed lookup ended at.
      uint32_t vacant = 0;
      ASSERT_EQ(table.findHashed(key.c_str(), hashOf(key), &vacant), nullptr);
      ASSERT_TRUE(step % 2 == 0 ? table.insertAbsent(record, hashOf(key))
                                : table.insertAbsentAt(record, hashOf(key), vacant));
      filed[key] = record;
    } else {
      table.erase(key.c_str());
      delete at->second;
      filed.erase(at);
    }
    expectHolds(table, filed, mix.poolSize);
  }
  for (auto& entry : filed) delete entry.second;
}

INSTANTIATE_TEST_SUITE_P(Sizes, NameTableMix,
                         ::testing::Values(Mix{1, 12, 400, 1}, Mix{1, 40, 2000, 2},
                                           Mix{109, 300, 3000, 3}, Mix{1, 1000, 4000, 4}));

TEST(NameTable, AnEmptyOrUnsetTableFindsAndErasesNothing) {
  NameTable unset;
  EXPECT_EQ(unset.findHashed("a", hashOf("a")), nullptr);
  unset.erase("a");
  EXPECT_EQ(unset.count(), 0u);
  NameTable table;
  ASSERT_TRUE(table.init(1));
  EXPECT_EQ(table.findHashed("", 0), nullptr);
  EXPECT_EQ(table.findHashed(nullptr, 0), nullptr);
  table.erase(nullptr);
  EXPECT_EQ(table.count(), 0u);
}

// A table grown past the size from which it asks for large pages and is
// warmed ahead of probes keeps every record where a probe finds it, and
// warming any hash, of a record or not, changes nothing.
TEST(NameTable, ATableGrownPastTheCacheSizeHoldsItsRecords) {
  NameTable table;
  ASSERT_TRUE(table.init(1));
  std::map<std::string, PathNameInfo*> filed;
  int poolSize = 0;
  while (table.capacity() < kNameTableWarmMinCapacity || poolSize % 1000 != 0) {
    std::string key = "n" + std::to_string(poolSize++);
    PathNameInfo* record = makeRecord(key);
    ASSERT_TRUE(table.insertAbsent(record, hashOf(key)));
    filed[key] = record;
  }
  ASSERT_TRUE(table.outgrowsCache());
  for (int i = 0; i < poolSize + 1000; ++i) table.prefetch(hashOf("n" + std::to_string(i)));
  table.prefetch(0);
  table.prefetch(UINT32_MAX);
  expectHolds(table, filed, poolSize + 1000);
  for (int i = 0; i < poolSize; i += 3) {
    std::string key = "n" + std::to_string(i);
    table.erase(key.c_str());
    delete filed[key];
    filed.erase(key);
  }
  expectHolds(table, filed, poolSize);
  for (auto& entry : filed) delete entry.second;
}

}  // namespace

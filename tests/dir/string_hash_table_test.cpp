// The chained string table behind the path registry:
// sizes, growth, replacement, erasure, walking and destruction.
#include "host/string_hash_table.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"

namespace {

// Keys live as long as their entries; this keeps them in one place.
std::vector<std::string> makeKeys(int count, const std::string& stem = "key") {
  // The table is given c_str() pointers into these strings, so a test must not change or resize
  // the vector while entries exist. The appended index makes the keys distinct: makeKeys(3) gives
  // key0, key1 and key2.
  std::vector<std::string> keys;
  for (int i = 0; i < count; ++i) keys.push_back(stem + std::to_string(i));
  return keys;
}

// Works out a key's chain without asking the table: seed 0 and a plain modulo, the same rule the
// growth test checks against the stored hashes. The answer holds only while the table has exactly
// this many buckets, so callers pass the current count.
uint32_t bucketOf(const std::string& key, uint32_t buckets) {
  return hashString(0, key.c_str()) % buckets;
}

// A bucket count with the threshold expected for it. The product is cut down, not rounded: 109 *
// 0.95 = 103.55 gives 103, 7 * 0.95 = 6.65 gives 6, and a single bucket gives 0.
struct SizeCase {
  uint32_t buckets;
  uint32_t threshold;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.buckets << " buckets -> " << c.threshold;
}

class GrowThreshold : public ::testing::TestWithParam<SizeCase> {};

TEST_P(GrowThreshold, Is95PercentOfTheBucketCountInSinglePrecision) {
  EXPECT_EQ(StringHashTable::thresholdFor(GetParam().buckets), GetParam().threshold);
}

// init() may raise the requested size to the next count that nextQuasiPrime accepts, while
// minSize() keeps the request as it was made.
TEST_P(GrowThreshold, IsWhatAFreshTableOfThatSizeStartsWith) {
  StringHashTable table;
  ASSERT_TRUE(table.init(GetParam().buckets));
  EXPECT_EQ(table.bucketCount(), nextQuasiPrime(GetParam().buckets, +1));
  // The listed threshold belongs to the requested size, so it can be compared only when init() did
  // not raise that size.
  if (table.bucketCount() == GetParam().buckets) {
    EXPECT_EQ(table.growThreshold(), GetParam().threshold);
  }
  EXPECT_EQ(table.count(), 0u);
  EXPECT_EQ(table.minSize(), GetParam().buckets);
  table.destroy();
}

INSTANTIATE_TEST_SUITE_P(Sizes, GrowThreshold,
                         ::testing::Values(SizeCase{1, 0}, SizeCase{7, 6}, SizeCase{109, 103},
                                           SizeCase{113, 107}, SizeCase{257, 244}));

// The new size is the count times about 2.294: 104 gives 238.59 and so 239, 2 gives 4.59 and so 5,
// 228 gives 523.07 and so 523. A count of 0 gives 0, so the raw target is not yet a usable bucket
// count.
TEST(ResizeTarget, IsCountOverRootOfPoint19RoundedToNearest) {
  struct Case {
    uint32_t count;
    uint32_t target;
  };
  // 1 / sqrt(0.19f) = 2.2941573...
  const Case cases[] = {{0, 0}, {1, 2}, {2, 5}, {104, 239}, {228, 523}, {1000, 2294}};
  for (const Case& c : cases)
    EXPECT_EQ(StringHashTable::resizeTarget(c.count), c.target) << c.count;
}

// With a threshold of 0 the first key is already one too many. The target is taken from the count
// that includes the new key: resizeTarget(1) is 2, which nextQuasiPrime then turns into the real
// size.
TEST(StringHashTable, ASizeOneTableGrowsOnItsFirstInsertion) {
  StringHashTable table;
  ASSERT_TRUE(table.init(1));
  ASSERT_EQ(table.bucketCount(), nextQuasiPrime(1, +1));
  if (table.bucketCount() == 1) {
    EXPECT_EQ(table.growThreshold(), 0u);
  }
  std::string name = "main";
  int value = 0;
  table.insert(name.c_str(), &value);
  EXPECT_EQ(table.bucketCount(), nextQuasiPrime(2, +1));
  EXPECT_EQ(table.growThreshold(), StringHashTable::thresholdFor(table.bucketCount()));
  EXPECT_EQ(table.count(), 1u);
  EXPECT_EQ(table.find("main"), &value);
  table.destroy();
}

// Pins the exact moment of growth. A count equal to the threshold of 103 is still allowed; the
// next new key passes it, and 104 * 2.294 rounds to 239.
TEST(StringHashTable, The104thKeyOfA109BucketTableGrowsItTo239) {
  std::vector<std::string> keys = makeKeys(104);
  int values[104];
  StringHashTable table;
  ASSERT_TRUE(table.init(109));
  ASSERT_EQ(table.bucketCount(), 109u);
  for (int i = 0; i < 103; ++i) table.insert(keys[i].c_str(), &values[i]);
  EXPECT_EQ(table.count(), 103u);
  EXPECT_EQ(table.bucketCount(), 109u);
  EXPECT_EQ(table.growThreshold(), 103u);
  table.insert(keys[103].c_str(), &values[103]);
  EXPECT_EQ(table.count(), 104u);
  EXPECT_EQ(table.bucketCount(), nextQuasiPrime(239, +1));
  EXPECT_EQ(table.growThreshold(), StringHashTable::thresholdFor(table.bucketCount()));
  // Growth changes the modulus and so moves entries between chains; the lookups show that none was
  // lost, the key that set off the growth included.
  for (int i = 0; i < 104; ++i) EXPECT_EQ(table.find(keys[i].c_str()), &values[i]) << keys[i];
  table.destroy();
}

// An insert whose text is already present changes the value of the existing entry instead of
// adding one. Both key buffers outlive the table, so the test does not depend on which of the two
// pointers the entry keeps.
TEST(StringHashTable, ReplacingAValueKeepsTheCount) {
  StringHashTable table;
  ASSERT_TRUE(table.init(109));
  int first = 1, second = 2;
  std::string key = "Foo";
  std::string sameText = "Foo";  // another buffer with equal text
  table.insert(key.c_str(), &first);
  table.insert(sameText.c_str(), &second);
  EXPECT_EQ(table.count(), 1u);
  EXPECT_EQ(table.find("Foo"), &second);
  EXPECT_EQ(table.find("foo"), nullptr);  // keys compare byte for byte
  table.destroy();
}

// A null key and "" are one key: both hash to 0 and share one entry.
TEST(StringHashTable, ANullKeyIsTheEmptyString) {
  StringHashTable table;
  ASSERT_TRUE(table.init(109));
  int first = 1, second = 2;
  table.insert(nullptr, &first);
  EXPECT_EQ(table.find(nullptr), &first);
  EXPECT_EQ(table.find(""), &first);
  // The entry was made with a null key and is now replaced, then erased, through the empty string,
  // so both spellings must reach it in insert, find and erase alike.
  table.insert("", &second);
  EXPECT_EQ(table.count(), 1u);
  EXPECT_EQ(table.find(nullptr), &second);
  table.erase("");
  EXPECT_EQ(table.count(), 0u);
  EXPECT_EQ(table.find(nullptr), nullptr);
  table.destroy();
}

// Erasing never shrinks the table: 400 keys force growth past the first threshold of 103, and the
// size reached then stays although the count falls to 0.
TEST(StringHashTable, ErasingEverythingKeepsTheSizeAndThreshold) {
  std::vector<std::string> keys = makeKeys(400);
  StringHashTable table;
  ASSERT_TRUE(table.init(109));
  for (const std::string& k : keys) table.insert(k.c_str(), const_cast<std::string*>(&k));
  uint32_t buckets = table.bucketCount();
  uint32_t threshold = table.growThreshold();
  ASSERT_GT(buckets, 109u);
  // Erasing a key that is not there must leave the count alone; otherwise the count would drift
  // from the number of entries and later growth would come at the wrong time.
  table.erase("absent");
  EXPECT_EQ(table.count(), 400u);
  for (const std::string& k : keys) table.erase(k.c_str());
  EXPECT_EQ(table.count(), 0u);
  EXPECT_EQ(table.bucketCount(), buckets);
  EXPECT_EQ(table.growThreshold(), threshold);
  // A head left pointing at a freed entry would be followed by the next lookup in that bucket, so
  // the chains are checked directly and not only through find().
  for (uint32_t b = 0; b < buckets; ++b) EXPECT_EQ(table.bucketHead(b), nullptr) << b;
  for (const std::string& k : keys) EXPECT_EQ(table.find(k.c_str()), nullptr);
  table.destroy();
}

// Three keys of one chain, erased middle first, then head, then tail.
TEST(StringHashTable, ErasingFromAnyPlaceInAChainKeepsTheOthers) {
  // 2000 keys over 109 buckets come to about 18 a chain, ample for finding three that share one.
  // The assertion below stops the test should the hash spread them otherwise.
  std::vector<std::string> pool = makeKeys(2000, "n");
  std::vector<std::string> chain;
  uint32_t target = bucketOf(pool[0], 109);
  for (const std::string& k : pool) {
    if (bucketOf(k, 109) == target) chain.push_back(k);
    if (chain.size() == 3) break;
  }
  ASSERT_EQ(chain.size(), 3u);
  StringHashTable table;
  // Three entries stay far below the threshold of 103, so the table keeps 109 buckets and the
  // chain picked above remains the right one.
  ASSERT_TRUE(table.init(109));
  int values[3];
  for (int i = 0; i < 3; ++i) table.insert(chain[i].c_str(), &values[i]);
  // New entries go to the head: the chain reads 2, 1, 0.
  ASSERT_NE(table.bucketHead(target), nullptr);
  EXPECT_STREQ(table.bucketHead(target)->key, chain[2].c_str());
  // These are insertion numbers, not places in the chain. In 2, 1, 0 the first erasure relinks 2
  // to 0, the second moves the bucket head to 0, and the third removes a lone entry and empties
  // the bucket.
  const int order[] = {1, 2, 0};
  std::set<int> left = {0, 1, 2};
  for (int gone : order) {
    table.erase(chain[gone].c_str());
    left.erase(gone);
    EXPECT_EQ(table.find(chain[gone].c_str()), nullptr);
    for (int i : left) EXPECT_EQ(table.find(chain[i].c_str()), &values[i]) << chain[i];
    EXPECT_EQ(table.count(), left.size());
  }
  table.destroy();
}

// After every growth each entry sits in the bucket its stored hash names,
// with the hash of its key, and can be found.
TEST(StringHashTable, GrowingKeepsEveryEntryFindable) {
  std::vector<std::string> keys = makeKeys(3000, "/toolbox/dir");
  std::vector<int> values(keys.size());
  StringHashTable table;
  ASSERT_TRUE(table.init(109));
  // Records each bucket count the table passes through, beginning with the initial one.
  std::vector<uint32_t> sizes = {table.bucketCount()};
  for (size_t i = 0; i < keys.size(); ++i) {
    table.insert(keys[i].c_str(), &values[i]);
    if (table.bucketCount() != sizes.back()) sizes.push_back(table.bucketCount());
  }
  EXPECT_EQ(sizes[0], 109u);
  ASSERT_GE(sizes.size(), 4u);
  EXPECT_EQ(sizes[1], 239u);
  // Growth starts just above 95 percent full and multiplies the count by about 2.294, so a step is
  // roughly 0.95 * 2.294 = 2.18 times the old size. From 109 to 239 is the first example.
  for (size_t s = 1; s < sizes.size(); ++s) EXPECT_GT(sizes[s], sizes[s - 1] * 2);
  EXPECT_EQ(table.count(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(table.find(keys[i].c_str()), &values[i]);
  // The walk complements the lookups: an entry linked twice or left over in a wrong chain could
  // escape find(), but it would upset the total or the bucket check.
  size_t walked = 0;
  for (uint32_t b = 0; b < table.bucketCount(); ++b) {
    for (auto* e = table.bucketHead(b); e != nullptr; e = e->next) {
      ++walked;
      EXPECT_EQ(e->hash, hashString(0, e->key));
      EXPECT_EQ(e->hash % table.bucketCount(), b);
    }
  }
  EXPECT_EQ(walked, keys.size());
  table.destroy();
}

// Moving a chain pushes its entries onto the new heads one by one, so two
// entries that share a chain before and after a growth swap places.
TEST(StringHashTable, GrowingReversesEntriesThatStayTogether) {
  std::vector<std::string> pool = makeKeys(5000, "k");
  // Two hashes equal modulo 109 * 239 = 26051 are equal modulo 109 and modulo 239 as well, so such
  // a pair shares a chain both before and after the growth.
  std::map<uint32_t, std::string> seen;  // hash mod 109 * 239 -> first key
  std::string a, b;
  for (const std::string& k : pool) {
    uint32_t slot = hashString(0, k.c_str()) % (109u * 239u);
    auto it = seen.find(slot);
    if (it != seen.end()) {
      a = it->second;
      b = k;
      break;
    }
    seen[slot] = k;
  }
  ASSERT_FALSE(b.empty());
  // 102 fillers and the pair make 104 keys, just enough for one growth from 109 to 239. A second
  // growth would use a modulus the pair was not chosen for and could reverse them again.
  std::vector<std::string> fill;
  for (const std::string& k : pool) {
    if (fill.size() == 102) break;
    if (k != a && k != b) fill.push_back(k);
  }
  StringHashTable table;
  ASSERT_TRUE(table.init(109));
  int va = 0, vb = 0, vf = 0;
  table.insert(a.c_str(), &va);
  table.insert(b.c_str(), &vb);
  // Reads the chain that holds the pair and keeps only those two keys, as fillers may sit in the
  // same chain. The argument must be the table's present bucket count.
  auto order = [&](uint32_t buckets) {
    std::vector<std::string> keys;
    for (auto* e = table.bucketHead(bucketOf(a, buckets)); e != nullptr; e = e->next) {
      if (e->key == a || e->key == b) keys.push_back(e->key);
    }
    return keys;
  };
  // Insertion puts the newer entry at the head, so b comes first. The growth then takes b off
  // first and pushes a on top of it.
  EXPECT_EQ(order(109), (std::vector<std::string>{b, a}));
  for (const std::string& k : fill) table.insert(k.c_str(), &vf);
  ASSERT_EQ(table.bucketCount(), 239u);
  EXPECT_EQ(order(239), (std::vector<std::string>{a, b}));
  table.destroy();
}

// Starting from one bucket makes the table grow several times before the walk. Each value is its
// own counter, so a skipped entry shows as 0 and a repeated one as 2.
TEST(StringHashTable, ForEachVisitsEveryValueOnce) {
  std::vector<std::string> keys = makeKeys(500);
  std::vector<int> visits(keys.size(), 0);
  StringHashTable table;
  ASSERT_TRUE(table.init(1));
  for (size_t i = 0; i < keys.size(); ++i) table.insert(keys[i].c_str(), &visits[i]);
  table.forEach([](void* value) { ++*static_cast<int*>(value); });
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(visits[i], 1) << keys[i];
  table.destroy();
}

// The owner of the values walks the table to destroy them, then destroys
// the table: every block goes back to the allocator.
TEST(StringHashTable, ForEachMayDestroyEachValueAndDestroyFreesTheRest) {
  int64_t blocksBefore = hostAllocStats().blocksInUse;
  {
    StringHashTable table;
    ASSERT_TRUE(table.init(109));
    for (int i = 0; i < 300; ++i) {
      // Each value owns its key, as a name record does.
      char* record = hostStrdup(("Name" + std::to_string(i)).c_str());
      table.insert(record, record);
    }
    ASSERT_GT(table.bucketCount(), 109u);
    int visited = 0;
    // From the first callback on, entries hold dangling keys. The walk and destroy() must
    // therefore not read key text, and no find, insert or erase may come between them.
    table.forEach([&](void* value) {
      ++visited;
      hostFree(value);
    });
    EXPECT_EQ(visited, 300);
    table.destroy();
    EXPECT_EQ(table.count(), 0u);
  }
  EXPECT_EQ(hostAllocStats().blocksInUse, blocksBefore);
}

// Half of the entries go through erase() and the rest through destroy(), so the block count
// returns to its start only if both paths release what they own. The null values show that the
// table leaves values to its caller.
TEST(StringHashTable, DestroyFreesEntriesAndBuckets) {
  std::vector<std::string> keys = makeKeys(1000);
  int64_t blocksBefore = hostAllocStats().blocksInUse;
  StringHashTable table;
  ASSERT_TRUE(table.init(109));
  for (const std::string& k : keys) table.insert(k.c_str(), nullptr);
  for (int i = 0; i < 500; ++i) table.erase(keys[i].c_str());
  EXPECT_GT(hostAllocStats().blocksInUse, blocksBefore);
  table.destroy();
  EXPECT_EQ(table.count(), 0u);
  EXPECT_EQ(hostAllocStats().blocksInUse, blocksBefore);
}

// The near misses are a proper prefix of the stored key and the key with one character more, so a
// comparison that stops at the shorter text would fail here. The null key stands for the empty
// string, which was not inserted.
TEST(StringHashTable, AbsentKeysAreNotFound) {
  StringHashTable table;
  ASSERT_TRUE(table.init(109));
  int value = 0;
  table.insert("present", &value);
  EXPECT_EQ(table.find("absent"), nullptr);
  EXPECT_EQ(table.find("presen"), nullptr);
  EXPECT_EQ(table.find("present "), nullptr);
  EXPECT_EQ(table.find(nullptr), nullptr);
  table.destroy();
}

// The one-pass copy a name lookup makes: the lower-cased text and the very
// hash the table files that text under.
TEST(StringHashTable, LowerCopyHashesAsTheTableDoes) {
  // Only ASCII letters are lowered: the two bytes of a UTF-8 letter pass through unchanged. That
  // literal is split because B and c are hex digits and would otherwise be read as part of the
  // escape.
  struct Case {
    const char* text;
    const char* lowered;
  } cases[] = {{"", ""},
               {"a", "a"},
               {"Contents", "contents"},
               {"MiXeD_09.K", "mixed_09.k"},
               {"\xc3\x84"
                "Bc",
                "\xc3\x84"
                "bc"}};
  for (const Case& c : cases) {
    char out[32];
    // The odd starting value shows that the hash is written even for the empty text.
    uint32_t hash = 12345;
    EXPECT_EQ(lowerCopyHashed(c.text, out, sizeof out, &hash), strlen(c.text)) << c.text;
    EXPECT_STREQ(out, c.lowered);
    EXPECT_EQ(hash, StringHashTable::hashKey(c.lowered)) << c.text;
  }
  // A text that does not fit with its NUL is reported, not cut.
  char small[4];
  // ABCD needs five bytes with its NUL and the buffer has four. Returning the full capacity is the
  // sign of failure, since a text that fits has a length below it, and the hash stays at 7. ABC
  // with its NUL fills the buffer exactly.
  uint32_t hash = 7;
  EXPECT_EQ(lowerCopyHashed("ABCD", small, sizeof small, &hash), sizeof small);
  EXPECT_EQ(hash, 7u);
  EXPECT_EQ(lowerCopyHashed("ABC", small, sizeof small, &hash), 3u);
  EXPECT_STREQ(small, "abc");
}

// The base-name hash is the table hash of the lower-cased part before the
// last dot, whatever follows it.
TEST(StringHashTable, BaseNameHashIsTheTableHashOfTheLoweredBase) {
  // A dot in first place does not start an extension, so .hidden stays whole while .a.B loses only
  // its last part. A final dot is dropped with nothing after it: x.. leaves one dot.
  struct Case {
    const char* text;
    const char* loweredBase;
  } cases[] = {{"", ""},
               {"Abc", "abc"},
               {"Abc.K", "abc"},
               {"a.b.C", "a.b"},
               {".hidden", ".hidden"},
               {".a.B", ".a"},
               {"trail.", "trail"},
               {"x..", "x."},
               {"MiXeD_09.K", "mixed_09"}};
  for (const Case& c : cases) {
    size_t length = 99;
    // The second argument is the room that may be read, NUL included, hence the + 1. The length
    // reported is that of the whole text, not of the base name.
    EXPECT_EQ(hashLowerBaseName(c.text, strlen(c.text) + 1, &length),
              StringHashTable::hashKey(c.loweredBase))
        << c.text;
    EXPECT_EQ(length, strlen(c.text)) << c.text;
  }
  // No NUL within room: the length says so.
  size_t length = 0;
  // Three bytes of room end before the NUL, and a length equal to the room tells the caller so.
  // The hash is of no use in that case and is ignored.
  hashLowerBaseName("abcdef", 3, &length);
  EXPECT_EQ(length, 3u);
}

}  // namespace

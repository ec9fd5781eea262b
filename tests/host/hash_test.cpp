// String hashing and the prime table sizes behind every hash table.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"

namespace {

TEST(HashString, EqualStringsHashEqualWhateverTheirStorage) {
  const char* samples[] = {
      "", "a", "foo", "Foo", "private", "/usr/local/toolbox/+pkg/@Cls", "\xC3\xA4\xC3\xB6\xC3\xBC"};
  for (const char* sample : samples) {
    std::string copy(sample);
    EXPECT_EQ(hashString(0, sample), hashString(0, copy.c_str())) << sample;
  }
}

// Fixed values: FNV-1a over the bytes (the published test vectors for "",
// "a" and "foobar"), then the murmur3 32-bit finaliser, worked out apart
// from this code. A change of either step shows here, not as a slower table.
TEST(HashString, GivesTheFixedValuesOfItsTwoSteps) {
  struct Case {
    const char* text;
    uint32_t seed;
    uint32_t fnv1a;  // before the finaliser
    uint32_t hash;
  } cases[] = {
      {"", 0, 0x811c9dc5u, 0xab3e7c0bu},
      {"a", 0, 0xe40c292cu, 0x1a80b1b3u},
      {"foobar", 0, 0xbf9cf968u, 0x0c0da6dcu},
      {"foo", 0, 0xa9f37ed7u, 0x6d5a5ca4u},
      {"private", 0, 0x62cb0d0cu, 0xd8150045u},
      {"/usr/local/toolbox/+pkg/@Cls", 0, 0xb0fa5e45u, 0x260fff39u},
      {"\xC3\xA4\xC3\xB6\xC3\xBC", 0, 0x43db70b8u, 0xc2ef484eu},
      {"", 7, 0x811c9dc5u ^ 7u, 0xfa15cfcau},
  };
  for (const Case& c : cases) {
    uint32_t fnv = kHashStart ^ c.seed;
    for (const char* p = c.text; *p != '\0'; ++p)
      fnv = hashStep(fnv, static_cast<unsigned char>(*p));
    EXPECT_EQ(fnv, c.fnv1a) << c.text;
    EXPECT_EQ(hashFinish(fnv), c.hash) << c.text;
    EXPECT_EQ(hashString(c.seed, c.text), c.hash) << c.text;
  }
}

// The lower-casing forms hash the folded name ("foo" above); the name of a
// file is hashed without its extension; an empty name hashes to 0.
TEST(HashString, TheFoldingFormsGiveTheFixedValueOfTheFoldedName) {
  const uint32_t foo = 0x6d5a5ca4u;
  for (const char* text : {"foo", "FOO", "Foo"}) {
    char out[16];
    uint32_t hash = 1;
    EXPECT_EQ(lowerCopyHashed(text, out, sizeof out, &hash), 3u) << text;
    EXPECT_STREQ(out, "foo");
    EXPECT_EQ(hash, foo) << text;
  }
  for (const char* text : {"foo", "FOO.K", "Foo.p", "foo.tar"}) {
    size_t length = 0;
    EXPECT_EQ(hashLowerBaseName(text, 64, &length), foo) << text;
    EXPECT_EQ(length, strlen(text)) << text;
  }
  size_t length = 1;
  EXPECT_EQ(hashLowerBaseName("", 64, &length), 0u);
  EXPECT_EQ(length, 0u);
  char out[4];
  uint32_t hash = 1;
  EXPECT_EQ(lowerCopyHashed("", out, sizeof out, &hash), 0u);
  EXPECT_EQ(hash, 0u);
}

// The byte-at-a-time form gives the same hash, for callers that hash a
// name while they walk it.
TEST(HashString, TakenAByteAtATimeItIsTheSame) {
  for (const char* sample : {"a", "foo", "private", "f12_345", "\xC3\xA4\xC3\xB6\xC3\xBC"}) {
    uint32_t hash = kHashStart;
    for (const char* p = sample; *p != '\0'; ++p) {
      hash = hashStep(hash, static_cast<unsigned char>(*p));
    }
    EXPECT_EQ(hashFinish(hash), hashString(0, sample)) << sample;
  }
}

TEST(HashString, SimilarKeysAreTellApart) {
  // Keys that differ in one character, in letter case or in order.
  const std::vector<std::pair<const char*, const char*>> pairs = {
      {"foo", "fop"}, {"foo", "Foo"}, {"ab", "ba"}, {"a", "a "}, {"x1", "x2"}, {"", "a"}};
  for (const auto& p : pairs) {
    EXPECT_NE(hashString(0, p.first), hashString(0, p.second)) << p.first << " / " << p.second;
  }
}

// Spread over the bucket counts the tables actually use: no bucket holds
// more than a few times its fair share, and almost every hash is distinct.
TEST(HashString, ManyKeysSpreadOverTheTableSizes) {
  const int keyCount = 20000;
  std::vector<uint32_t> hashes;
  for (int i = 0; i < keyCount; ++i) {
    hashes.push_back(hashString(0, ("name" + std::to_string(i)).c_str()));
  }
  std::set<uint32_t> distinct(hashes.begin(), hashes.end());
  EXPECT_GE(distinct.size(), static_cast<size_t>(keyCount) * 999 / 1000);
  for (uint32_t buckets : {2u, 109u, 239u, 547u, 1259u}) {
    std::vector<int> load(buckets, 0);
    for (uint32_t h : hashes) ++load[h % buckets];
    double fair = static_cast<double>(keyCount) / buckets;
    int fullest = *std::max_element(load.begin(), load.end());
    int emptiest = *std::min_element(load.begin(), load.end());
    EXPECT_LT(fullest, fair * 1.5 + 10) << buckets << " buckets";
    EXPECT_GT(emptiest, fair * 0.5 - 10) << buckets << " buckets";
  }
}

bool isPrime(uint32_t n) {
  if (n < 2) return false;
  for (uint32_t d = 2; d <= n / d; ++d) {
    if (n % d == 0) return false;
  }
  return true;
}

struct PrimeCase {
  uint32_t n;
  uint32_t expected;
};

void PrintTo(const PrimeCase& c, std::ostream* os) { *os << c.n << " -> " << c.expected; }

class NextQuasiPrimeUp : public ::testing::TestWithParam<PrimeCase> {};

TEST_P(NextQuasiPrimeUp, GivesTheLeastPrimeAtOrAbove) {
  EXPECT_EQ(nextQuasiPrime(GetParam().n, +1), GetParam().expected) << GetParam().n;
}

// 109 is a path's name table; 239 is where it goes on its first growth
// (104 entries / sqrt(0.19) + 0.5); 523 the growth after that.
INSTANTIATE_TEST_SUITE_P(TableSizes, NextQuasiPrimeUp,
                         ::testing::Values(PrimeCase{3, 3}, PrimeCase{4, 5}, PrimeCase{8, 11},
                                           PrimeCase{100, 101}, PrimeCase{108, 109},
                                           PrimeCase{109, 109}, PrimeCase{110, 113},
                                           PrimeCase{238, 239}, PrimeCase{239, 239},
                                           PrimeCase{240, 241}, PrimeCase{523, 523},
                                           PrimeCase{1000, 1009}, PrimeCase{65536, 65537},
                                           PrimeCase{4294967291u, 4294967291u}));

TEST(NextQuasiPrime, IsNeverBelowTheRequestNorBelowOne) {
  for (uint32_t n = 0; n <= 3000; ++n) {
    uint32_t size = nextQuasiPrime(n, +1);
    ASSERT_GE(size, 1u) << n;
    ASSERT_GE(size, n) << n;
    if (n >= 3) {
      ASSERT_TRUE(isPrime(size)) << n << " -> " << size;
      for (uint32_t m = n; m < size; ++m) ASSERT_FALSE(isPrime(m)) << n << " skipped " << m;
    }
  }
}

TEST(NextQuasiPrime, DownwardsGivesTheGreatestPrimeAtOrBelow) {
  const PrimeCase cases[] = {{110, 109}, {109, 109}, {240, 239}, {1000, 997}, {3, 3}};
  for (const PrimeCase& c : cases) EXPECT_EQ(nextQuasiPrime(c.n, -1), c.expected) << c.n;
  EXPECT_GE(nextQuasiPrime(1, -1), 1u);
  EXPECT_GE(nextQuasiPrime(0, -1), 1u);
}

}  // namespace

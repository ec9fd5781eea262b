// Allocations of lookups, from the host allocator's counters: a name-table
// lookup of an ordinary name allocates nothing, a search allocates the same
// number of times whatever the path's length and however many hits it
// walks through (once, for the search object, when its name and extensions
// fit the search's own storage), and a one-shot lookup allocates nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bxkpath.h"
#include "dir/name_info.h"
#include "host/host.h"
#include "path/path_mgr.h"
#include "support/fake_host.h"

namespace {

const char* kExtensions[] = {"k", "p", nullptr};

class AllocCounts : public bxtest::FakeHostTest {
 protected:
  void SetUp() override {
    bxtest::FakeHostTest::SetUp();
    host().addProcessCwd();
    // Confirmed entries: no search has a file to confirm through the host.
    host().setAttributesByDefault(true);
  }

  // A path of n directories /r<n>/dI; each holds its own files and
  // shared.k; the last one also holds target.k.
  kpPath makePath(int n) {
    std::string root = "/r" + std::to_string(n);
    kpPath path = kpCreatePathWithPreFrozen(0, root.c_str(), nullptr, kpCaseSensitive, false);
    for (int i = 0; i < n; ++i) {
      std::string dir = root + "/d" + std::to_string(i);
      host().addFile(dir + "/own" + std::to_string(i) + ".k");
      host().addFile(dir + "/other" + std::to_string(i) + ".p");
      host().addFile(dir + "/shared.k");
      if (i == n - 1) host().addFile(dir + "/target.k");
      kpAddDir(path, dir.c_str(), kpAddAtEnd);
    }
    EXPECT_EQ(kpGetNumPathDirs(path), n + 1);
    return path;
  }

  static uint64_t calls() { return hostAllocStats().calls; }

  // Allocation requests of one whole search: create, every hit, destroy.
  static uint64_t searchAllocs(kpSearch* (*create)(kpPath, kpDir, const char*), kpPath path,
                               const char* name, int* hits) {
    kpDir scope = kpGetNextPathDir(kpGetCWD(path));
    kpDir found;
    char buffer[KP_FULL_NAME_BUFFER_SIZE];
    uint64_t before = calls();
    kpSearch* search = create(path, scope, name);
    EXPECT_NE(search, nullptr);
    *hits = 0;
    while (kpFindNextFile(search, &found, buffer) != 0) ++*hits;
    kpDestroySearch(&search);
    return calls() - before;
  }

  static kpSearch* visible(kpPath, kpDir scope, const char* name) {
    return kpCreateVisibleSearch(scope, name, kExtensions, kpNoReadCheck);
  }
  static kpSearch* all(kpPath path, kpDir, const char* name) {
    return kpCreateAllSearch(path, name, kExtensions, kpNoReadCheck);
  }
};

TEST_F(AllocCounts, ANameTableLookupOfAnOrdinaryNameAllocatesNothing) {
  kpPath path = makePath(3);
  PathMgr* mgr = path.get();
  uint64_t before = calls();
  EXPECT_NE(PathNameInfo::lookup(mgr, "target"), nullptr);
  EXPECT_NE(PathNameInfo::lookup(mgr, "TaRgEt"), nullptr);
  EXPECT_EQ(PathNameInfo::lookup(mgr, "absent"), nullptr);
  EXPECT_EQ(calls() - before, 0u);
}

TEST_F(AllocCounts, ANameOf127CharactersStillAllocatesNothing) {
  kpPath path = makePath(2);
  std::string name(127, 'n');  // with its NUL, exactly the 128-byte stack key
  uint64_t before = calls();
  EXPECT_EQ(PathNameInfo::lookup(path.get(), name.c_str()), nullptr);
  EXPECT_EQ(calls() - before, 0u);
}

TEST_F(AllocCounts, ALongerNameTakesOneHeapKeyAndGivesItBack) {
  kpPath path = makePath(2);
  std::string name(128, 'n');
  HostAllocStats before = hostAllocStats();
  EXPECT_EQ(PathNameInfo::lookup(path.get(), name.c_str()), nullptr);
  HostAllocStats after = hostAllocStats();
  EXPECT_EQ(after.calls - before.calls, 1u);
  EXPECT_EQ(after.blocksInUse, before.blocksInUse);
  EXPECT_EQ(after.bytesInUse, before.bytesInUse);
}

TEST_F(AllocCounts, AVisibleSearchAllocatesTheSameOnAShortAndALongPath) {
  kpPath shortPath = makePath(2);
  kpPath longPath = makePath(60);
  int shortHits = 0, longHits = 0;
  uint64_t onShort = searchAllocs(visible, shortPath, "target", &shortHits);
  uint64_t onLong = searchAllocs(visible, longPath, "target", &longHits);
  EXPECT_EQ(shortHits, 1);
  EXPECT_EQ(longHits, 1);
  EXPECT_EQ(onShort, onLong);
  EXPECT_EQ(onShort, 1u);
}

TEST_F(AllocCounts, AVisibleSearchAllocatesTheSameForOneHitAndForMany) {
  kpPath path = makePath(40);
  int oneHit = 0, manyHits = 0;
  uint64_t forOne = searchAllocs(visible, path, "target", &oneHit);
  uint64_t forMany = searchAllocs(visible, path, "shared", &manyHits);
  EXPECT_EQ(oneHit, 1);
  EXPECT_EQ(manyHits, 40);
  EXPECT_EQ(forOne, forMany);
}

TEST_F(AllocCounts, ASearchForANameNobodyHoldsAllocatesTheSameAsOneThatHits) {
  kpPath path = makePath(10);
  int hits = 0, none = 0;
  uint64_t hit = searchAllocs(visible, path, "target", &hits);
  uint64_t miss = searchAllocs(visible, path, "nowhere", &none);
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(none, 0);
  EXPECT_EQ(hit, miss);
}

TEST_F(AllocCounts, AnAllSearchAllocatesTheSameWhateverTheLengthAndHits) {
  kpPath shortPath = makePath(3);
  kpPath longPath = makePath(50);
  int a = 0, b = 0, c = 0;
  uint64_t shortOne = searchAllocs(all, shortPath, "target", &a);
  uint64_t longOne = searchAllocs(all, longPath, "target", &b);
  uint64_t longMany = searchAllocs(all, longPath, "shared", &c);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 50);
  EXPECT_EQ(shortOne, longOne);
  EXPECT_EQ(longOne, longMany);
  EXPECT_EQ(shortOne, 1u);
}

TEST_F(AllocCounts, AOneShotLookupAllocatesTheSameOnEveryLengthAndFreesAll) {
  std::vector<uint64_t> counts;
  for (int n : {1, 10, 100}) {
    kpPath path = makePath(n);
    kpDir scope = kpGetNextPathDir(kpGetCWD(path));
    kpDir found;
    char buffer[KP_FULL_NAME_BUFFER_SIZE];
    HostAllocStats before = hostAllocStats();
    EXPECT_EQ(
        kpFindFirstFileVisibleToDir(scope, "target", kExtensions, kpNoReadCheck, &found, buffer),
        1);
    HostAllocStats after = hostAllocStats();
    counts.push_back(after.calls - before.calls);
    EXPECT_EQ(after.blocksInUse, before.blocksInUse);
    EXPECT_EQ(after.bytesInUse, before.bytesInUse);
    kpRemovePath(path);
  }
  EXPECT_EQ(counts[0], counts[1]);
  EXPECT_EQ(counts[1], counts[2]);
  EXPECT_EQ(counts[0], 0u);
}

TEST_F(AllocCounts, EveryOneShotLookupAllocatesNothing) {
  kpPath path = makePath(5);
  kpDir scope = kpGetNextPathDir(kpGetCWD(path));
  kpDir found;
  char buffer[KP_FULL_NAME_BUFFER_SIZE];
  uint64_t before = calls();
  EXPECT_EQ(
      kpFindFirstFileVisibleToDir(scope, "target", kExtensions, kpNoReadCheck, &found, buffer), 1);
  // A bare file name: visible from the null directory, no directory to find.
  EXPECT_EQ(kpFindFirstFileVisibleToFile(path, "own0.k", "shared", kExtensions, kpNoReadCheck,
                                         &found, buffer),
            1);
  EXPECT_EQ(kpFindFirstFileInAll(path, "other3", kExtensions, kpNoReadCheck, &found, buffer), 2);
  EXPECT_EQ(kpFindFirstFileInAll(path, "nowhere", kExtensions, kpNoReadCheck, &found, buffer), 0);
  EXPECT_EQ(calls() - before, 0u);
}

}  // namespace

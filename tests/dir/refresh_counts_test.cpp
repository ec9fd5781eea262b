// What a refresh asks the host: one time stamp per unfrozen directory,
// nothing for frozen ones, and a listing only for a directory that changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bxkpath.h"
#include "support/fake_host.h"

namespace {

using bxtest::Callback;

// An old stamp: never within the two seconds that always read as changed.
constexpr long kOld = 1000;

// Fixture that counts host callbacks per refresh. A test builds a tree and a path, clears the
// counters, runs one refresh and then reads the counts, so whatever building the path cost stays
// out of the numbers.
class RefreshCounts : public bxtest::FakeHostTest {
 protected:
  void SetUp() override {
    bxtest::FakeHostTest::SetUp();
    // The current directory sits in position 0 of the paths made here and is stamped like the
    // others. With a recent stamp it would read as changed and add a listing to the counts.
    host().setModificationTime(host().addProcessCwd(), kOld);
  }

  // Directories /t/d0 .. /t/d(n-1), each holding a few files.
  std::vector<std::string> makeTree(int n) {
    std::vector<std::string> dirs;
    for (int i = 0; i < n; ++i) {
      std::string dir = "/t/d" + std::to_string(i);
      host().addDir(dir, kOld);
      for (int j = 0; j < 3; ++j)
        host().addFile(dir + "/f" + std::to_string(j) + "_" + std::to_string(i) + ".k", kOld);
      // Set after the files went in, so kOld is the stamp the path reads whatever adding files did
      // to the directory.
      host().setModificationTime(dir, kOld);
      dirs.push_back(dir);
    }
    return dirs;
  }

  // A null prefix leaves the directories unfrozen, while "" matches them all and freezes them at
  // their first read. The expected count is one above dirs.size() because the current directory
  // takes position 0.
  kpPath makePath(const std::vector<std::string>& dirs, const char* preFrozenPrefix) {
    kpPath path = kpCreatePathWithPreFrozen(0, "counts", preFrozenPrefix, kpCaseSensitive, false);
    for (const std::string& dir : dirs) kpAddDir(path, dir.c_str(), kpAddAtEnd);
    EXPECT_EQ(kpGetNumPathDirs(path), static_cast<int>(dirs.size()) + 1);
    return path;
  }

  // Every directory on the path, current directory first, with its name.
  static std::vector<std::pair<std::string, bool>> dirsOf(kpPath path) {
    std::vector<std::pair<std::string, bool>> result;
    char name[KP_FULL_NAME_BUFFER_SIZE];
    // The walk ends at an item of type kpDirNone; there is no null handle to test for.
    for (kpDir dir = kpGetCWD(path); kpGetDirType(dir) != kpDirNone; dir = kpGetNextPathDir(dir)) {
      result.emplace_back(kpGetDirName(dir, name), kpIsFrozen(dir));
    }
    return result;
  }

  // Checks one refresh's calls: one time stamp per unfrozen directory of
  // the path, none per frozen one, no other callback at all.
  void expectOneStampPerUnfrozenDir(kpPath path) {
    // Needs resetCalls() directly before the one refresh it judges; a second refresh in between
    // would double each count.
    size_t unfrozen = 0;
    for (const auto& [name, frozen] : dirsOf(path)) {
      EXPECT_EQ(host().calls(Callback::ModificationTime, name), frozen ? 0u : 1u) << name;
      if (!frozen) ++unfrozen;
    }
    // The total catches a stamp asked for a name outside the walk, which the checks by name above
    // can't notice.
    EXPECT_EQ(host().calls(Callback::ModificationTime), unfrozen);
    EXPECT_EQ(host().calls(Callback::ReadDirectory), 0u);
    EXPECT_EQ(host().calls(Callback::DirAccessibility), 0u);
    EXPECT_EQ(host().calls(Callback::IsDirectory), 0u);
    EXPECT_EQ(host().calls(Callback::IsReadable), 0u);
  }
};

TEST_F(RefreshCounts, AnUnchangedPathCostsOneTimeStampPerDirectoryAndNoListing) {
  kpPath path = makePath(makeTree(20), nullptr);
  // Drops the calls that adding the directories made, first listings included.
  host().resetCalls();
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  EXPECT_EQ(host().calls(Callback::ModificationTime), 21u);  // 20 and the current directory
  expectOneStampPerUnfrozenDir(path);
}

TEST_F(RefreshCounts, TheDefaultRefreshTypeCountsTheSame) {
  kpPath path = makePath(makeTree(5), nullptr);
  host().resetCalls();
  kpRefreshAllDirectories(path, kpRefreshDefault);
  expectOneStampPerUnfrozenDir(path);
}

TEST_F(RefreshCounts, FrozenDirectoriesAreNeverAsked) {
  kpPath path = makePath(makeTree(10), nullptr);
  int i = 0;
  // Starts behind the current directory, so i is 0 at /t/d0 and the odd numbers d1, d3, d5, d7 and
  // d9 are frozen.
  for (kpDir dir = kpGetNextPathDir(kpGetCWD(path)); kpGetDirType(dir) != kpDirNone;
       dir = kpGetNextPathDir(dir), ++i) {
    if (i % 2 == 1) kpFreeze(dir);
  }
  host().resetCalls();
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  EXPECT_EQ(host().calls(Callback::ModificationTime), 6u);  // 5 unfrozen and the current directory
  expectOneStampPerUnfrozenDir(path);
  for (int d = 1; d < 10; d += 2) {
    EXPECT_EQ(host().calls(Callback::ModificationTime, "/t/d" + std::to_string(d)), 0u);
  }
}

TEST_F(RefreshCounts, APathWhoseDirectoriesStartFrozenAsksNothingForThem) {
  // The empty prefix matches each directory, so all eight are frozen by their first read, with no
  // kpFreeze call.
  kpPath path = makePath(makeTree(8), "");
  host().resetCalls();
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  for (int d = 0; d < 8; ++d) {
    EXPECT_EQ(host().calls(Callback::ModificationTime, "/t/d" + std::to_string(d)), 0u);
  }
  expectOneStampPerUnfrozenDir(path);
}

TEST_F(RefreshCounts, EveryRefreshCostsTheSame) {
  kpPath path = makePath(makeTree(6), nullptr);
  // Left out of the counts, so the rounds below measure a path that was already refreshed once.
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  for (int round = 0; round < 3; ++round) {
    host().resetCalls();
    kpRefreshAllDirectories(path, kpRefreshIfChanged);
    expectOneStampPerUnfrozenDir(path);
  }
}

TEST_F(RefreshCounts, ClassPackageAndPrivateDirectoriesAreOneTimeStampEach) {
  host().addTree({"/t/a/f.k", "/t/a/@Q/Q.k", "/t/a/+pkg/g.k", "/t/a/private/p.k", "/t/b/h.k"});
  for (const char* dir : {"/t/a", "/t/a/@Q", "/t/a/+pkg", "/t/a/private", "/t/b"}) {
    host().setModificationTime(dir, kOld);
  }
  // Only /t/a and /t/b are path directories. The other three hang below /t/a, yet the refresh
  // reaches them, so the total is written out below instead of taken from a walk of the path.
  kpPath path = makePath({"/t/a", "/t/b"}, nullptr);
  host().resetCalls();
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  for (const char* dir : {"/t/a", "/t/a/@Q", "/t/a/+pkg", "/t/a/private", "/t/b"}) {
    EXPECT_EQ(host().calls(Callback::ModificationTime, dir), 1u) << dir;
  }
  EXPECT_EQ(host().calls(Callback::ModificationTime), 6u);  // those five and the current directory
  EXPECT_EQ(host().calls(Callback::ReadDirectory), 0u);
}

TEST_F(RefreshCounts, RefreshingOneDirectoryAsksForItsStampOnly) {
  kpPath path = makePath(makeTree(5), nullptr);
  kpDir dir = kpFindDirFullName(path, "/t/d2");
  // Refreshing a null directory would make no host call, so a failed lookup has to stop the test
  // here.
  ASSERT_EQ(kpGetDirType(dir), kpDirPath);
  host().resetCalls();
  kpRefreshDirectory(dir, kpRefreshIfChanged);
  EXPECT_EQ(host().calls(Callback::ModificationTime), 1u);
  EXPECT_EQ(host().calls(Callback::ModificationTime, "/t/d2"), 1u);
  EXPECT_EQ(host().calls(Callback::ReadDirectory), 0u);
}

TEST_F(RefreshCounts, OnlyAChangedDirectoryIsListedAgain) {
  kpPath path = makePath(makeTree(10), nullptr);
  host().addFile("/t/d4/new.k", kOld);
  // 1500 differs from the recorded 1000 and is still far from the clock, so the refresh records it
  // and the one after finds nothing changed.
  host().setModificationTime("/t/d4", kOld + 500);
  host().resetCalls();
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  EXPECT_EQ(host().calls(Callback::ReadDirectory), 1u);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/t/d4"), 1u);
  EXPECT_EQ(host().calls(Callback::ModificationTime, "/t/d4"), 1u);
  // Ten directories and the current one: the changed directory is not asked a second time for
  // being listed.
  EXPECT_EQ(host().calls(Callback::ModificationTime), 11u);
  // And the next refresh is back to one time stamp each.
  host().resetCalls();
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  expectOneStampPerUnfrozenDir(path);
}

}  // namespace

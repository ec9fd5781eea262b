// The library on real directory trees through the POSIX host adapter:
// lookups, symbolic links, removed directories, changes seen by a refresh,
// unusual names and the current directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

using bxtools::allVisible;
using bxtools::eventsOf;
using bxtools::firstVisible;

class PosixTree : public ::testing::Test {
 protected:
  void SetUp() override {
    bxtools::installAdapter();
    bxtools::recordedEvents().clear();
  }
  // The first path owns the process's working directory; it starts in the
  // tree so that nothing outside it is read.
  kpPath makePath(const std::string& cwd) {
    cwd_.reset(new bxtest::ScopedChdir(cwd));
    kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCasePathSetting, false);
    EXPECT_NE(path, nullptr);
    kpRegisterPathInterest(path, bxtools::recordEvent);
    return path;
  }
  kpDir add(kpPath path, const std::string& dir) {
    kpDir d = kpAddDir(path, dir.c_str(), kpAddAtEnd);
    EXPECT_NE(kpGetDirType(d), kpDirNone) << dir;
    return d;
  }
  bxtest::TempDir t_;
  std::unique_ptr<bxtest::ScopedChdir> cwd_;
};

TEST_F(PosixTree, ResolvesLikeTheLanguageOnARealTree) {
  t_.makeFile("app/main.k");
  t_.makeFile("app/private/helper.k");
  t_.makeFile("lib/helper.k");
  t_.makeFile("lib/area.k");
  t_.makeFile("lib/@Shape/Shape.k");
  t_.makeFile("lib/+geo/distance.k");
  t_.makeFile("base/area.k");
  kpPath path = makePath(t_ / "app");
  add(path, t_ / "lib");
  add(path, t_ / "base");
  EXPECT_EQ(allVisible(path, "area"),
            (std::vector<std::string>{t_ / "lib/area.k", t_ / "base/area.k"}));
  EXPECT_EQ(firstVisible(path, "helper"), t_ / "app/private/helper.k");
  EXPECT_EQ(firstVisible(path, "helper", t_ / "lib"), t_ / "lib/helper.k");
  EXPECT_EQ(firstVisible(path, "Shape"), t_ / "lib/@Shape/Shape.k");
  EXPECT_EQ(firstVisible(path, "geo/distance"), t_ / "lib/+geo/distance.k");
  EXPECT_EQ(firstVisible(path, "distance"), "");
}

TEST_F(PosixTree, ASymbolicLinkToADirectoryServesAsAPathDirectory) {
  t_.makeFile("real/f.k");
  t_.makeFile("real/@C/C.k");
  t_.makeFile("real/private/p.k");
  t_.makeDir("home");
  ASSERT_EQ(symlink((t_ / "real").c_str(), (t_ / "linked").c_str()), 0);
  ASSERT_EQ(symlink((t_ / "real/f.k").c_str(), (t_ / "real/g.k").c_str()), 0);
  kpPath path = makePath(t_ / "home");
  kpDir dir = add(path, t_ / "linked");
  EXPECT_EQ(firstVisible(path, "f"), t_ / "linked/f.k");
  EXPECT_EQ(firstVisible(path, "g"), t_ / "linked/g.k");
  EXPECT_EQ(firstVisible(path, "C"), t_ / "linked/@C/C.k");
  EXPECT_EQ(firstVisible(path, "p", t_ / "linked"), t_ / "linked/private/p.k");
  // Class and private directories inside were found from the listing alone.
  EXPECT_EQ(eventsOf(kpEventDirAdded),
            (std::vector<std::string>{t_ / "linked/@C", t_ / "linked/private", t_ / "linked"}));
}

TEST_F(PosixTree, ADirectoryRemovedFromDiskLeavesAfterARefresh) {
  t_.makeFile("a/f.k");
  t_.makeFile("b/f.k");
  t_.makeFile("b/@C/C.k");
  t_.makeDir("home");
  kpPath path = makePath(t_ / "home");
  add(path, t_ / "a");
  add(path, t_ / "b");
  ASSERT_EQ(firstVisible(path, "C"), t_ / "b/@C/C.k");

  // A class directory removed: the refresh reads b again and drops it.
  ASSERT_EQ(system(("rm -r '" + (t_ / "b/@C") + "'").c_str()), 0);
  bxtools::recordedEvents().clear();
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  EXPECT_EQ(eventsOf(kpEventDirRemoved), std::vector<std::string>{t_ / "b/@C"});
  EXPECT_EQ(firstVisible(path, "C"), "");

  // The path directory itself removed: its contents go at the next refresh,
  // the directory leaves the list when the host asks for it.
  ASSERT_EQ(system(("rm -r '" + (t_ / "b") + "'").c_str()), 0);
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  EXPECT_EQ(allVisible(path, "f"), std::vector<std::string>{t_ / "a/f.k"});
  EXPECT_EQ(kpGetNumPathDirs(path), 3);
  bxtools::recordedEvents().clear();
  kpDeleteNonExistentDirectories(path);
  EXPECT_EQ(kpGetNumPathDirs(path), 2);
  EXPECT_EQ(eventsOf(kpEventDirRemoved), std::vector<std::string>{t_ / "b"});
}

// A directory read and then changed within the same second carries the same
// time stamp as at the read; the next refresh still reads it again.
TEST_F(PosixTree, AFileAddedInTheSameSecondAsTheReadIsSeenByTheNextRefresh) {
  t_.makeFile("lib/old.k");
  t_.makeDir("home");
  kpPath path = makePath(t_ / "home");
  add(path, t_ / "lib");
  t_.makeFile("lib/new.k");
  EXPECT_EQ(firstVisible(path, "new"), "");
  bxtools::recordedEvents().clear();
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  EXPECT_EQ(firstVisible(path, "new"), t_ / "lib/new.k");
  // (home, made in the same second too, may be read again as well.)
  EXPECT_THAT(eventsOf(kpEventDirReloaded), ::testing::Contains(t_ / "lib"));
}

TEST_F(PosixTree, AFileEditedInTheSameSecondIsSeenByTheNextRefresh) {
  static const char* extensions[] = {"k", "p", nullptr};
  std::string file = t_.makeFile("lib/Shape.k", "function s = Shape()\nend\n");
  t_.makeDir("home");
  kpPath path = makePath(t_ / "home");
  add(path, t_ / "lib");
  EXPECT_FALSE(kpDoesClassFileExist(path, "Shape", extensions));

  // Saved the way editors do: a new file renamed over the old one.
  bxtools::writeFile(t_ / "lib/.Shape.k.swp", "classdef Shape\nend\n");
  ASSERT_EQ(rename((t_ / "lib/.Shape.k.swp").c_str(), file.c_str()), 0);
  EXPECT_FALSE(kpDoesClassFileExist(path, "Shape", extensions));  // answer kept until then
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  EXPECT_TRUE(kpDoesClassFileExist(path, "Shape", extensions));

  // Rewritten in place, which leaves the directory's time stamp alone: the
  // host reports the file and the refresh reads its directory again.
  bxtools::writeFile(file, "function s = Shape()\nend\n");
  kpSetFullnameChanged(path, file.c_str());
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  EXPECT_FALSE(kpDoesClassFileExist(path, "Shape", extensions));
}

TEST_F(PosixTree, NamesWithSpacesAndUtf8) {
  std::string dir = t_.makeDir(
      "my tools/\xC3\xBCnic\xC3\xB8"
      "de");
  t_.makeFile(
      "my tools/\xC3\xBCnic\xC3\xB8"
      "de/gr\xC3\xBC\xC3\x9F"
      "e.k");
  t_.makeFile(
      "my tools/\xC3\xBCnic\xC3\xB8"
      "de/two words.k");
  t_.makeFile(
      "my tools/\xC3\xBCnic\xC3\xB8"
      "de/@Stra\xC3\x9F"
      "e/Stra\xC3\x9F"
      "e.k");
  t_.makeDir("home");
  std::vector<bxtools::Listed> listed = bxtools::listDirectory(dir);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].name,
            "@Stra\xC3\x9F"
            "e");
  EXPECT_EQ(listed[1].name,
            "gr\xC3\xBC\xC3\x9F"
            "e.k");
  EXPECT_EQ(listed[2].name, "two words.k");

  kpPath path = makePath(t_ / "home");
  add(path, dir);
  EXPECT_EQ(firstVisible(path,
                         "gr\xC3\xBC\xC3\x9F"
                         "e"),
            dir +
                "/gr\xC3\xBC\xC3\x9F"
                "e.k");
  EXPECT_EQ(firstVisible(path, "two words"), dir + "/two words.k");
  EXPECT_EQ(firstVisible(path,
                         "Stra\xC3\x9F"
                         "e"),
            dir +
                "/@Stra\xC3\x9F"
                "e/Stra\xC3\x9F"
                "e.k");
  EXPECT_EQ(kpGetDirType(kpFindDirFullName(path, dir.c_str())), kpDirPath);
}

TEST_F(PosixTree, SettingTheCurrentDirectoryChangesTheProcessDirectory) {
  t_.makeFile("start/s.k");
  t_.makeFile("work/f.k");
  t_.makeFile("lib/f.k");
  ASSERT_EQ(symlink((t_ / "work").c_str(), (t_ / "alias").c_str()), 0);
  kpPath path = makePath(t_ / "start");
  add(path, t_ / "lib");
  EXPECT_EQ(firstVisible(path, "s"), t_ / "start/s.k");

  EXPECT_EQ(kpSetCWDName(path, (t_ / "alias").c_str()), nullptr);
  EXPECT_EQ(bxtools::currentDirectory(), t_ / "work");
  char name[KP_FULL_NAME_BUFFER_SIZE];
  EXPECT_STREQ(kpGetCWDName(path, name, sizeof name), (t_ / "work").c_str());
  EXPECT_EQ(firstVisible(path, "f"), t_ / "work/f.k");
  EXPECT_EQ(firstVisible(path, "s"), "");

  // A directory that cannot be entered: the text comes back and nothing
  // moves.
  EXPECT_STREQ(kpSetCWDName(path, (t_ / "missing").c_str()),
               "Name is nonexistent or not a directory");
  EXPECT_EQ(bxtools::currentDirectory(), t_ / "work");

  // A second path records a name of its own and leaves the process alone.
  kpPath other = kpCreatePathWithPreFrozen(0, "other", nullptr, kpCasePathSetting, false);
  EXPECT_EQ(kpSetCWDName(other, (t_ / "start").c_str()), nullptr);
  EXPECT_EQ(bxtools::currentDirectory(), t_ / "work");
}

TEST_F(PosixTree, RelativePathDirectoriesFollowTheCurrentDirectory) {
  t_.makeFile("one/lib/f.k");
  t_.makeFile("two/lib/g.k");
  kpPath path = makePath(t_ / "one");
  add(path, "lib");
  EXPECT_EQ(firstVisible(path, "f"), "lib/f.k");
  ASSERT_EQ(kpSetCWDName(path, (t_ / "two").c_str()), nullptr);
  EXPECT_EQ(firstVisible(path, "f"), "");
  EXPECT_EQ(firstVisible(path, "g"), "lib/g.k");
}

}  // namespace

// Stepping through class and package directories: those of one directory,
// every class directory of the path, and the class directories of one name
// as code in a given directory should consult them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bxkpath.h"
#include "path/path_mgr.h"
#include "support/fake_host.h"

namespace {

using Names = std::vector<std::string>;

std::string nameOf(const kpDir& dir) {
  char buffer[KP_FULL_NAME_BUFFER_SIZE];
  return kpGetDirName(dir, buffer);
}

class ClassDirsTest : public bxtest::FakeHostTest {
 protected:
  void TearDown() override {
    owner_ = kpPath();
    FakeHostTest::TearDown();
  }

  // Current directory /w, then /a, /b and /c:
  //   /w: @Shape, @Cone
  //   /a: @Shape, @Ring, +geo (holding @Dot and +sub), +util
  //   /b: no class or package directory
  //   /c: @Shape
  kpPath makePath() {
    host().addTree({"/w/@Shape/Shape.k", "/w/@Cone/Cone.k", "/a/@Shape/area.k", "/a/@Ring/",
                    "/a/+geo/@Dot/Dot.k", "/a/+geo/+sub/", "/a/+util/", "/b/f.k",
                    "/c/@Shape/Shape.p"});
    owner_ = kpCreatePath(0, "owner");
    kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCaseSensitive, false);
    const char* failure = kpSetCWDName(path, "/w");
    EXPECT_EQ(failure, nullptr) << failure;
    for (const char* dir : {"/a", "/b", "/c"}) {
      EXPECT_EQ(kpGetDirType(kpAddDir(path, dir, kpAddAtEnd)), kpDirPath) << dir;
    }
    return path;
  }

  // The directory of that name; "" for the null directory.
  static kpDir dirNamed(kpPath path, const std::string& name) {
    if (name.empty()) return kpGetNullDir(path);
    if (name == "/w") return kpGetCWD(path);
    kpDir dir = kpFindDirFullName(path, name.c_str());
    EXPECT_NE(kpGetDirType(dir), kpDirNone) << name;
    return dir;
  }

  kpPath owner_;
};

// Steps with a kpGetMethodDirs-like call from dir itself until the null
// directory comes back.
template <typename Step>
Names stepThrough(const kpDir& dir, Step step) {
  Names names;
  kpDir prev = dir;
  for (int i = 0; i < 32; ++i) {
    kpDir next = step(dir, prev);
    EXPECT_NE(next.get(), nullptr);  // the null directory, never an empty handle
    if (kpGetDirType(next) == kpDirNone) break;
    names.push_back(nameOf(next));
    prev = next;
  }
  return names;
}

// ---- The class and package directories of one directory.

struct ListCase {
  const char* dir;
  Names classDirs;
  Names packageDirs;
};

TEST_F(ClassDirsTest, MethodAndPackageDirsStepThroughOneDirectorysLists) {
  kpPath path = makePath();
  const std::vector<ListCase> cases = {
      {"/w", {"/w/@Shape", "/w/@Cone"}, {}},
      {"/a", {"/a/@Shape", "/a/@Ring"}, {"/a/+geo", "/a/+util"}},
      {"/a/+geo", {"/a/+geo/@Dot"}, {"/a/+geo/+sub"}},
      {"/b", {}, {}},
      {"/a/@Ring", {}, {}},
      {"", {}, {}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.dir);
    kpDir dir = dirNamed(path, c.dir);
    EXPECT_EQ(stepThrough(dir, kpGetMethodDirs), c.classDirs);
    EXPECT_EQ(stepThrough(dir, kpGetPackageDirs), c.packageDirs);
    // An empty previous handle also starts at the front.
    kpDir first = kpGetMethodDirs(dir, kpDir());
    EXPECT_EQ(kpGetDirType(first) == kpDirNone ? "" : nameOf(first),
              c.classDirs.empty() ? "" : c.classDirs.front());
  }
}

TEST_F(ClassDirsTest, APreviousDirectoryOutsideTheListEndsTheStepping) {
  kpPath path = makePath();
  kpDir a = dirNamed(path, "/a");
  for (const char* prev : {"/w/@Shape", "/c/@Shape", "/a/+geo", "/a/+geo/@Dot", "/b"}) {
    SCOPED_TRACE(prev);
    kpDir result = kpGetMethodDirs(a, dirNamed(path, prev));
    EXPECT_EQ(kpGetDirType(result), kpDirNone);
    EXPECT_TRUE(kpIsSameDir(result, kpGetNullDir(path)));
  }
  EXPECT_EQ(kpGetDirType(kpGetPackageDirs(a, dirNamed(path, "/a/@Shape"))), kpDirNone);
}

// ---- Every class directory of the path.

struct NextMethodDirCase {
  const char* start;
  Names expected;
};

TEST_F(ClassDirsTest, NextMethodDirWalksTheClassDirectoriesOfThePathInOrder) {
  kpPath path = makePath();
  const Names fromPositionOne = {"/a/@Shape", "/a/@Ring", "/c/@Shape"};
  const std::vector<NextMethodDirCase> cases = {
      // From the null directory: every class directory directly inside a
      // path directory, the current directory's first, each exactly once.
      {"", {"/w/@Shape", "/w/@Cone", "/a/@Shape", "/a/@Ring", "/c/@Shape"}},
      // Any other directory starts at position 1, the current one included.
      {"/w", fromPositionOne},
      {"/b", fromPositionOne},
      {"/c", fromPositionOne},
      {"/a/+geo", fromPositionOne},
      // A class directory goes on behind itself.
      {"/w/@Shape", {"/w/@Cone", "/a/@Shape", "/a/@Ring", "/c/@Shape"}},
      {"/a/@Ring", {"/c/@Shape"}},
      {"/c/@Shape", {}},
      // One inside a package is not in its path directory's list: the walk
      // goes on with the next path directory.
      {"/a/+geo/@Dot", {"/c/@Shape"}},
  };
  for (const NextMethodDirCase& c : cases) {
    SCOPED_TRACE(c.start);
    Names visited;
    kpDir dir = dirNamed(path, c.start);
    for (int i = 0; i < 32; ++i) {
      dir = kpGetNextMethodDir(dir);
      ASSERT_NE(dir.get(), nullptr);
      if (kpGetDirType(dir) == kpDirNone) break;
      EXPECT_EQ(kpGetDirType(dir), kpDirClass);
      visited.push_back(nameOf(dir));
    }
    EXPECT_EQ(visited, c.expected);
  }
}

TEST_F(ClassDirsTest, NextMethodDirOfAPathWithoutClassDirectoriesIsTheNullDirectory) {
  host().addTree({"/w/", "/b/f.k"});
  owner_ = kpCreatePath(0, "owner");
  kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCaseSensitive, false);
  ASSERT_EQ(kpSetCWDName(path, "/w"), nullptr);
  kpAddDir(path, "/b", kpAddAtEnd);
  EXPECT_TRUE(kpIsSameDir(kpGetNextMethodDir(kpGetNullDir(path)), kpGetNullDir(path)));
  EXPECT_TRUE(kpIsSameDir(kpGetNextMethodDir(kpGetCWD(path)), kpGetNullDir(path)));
}

// ---- The class directories of one name.

struct ClassDirCase {
  const char* from;
  const char* className;
  kpCaseSensitivity caseSensitivity;
  const char* expected;  // "" for the null directory
};

TEST_F(ClassDirsTest, NextMethodClassDirPassesOverTheCurrentDirectoryOnlyFromItself) {
  kpPath path = makePath();
  const std::vector<ClassDirCase> cases = {
      {"/w", "Shape", kpCasePathSetting, "/a/@Shape"},
      {"/b", "Shape", kpCasePathSetting, "/w/@Shape"},
      {"/c", "Shape", kpCasePathSetting, "/w/@Shape"},
      {"", "Shape", kpCasePathSetting, "/w/@Shape"},
      {"/a/+geo", "Shape", kpCasePathSetting, "/w/@Shape"},
      // Defined only in the current directory.
      {"/w", "Cone", kpCasePathSetting, ""},
      {"/b", "Cone", kpCasePathSetting, "/w/@Cone"},
      // Not in the current directory at all: nothing to pass over.
      {"/w", "Ring", kpCasePathSetting, "/a/@Ring"},
      // Only inside a package, or unknown.
      {"/b", "Dot", kpCasePathSetting, ""},
      {"/b", "Nothing", kpCasePathSetting, ""},
      // Letter case.
      {"/b", "shape", kpCaseInsensitive, "/w/@Shape"},
      {"/w", "SHAPE", kpCaseInsensitive, "/a/@Shape"},
      {"/b", "shape", kpCaseSensitive, ""},
      {"/b", "shape", kpCaseSensitiveStrict, ""},
      {"/b", "shape", kpCasePathSetting, ""},
      // From a class directory: the next one of its name; the name asked
      // for plays no part.
      {"/w/@Shape", "Shape", kpCasePathSetting, "/a/@Shape"},
      {"/a/@Shape", "Anything", kpCasePathSetting, "/c/@Shape"},
      {"/c/@Shape", "Shape", kpCasePathSetting, ""},
      {"/w/@Cone", "Cone", kpCasePathSetting, ""},
  };
  for (const ClassDirCase& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + c.className);
    kpDir result = kpGetNextMethodClassDir(dirNamed(path, c.from), c.className, c.caseSensitivity);
    ASSERT_NE(result.get(), nullptr);
    EXPECT_EQ(nameOf(result), c.expected);
    if (c.expected[0] == '\0') {
      EXPECT_TRUE(kpIsSameDir(result, kpGetNullDir(path)));
    }
  }
}

TEST_F(ClassDirsTest, NextMethodClassDirChainsThroughEveryClassDirectoryOfTheName) {
  kpPath path = makePath();
  Names chain;
  kpDir dir = kpGetNextMethodClassDir(dirNamed(path, "/b"), "Shape", kpCasePathSetting);
  for (int i = 0; i < 8 && kpGetDirType(dir) != kpDirNone; ++i) {
    chain.push_back(nameOf(dir));
    dir = kpGetNextMethodClassDir(dir, "Shape", kpCasePathSetting);
  }
  EXPECT_EQ(chain, (Names{"/w/@Shape", "/a/@Shape", "/c/@Shape"}));
}

TEST_F(ClassDirsTest, AHiddenCurrentDirectoryIsPassedOverFromEverywhere) {
  kpPath path = makePath();
  kpHideCWD(path, true);
  for (const char* from : {"/w", "/b", ""}) {
    SCOPED_TRACE(from);
    EXPECT_EQ(nameOf(kpGetNextMethodClassDir(dirNamed(path, from), "Shape", kpCasePathSetting)),
              "/a/@Shape");
    EXPECT_EQ(
        kpGetDirType(kpGetNextMethodClassDir(dirNamed(path, from), "Cone", kpCasePathSetting)),
        kpDirNone);
  }
}

TEST_F(ClassDirsTest, TheHiddenFlagAloneMakesOtherDirectoriesPassOverTheCurrentOnes) {
  // The current directory keeps its contents here; only the flag differs.
  kpPath path = makePath();
  PathMgr* mgr = path.get();
  for (bool hidden : {true, false}) {
    SCOPED_TRACE(hidden);
    mgr->setFlag(kCwdHidden, hidden);
    EXPECT_EQ(nameOf(kpGetNextMethodClassDir(dirNamed(path, "/b"), "Shape", kpCasePathSetting)),
              hidden ? "/a/@Shape" : "/w/@Shape");
    EXPECT_EQ(nameOf(kpGetNextMethodClassDir(dirNamed(path, "/w"), "Shape", kpCasePathSetting)),
              "/a/@Shape");
    EXPECT_EQ(nameOf(kpGetNextMethodClassDir(dirNamed(path, "/b"), "Cone", kpCasePathSetting)),
              hidden ? "" : "/w/@Cone");
  }
}

// ---- Empty handles and removed paths.

TEST_F(ClassDirsTest, EmptyHandlesAndRemovedPathsGiveEmptyHandles) {
  kpPath path = makePath();
  auto expectEmptyResults = [](const kpDir& dir, const kpDir& classDir) {
    EXPECT_EQ(kpGetMethodDirs(dir, dir).get(), nullptr);
    EXPECT_EQ(kpGetPackageDirs(dir, dir).get(), nullptr);
    EXPECT_EQ(kpGetNextMethodDir(dir).get(), nullptr);
    EXPECT_EQ(kpGetNextMethodDir(classDir).get(), nullptr);
    EXPECT_EQ(kpGetNextMethodClassDir(dir, "Shape", kpCasePathSetting).get(), nullptr);
    EXPECT_EQ(kpGetNextMethodClassDir(classDir, "Shape", kpCasePathSetting).get(), nullptr);
  };
  {
    SCOPED_TRACE("empty handles");
    expectEmptyResults(kpDir(), kpDir());
  }
  kpDir a = dirNamed(path, "/a");
  kpDir shape = dirNamed(path, "/a/@Shape");
  kpRemovePath(path);
  {
    SCOPED_TRACE("handles on a removed path");
    expectEmptyResults(a, shape);
  }
}

}  // namespace

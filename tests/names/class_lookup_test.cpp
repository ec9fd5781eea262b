// Class-definition file lookup: class directories against class-definition
// files, extension preference, package-qualified names, the host callback
// and its cached answers, and the output buffer of kpGetClassFile.
#include <gtest/gtest.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "bxkpath.h"
#include "search/search.h"
#include "support/fake_host.h"

namespace {

using bxtest::kAttrClassDef;
using bxtest::kAttrFile;
using bxtest::kAttrNotClassDef;

// The host's class-definition test: every file is a class definition
// unless listed in rejected; each question is logged.
struct ClassOracle {
  static std::set<std::string> rejected;
  static std::vector<std::string> asked;
  static bool isClass(const char* fullName) {
    asked.push_back(fullName);
    return rejected.count(fullName) == 0;
  }
  static size_t askedAbout(const std::string& name) {
    size_t n = 0;
    for (const std::string& a : asked) n += a == name;
    return n;
  }
};
std::set<std::string> ClassOracle::rejected;
std::vector<std::string> ClassOracle::asked;

using Extensions = std::vector<const char*>;  // null-terminated
const Extensions kKP = {"k", "p", nullptr};
// The interface takes a non-const array it never writes.
const char** list(const Extensions& extensions) {
  return const_cast<const char**>(extensions.data());
}

class ClassLookupTest : public bxtest::FakeHostTest {
 protected:
  void SetUp() override { freshHost(); }
  void TearDown() override {
    kpSetIsClassFcn(nullptr);
    FakeHostTest::TearDown();
  }

  // A clean host, no paths, and the logging callback installed; table rows
  // start with it too.
  void freshHost() {
    owner_ = kpPath();
    FakeHostTest::SetUp();
    ClassOracle::rejected.clear();
    ClassOracle::asked.clear();
    kpSetIsClassFcn(ClassOracle::isClass);
  }

  // A path whose current directory is cwd, followed by dirs. A first path
  // takes the process's working directory, so this one only records cwd.
  kpPath makePath(const std::vector<std::string>& dirs, const std::string& cwd = "/w",
                  kpCaseSensitivity caseSensitivity = kpCaseSensitive) {
    host().addDir(cwd);
    owner_ = kpCreatePath(0, "owner");
    kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, caseSensitivity, false);
    const char* failure = kpSetCWDName(path, cwd.c_str());
    EXPECT_EQ(failure, nullptr) << failure;
    for (const std::string& dir : dirs) {
      kpDir added = kpAddDir(path, dir.c_str(), kpAddAtEnd);
      EXPECT_EQ(kpGetDirType(added), kpDirPath) << dir;
    }
    return path;
  }

  // kpGetClassFile's answer and name ("" when false).
  static std::string classFile(kpPath path, const char* name, const Extensions& ext = kKP) {
    char out[KP_FULL_NAME_BUFFER_SIZE];
    memset(out, 'x', sizeof out);
    bool found = kpGetClassFile(path, name, out, sizeof out, list(ext));
    EXPECT_EQ(found, kpDoesClassFileExist(path, name, list(ext)));
    if (!found) {
      EXPECT_STREQ(out, "");
      return "";
    }
    return out;
  }

  kpPath owner_;
};

// ---- Class directory against class-definition file.

struct PositionCase {
  const char* label;
  std::vector<std::string> tree;
  std::vector<std::string> dirs;
  std::vector<std::string> rejected;
  std::string expected;
  std::vector<std::string> asked;  // callback questions, in order
};

TEST_F(ClassLookupTest, ClassDirectoryAndClassFileCompeteByPathPosition) {
  const std::vector<PositionCase> cases = {
      {"class directory earlier",
       {"/a/@Shape/Shape.k", "/b/Shape.k"},
       {"/a", "/b"},
       {},
       "/a/@Shape/Shape.k",
       {"/b/Shape.k", "/a/@Shape/Shape.k"}},
      {"class file earlier",
       {"/a/@Shape/Shape.k", "/b/Shape.k"},
       {"/b", "/a"},
       {},
       "/b/Shape.k",
       {"/b/Shape.k"}},
      {"same directory: the class directory",
       {"/a/@Shape/Shape.k", "/a/Shape.k"},
       {"/a"},
       {},
       "/a/@Shape/Shape.k",
       {"/a/Shape.k", "/a/@Shape/Shape.k"}},
      {"earlier file is no class definition",
       {"/a/@Shape/Shape.k", "/b/Shape.k"},
       {"/b", "/a"},
       {"/b/Shape.k"},
       "/a/@Shape/Shape.k",
       {"/b/Shape.k", "/a/@Shape/Shape.k"}},
      {"only a file that is no class definition",
       {"/b/Shape.k"},
       {"/b"},
       {"/b/Shape.k"},
       "",
       {"/b/Shape.k"}},
      {"first class directory without the file is passed",
       {"/a/@Shape/other.k", "/b/@Shape/Shape.p"},
       {"/a", "/b"},
       {},
       "/b/@Shape/Shape.p",
       {"/b/@Shape/Shape.p"}},
      {"class directory found, its file no class definition",
       {"/a/@Shape/Shape.k"},
       {"/a"},
       {"/a/@Shape/Shape.k"},
       "",
       {"/a/@Shape/Shape.k"}},
      {"name the path does not know", {"/a/Other.k"}, {"/a"}, {}, "", {}},
  };
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(c.label);
    freshHost();
    host().addTree(std::vector<std::string>(c.tree));
    kpPath path = makePath(c.dirs);
    ClassOracle::rejected.insert(c.rejected.begin(), c.rejected.end());
    char out[KP_FULL_NAME_BUFFER_SIZE];
    bool found = kpGetClassFile(path, "Shape", out, sizeof out, list(kKP));
    EXPECT_EQ(found, !c.expected.empty());
    EXPECT_EQ(std::string(out), c.expected);
    EXPECT_EQ(ClassOracle::asked, c.asked);
    // Answers are remembered: asking again calls nobody and agrees.
    ClassOracle::asked.clear();
    EXPECT_EQ(kpDoesClassFileExist(path, "Shape", list(kKP)), found);
    EXPECT_TRUE(ClassOracle::asked.empty());
  }
}

// ---- Extension preference.

struct ExtensionCase {
  const char* label;
  std::vector<std::string> tree;
  Extensions extensions;
  std::string expected;
};

TEST_F(ClassLookupTest, LaterExtensionsOfTheListWinWithinOneDirectory) {
  const std::vector<ExtensionCase> cases = {
      {"k then p", {"/a/Shape.k", "/a/Shape.p"}, {"k", "p", nullptr}, "/a/Shape.p"},
      {"k only", {"/a/Shape.k", "/a/Shape.p"}, {"k", nullptr}, "/a/Shape.k"},
      {"p then k", {"/a/Shape.p", "/a/Shape.k"}, {"p", "k", nullptr}, "/a/Shape.k"},
      {"listing order does not matter",
       {"/a/Shape.p", "/a/Shape.k"},
       {"k", "p", nullptr},
       "/a/Shape.p"},
      {"inside a class directory",
       {"/a/@Shape/Shape.k", "/a/@Shape/Shape.p"},
       {"k", "p", nullptr},
       "/a/@Shape/Shape.p"},
      {"no extension of the list", {"/a/Shape.k"}, {"p", nullptr}, ""},
      {"empty list", {"/a/Shape.k"}, {nullptr}, ""},
  };
  for (const ExtensionCase& c : cases) {
    SCOPED_TRACE(c.label);
    freshHost();
    host().addTree(std::vector<std::string>(c.tree));
    kpPath path = makePath({"/a"});
    EXPECT_EQ(classFile(path, "Shape", c.extensions), c.expected);
  }
}

TEST_F(ClassLookupTest, AmongEqualRanksTheFirstFileOfTheDirectoryStays) {
  // On a path that ignores letter case, k and K rank alike.
  const std::vector<std::vector<std::string>> listings = {
      {"/a/Shape.K", "/a/Shape.k"},
      {"/a/Shape.k", "/a/Shape.K"},
  };
  for (const std::vector<std::string>& listing : listings) {
    SCOPED_TRACE(listing.front());
    freshHost();
    host().addTree(listing);
    kpPath path = makePath({"/a"}, "/w", kpCaseInsensitive);
    EXPECT_EQ(classFile(path, "Shape", {"k", nullptr}), listing.front());
  }
}

TEST_F(ClassLookupTest, ANullExtensionListFindsNothing) {
  host().addTree({"/a/Shape.k", "/a/@Shape/Shape.k"});
  kpPath path = makePath({"/a"});
  EXPECT_FALSE(kpDoesClassFileExist(path, "Shape", nullptr));
  EXPECT_TRUE(ClassOracle::asked.empty());
}

TEST_F(ClassLookupTest, PlainFilesWithExtensionsOutsideTheCallersListAreNeverChosen) {
  host().addTree({"/a/Shape.txt", "/b/Shape.k"});
  kpPath path = makePath({"/a", "/b"});
  EXPECT_EQ(classFile(path, "Shape"), "/b/Shape.k");
  EXPECT_EQ(ClassOracle::asked, std::vector<std::string>{"/b/Shape.k"});
}

TEST_F(ClassLookupTest, AFoundFileOutsideTheClassFileExtensionsIsNoClassWithoutAsking) {
  host().addTree({"/a/Shape.txt", "/b/Shape.k"});
  kpPath path = makePath({"/a", "/b"});
  const Extensions txt = {"txt", nullptr};
  EXPECT_EQ(classFile(path, "Shape", txt), "");
  EXPECT_EQ(classFile(path, "Shape", txt), "");
  EXPECT_TRUE(ClassOracle::asked.empty());
  // The entry stays marked: it is never a class definition afterwards.
  EXPECT_FALSE(kpIsFileClassdef(path, "/a/Shape.txt"));
  EXPECT_TRUE(ClassOracle::asked.empty());
}

// ---- The callback.

TEST_F(ClassLookupTest, WithoutACallbackNothingIsAClassUntilOneIsInstalled) {
  host().addTree({"/a/Shape.k", "/a/@Ring/Ring.p", "/a/+geo/Dot.k"});
  kpPath path = makePath({"/a"});
  kpSetIsClassFcn(nullptr);
  for (const char* name : {"Shape", "Ring", "geo.Dot"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(classFile(path, name), "");
    EXPECT_FALSE(kpIsFileClassdef(path, "/a/Shape.k"));
  }
  kpSetIsClassFcn(ClassOracle::isClass);
  EXPECT_EQ(classFile(path, "Shape"), "/a/Shape.k");
  EXPECT_EQ(classFile(path, "Ring"), "/a/@Ring/Ring.p");
  EXPECT_EQ(classFile(path, "geo.Dot"), "/a/+geo/Dot.k");
  // Removing it again does not forget what was learnt.
  kpSetIsClassFcn(nullptr);
  EXPECT_EQ(classFile(path, "Shape"), "/a/Shape.k");
}

TEST_F(ClassLookupTest, TheCallbackIsAskedAtMostOncePerEntry) {
  host().addTree({"/a/Shape.k", "/a/Cone.k", "/a/@Ring/Ring.k"});
  kpPath path = makePath({"/a"});
  ClassOracle::rejected.insert("/a/Cone.k");
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(kpDoesClassFileExist(path, "Shape", list(kKP)));
    EXPECT_FALSE(kpDoesClassFileExist(path, "Cone", list(kKP)));
    EXPECT_EQ(classFile(path, "Ring"), "/a/@Ring/Ring.k");
    EXPECT_TRUE(kpIsFileClassdef(path, "/a/Shape.k"));
    EXPECT_FALSE(kpIsFileClassdef(path, "/a/Cone.k"));
  }
  EXPECT_EQ(ClassOracle::askedAbout("/a/Shape.k"), 1u);
  EXPECT_EQ(ClassOracle::askedAbout("/a/Cone.k"), 1u);
  EXPECT_EQ(ClassOracle::askedAbout("/a/@Ring/Ring.k"), 1u);
}

struct ListingWordCase {
  const char* label;
  unsigned short word;
  bool withCallback;
  bool expected;
};

TEST_F(ClassLookupTest, AnAnswerInTheListingIsTakenWithoutACall) {
  const std::vector<ListingWordCase> cases = {
      {"class definition, callback installed", kAttrFile | kAttrClassDef, true, true},
      {"class definition, no callback", kAttrFile | kAttrClassDef, false, true},
      {"no class definition", kAttrFile | kAttrNotClassDef, true, false},
  };
  for (const ListingWordCase& c : cases) {
    SCOPED_TRACE(c.label);
    freshHost();
    host().addTree({"/a/Shape.k", "/a/@Ring/Ring.k"});
    host().setAttributesByDefault(true);
    host().setEntryAttribute("/a/Shape.k", c.word);
    host().setEntryAttribute("/a/@Ring/Ring.k", c.word);
    kpPath path = makePath({"/a"});
    if (!c.withCallback) kpSetIsClassFcn(nullptr);
    EXPECT_EQ(classFile(path, "Shape"), c.expected ? "/a/Shape.k" : "");
    EXPECT_EQ(classFile(path, "Ring"), c.expected ? "/a/@Ring/Ring.k" : "");
    EXPECT_EQ(kpIsFileClassdef(path, "/a/Shape.k"), c.expected);
    EXPECT_EQ(kpIsFileClassdef(path, "/a/@Ring/Ring.k"), c.expected);
    EXPECT_TRUE(ClassOracle::asked.empty());
  }
}

// ---- Package-qualified names.

struct PackageCase {
  const char* label;
  std::vector<std::string> tree;
  std::vector<std::string> dirs;
  std::vector<std::string> rejected;
  const char* name;
  std::string expected;
};

TEST_F(ClassLookupTest, PackageQualifiedNamesAreLookedForInsidePackageDirectories) {
  const std::vector<PackageCase> cases = {
      {"class directory in a package",
       {"/a/+geo/@Shape/Shape.k"},
       {"/a"},
       {},
       "geo.Shape",
       "/a/+geo/@Shape/Shape.k"},
      {"class file in a nested package",
       {"/a/+geo/+sub/Shape.k"},
       {"/a"},
       {},
       "geo.sub.Shape",
       "/a/+geo/+sub/Shape.k"},
      {"nested class file rejected",
       {"/a/+geo/+sub/Shape.k"},
       {"/a"},
       {"/a/+geo/+sub/Shape.k"},
       "geo.sub.Shape",
       ""},
      {"+Geo does not serve geo",
       {"/a/+Geo/@Shape/Shape.k", "/a/+Geo/Shape.k"},
       {"/a"},
       {},
       "geo.Shape",
       ""},
      {"+Geo serves Geo", {"/a/+Geo/Shape.k"}, {"/a"}, {}, "Geo.Shape", "/a/+Geo/Shape.k"},
      {"class directory wins over a file of the same package",
       {"/a/+geo/Shape.k", "/a/+geo/@Shape/Shape.k"},
       {"/a"},
       {},
       "geo.Shape",
       "/a/+geo/@Shape/Shape.k"},
      {"a later package directory serves",
       {"/a/+geo/Other.k", "/b/+geo/Shape.p"},
       {"/a", "/b"},
       {},
       "geo.Shape",
       "/b/+geo/Shape.p"},
      {"missing middle package in the first",
       {"/a/+geo/Shape.k", "/b/+geo/+sub/Shape.k"},
       {"/a", "/b"},
       {},
       "geo.sub.Shape",
       "/b/+geo/+sub/Shape.k"},
      {"after a rejected file only class directories count",
       {"/a/+geo/Shape.k", "/b/+geo/Shape.k"},
       {"/a", "/b"},
       {"/a/+geo/Shape.k"},
       "geo.Shape",
       ""},
      {"after a rejected file a later class directory serves",
       {"/a/+geo/Shape.k", "/b/+geo/@Shape/Shape.k"},
       {"/a", "/b"},
       {"/a/+geo/Shape.k"},
       "geo.Shape",
       "/b/+geo/@Shape/Shape.k"},
      {"the package's file extension preference",
       {"/a/+geo/Shape.k", "/a/+geo/Shape.p"},
       {"/a"},
       {},
       "geo.Shape",
       "/a/+geo/Shape.p"},
      {"unqualified name does not reach into packages",
       {"/a/+geo/Shape.k"},
       {"/a"},
       {},
       "Shape",
       ""},
      {"missing middle package", {"/a/+geo/Shape.k"}, {"/a"}, {}, "geo.x.Shape", ""},
      {"empty middle component", {"/a/+geo/Shape.k"}, {"/a"}, {}, "geo..Shape", ""},
      {"unknown class name", {"/a/+geo/Shape.k"}, {"/a"}, {}, "geo.Cone", ""},
      {"unknown package", {"/a/+geo/Shape.k"}, {"/a"}, {}, "top.Shape", ""},
      {"plain directory is no package", {"/a/geo/Shape.k"}, {"/a"}, {}, "geo.Shape", ""},
  };
  for (const PackageCase& c : cases) {
    SCOPED_TRACE(c.label);
    freshHost();
    host().addTree(std::vector<std::string>(c.tree));
    kpPath path = makePath(c.dirs);
    ClassOracle::rejected.insert(c.rejected.begin(), c.rejected.end());
    EXPECT_EQ(classFile(path, c.name), c.expected);
  }
}

// ---- A current directory that is itself a class or package directory.

struct CwdCase {
  const char* label;
  std::string cwd;
  const char* name;
  std::string expected;
};

TEST_F(ClassLookupTest, ACurrentClassOrPackageDirectoryIsPassedOver) {
  const std::vector<CwdCase> cases = {
      {"plain current directory wins", "/q/plain", "Shape", "/q/plain/@Shape/Shape.k"},
      {"current package directory passed", "/q/+geo", "Shape", "/b/Shape.k"},
      {"current class directory passed", "/q/@Shape", "Shape", "/b/Shape.k"},
      {"its packages are passed too", "/q/+geo", "pk.Dot", "/b/+pk/Dot.k"},
      {"plain current directory's package", "/q/plain", "pk.Dot", "/q/plain/+pk/Dot.k"},
  };
  for (const CwdCase& c : cases) {
    SCOPED_TRACE(c.label);
    freshHost();
    host().addTree({c.cwd + "/Shape.k", c.cwd + "/@Shape/Shape.k", c.cwd + "/+pk/Dot.k",
                    "/b/Shape.k", "/b/+pk/Dot.k"});
    kpPath path = makePath({"/b"}, c.cwd);
    ASSERT_EQ(kpGetNumPathDirs(path), 2);
    EXPECT_EQ(classFile(path, c.name), c.expected);
  }
}

// ---- kpIsFileClassdef.

struct ClassdefCase {
  const char* label;
  const char* fileName;
  bool rejected;
  bool expected;
  bool asks;
};

TEST_F(ClassLookupTest, IsFileClassdefFindsTheFileInItsOwnDirectory) {
  const std::vector<ClassdefCase> cases = {
      {"class directory", "/a/@Shape/Shape.k", false, true, true},
      {"class directory, rejected", "/a/@Shape/Shape.k", true, false, true},
      {"package directory", "/a/+geo/Dot.k", false, true, true},
      {"class directory in a package", "/a/+geo/@Ring/Ring.k", false, true, true},
      {"private functions are never classes", "/a/private/helper.k", false, false, false},
      {"path directory", "/a/Shape.k", false, true, true},
      {"current directory", "/w/Here.k", false, true, true},
      {"any extension: no table is consulted", "/a/notes.txt", false, true, true},
      {"file the path has not listed", "/a/Missing.k", false, false, false},
      {"letter case must match", "/a/shape.k", false, false, false},
      {"a name without its extension names another file", "/a/Shape", false, false, false},
      {"the same in a class directory", "/a/@Shape/Shape", false, false, false},
      {"plain subdirectory", "/a/sub/x.k", false, false, false},
      {"directory not on the path", "/z/Shape.k", false, false, false},
      {"bare file name", "Shape.k", false, false, false},
      {"empty name", "", false, false, false},
  };
  for (const ClassdefCase& c : cases) {
    SCOPED_TRACE(c.label);
    freshHost();
    host().addTree({"/a/@Shape/Shape.k", "/a/+geo/Dot.k", "/a/+geo/@Ring/Ring.k",
                    "/a/private/helper.k", "/a/Shape.k", "/a/notes.txt", "/a/sub/x.k", "/w/Here.k",
                    "/z/Shape.k"});
    kpPath path = makePath({"/a"});
    if (c.rejected) ClassOracle::rejected.insert(c.fileName);
    EXPECT_EQ(kpIsFileClassdef(path, c.fileName), c.expected);
    std::vector<std::string> asked;
    if (c.asks) asked.push_back(c.fileName);
    EXPECT_EQ(ClassOracle::asked, asked);
  }
}

TEST_F(ClassLookupTest, IsFileClassdefPassesTheCallersNameToTheHost) {
  host().addTree({"/a/@Shape/Shape.k"});
  kpPath path = makePath({"/a"});
  EXPECT_TRUE(kpIsFileClassdef(path, "/a/@Shape/Shape.k"));
  // The lookup then benefits: the class directory's file is known.
  EXPECT_EQ(classFile(path, "Shape"), "/a/@Shape/Shape.k");
  EXPECT_EQ(ClassOracle::asked, std::vector<std::string>{"/a/@Shape/Shape.k"});
}

// With both files listed, each name reaches its own entry (the listing
// words say which one is a class definition).
TEST_F(ClassLookupTest, IsFileClassdefTellsANameWithoutExtensionFromOneWith) {
  host().addTree({"/a/Shape.k", "/a/Shape"});
  host().setAttributes("/a", true);
  host().setEntryAttribute("/a/Shape.k", bxtest::kAttrFile | bxtest::kAttrNotClassDef);
  host().setEntryAttribute("/a/Shape", bxtest::kAttrFile);
  kpPath path = makePath({"/a"});
  EXPECT_TRUE(kpIsFileClassdef(path, "/a/Shape"));
  EXPECT_EQ(ClassOracle::asked, std::vector<std::string>{"/a/Shape"});
  EXPECT_FALSE(kpIsFileClassdef(path, "/a/Shape.k"));
  EXPECT_EQ(ClassOracle::asked.size(), 1u);
}

// A file is found through the entries carrying its name: asking about
// every file of a big directory stays linear in the directory's size, and
// a name that other directories carry as well still finds the asked one.
TEST_F(ClassLookupTest, LookupsByNameCostTheEntriesCarryingTheNameNotTheDirectorySize) {
  constexpr int kFiles = 4000;
  std::vector<std::string> tree = {"/b/f7.k"};
  for (int i = 0; i < kFiles; ++i) tree.push_back("/a/f" + std::to_string(i) + ".k");
  host().addTree(tree);
  kpPath path = makePath({"/a", "/b"});
  ClassOracle::rejected.insert("/a/f7.k");

  const uint64_t before = classLookupFilesExamined();
  int answeredTrue = 0;
  for (int i = 0; i < kFiles; ++i) {
    answeredTrue += kpIsFileClassdef(path, ("/a/f" + std::to_string(i) + ".k").c_str());
  }
  const uint64_t examined = classLookupFilesExamined() - before;
  EXPECT_EQ(answeredTrue, kFiles - 1);
  EXPECT_GE(examined, static_cast<uint64_t>(kFiles));
  EXPECT_LE(examined, static_cast<uint64_t>(2 * kFiles));

  // /a/f7.k is no class definition; /b's file of that name is its own entry.
  EXPECT_TRUE(kpIsFileClassdef(path, "/b/f7.k"));
  EXPECT_EQ(ClassOracle::askedAbout("/b/f7.k"), 1u);
  const uint64_t beforeClass = classLookupFilesExamined();
  EXPECT_EQ(classFile(path, "f3999"), "/a/f3999.k");
  EXPECT_LE(classLookupFilesExamined() - beforeClass, 4u);
}

TEST_F(ClassLookupTest, NullAndRemovedPathsAnswerFalse) {
  host().addTree({"/a/Shape.k"});
  kpPath path = makePath({"/a"});
  char out[16] = "untouched";
  EXPECT_FALSE(kpDoesClassFileExist(kpPath(), "Shape", list(kKP)));
  EXPECT_FALSE(kpGetClassFile(kpPath(), "Shape", out, sizeof out, list(kKP)));
  EXPECT_STREQ(out, "");
  EXPECT_FALSE(kpIsFileClassdef(kpPath(), "/a/Shape.k"));
  EXPECT_FALSE(kpDoesClassFileExist(path, nullptr, list(kKP)));
  EXPECT_FALSE(kpIsFileClassdef(path, nullptr));
  kpRemovePath(path);
  EXPECT_FALSE(kpDoesClassFileExist(path, "Shape", list(kKP)));
  EXPECT_FALSE(kpIsFileClassdef(path, "/a/Shape.k"));
  EXPECT_TRUE(ClassOracle::asked.empty());
  EXPECT_TRUE(host().errors().empty());
  EXPECT_TRUE(host().warnings().empty());
}

// ---- kpGetClassFile's buffer.

struct BufferCase {
  int outSize;
  std::string expected;  // what the buffer holds; "untouched" when never written
};

TEST_F(ClassLookupTest, GetClassFileWritesAtMostOutSizeBytes) {
  const std::vector<BufferCase> cases = {
      {5, "/a/S"},      {1, ""},           {11, "/a/Shape.k"},   {10, "/a/Shape."},
      {0, "untouched"}, {-1, "untouched"}, {-1000, "untouched"},
  };
  host().addTree({"/a/Shape.k"});
  kpPath path = makePath({"/a"});
  for (const BufferCase& c : cases) {
    SCOPED_TRACE(c.outSize);
    char out[32];
    memset(out, '#', sizeof out);
    strcpy(out, "untouched");
    bool found = kpGetClassFile(path, "Shape", out, c.outSize, list(kKP));
    EXPECT_TRUE(found);
    EXPECT_EQ(std::string(out), c.expected);
    // Nothing beyond the stated size (nor beyond the terminator) is written.
    size_t used = c.outSize > 0 ? static_cast<size_t>(c.outSize) : 0;
    size_t firstUntouched = used > sizeof "untouched" ? used : sizeof "untouched";
    for (size_t i = firstUntouched; i < sizeof out; ++i) EXPECT_EQ(out[i], '#') << i;
  }
  EXPECT_EQ(ClassOracle::askedAbout("/a/Shape.k"), 1u);
}

TEST_F(ClassLookupTest, GetClassFileOfNoBytesStillAnswersFalse) {
  host().addTree({"/a/Shape.k"});
  kpPath path = makePath({"/a"});
  ClassOracle::rejected.insert("/a/Shape.k");
  char out[8] = "keep";
  EXPECT_FALSE(kpGetClassFile(path, "Shape", out, 0, list(kKP)));
  EXPECT_STREQ(out, "keep");
  EXPECT_FALSE(kpGetClassFile(path, "Shape", nullptr, 8, list(kKP)));
}

}  // namespace

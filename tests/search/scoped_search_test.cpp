// Scoped searches: what code in a directory sees, qualified names, the path
// without its current directory, methods, the directory-name and file-name
// forms, one named directory, and the one-shot calls.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "bxkpath.h"
#include "support/fake_host.h"

namespace {

using Extensions = std::vector<const char*>;  // null-terminated
// Order counts: a search reports the one-based place of the extension that matched, so f.k gives 1
// under kKP and 2 under a list of p and k. The trailing null ends the array.
const Extensions kK = {"k", nullptr};
const Extensions kKP = {"k", "p", nullptr};
// The interface takes a non-const array it never writes.
const char** list(const Extensions& extensions) {
  // The pointer goes into the vector and is good just as long as the vector lives. A temporary
  // passed in an argument list, as in the extension index case below, lasts until the end of that
  // call expression.
  return const_cast<const char**>(extensions.data());
}

using Hits = std::vector<std::string>;

// Destroys a search when the scope ends.
class OwnedSearch {
 public:
  explicit OwnedSearch(kpSearch* search) : search_(search) {}
  // Runs for a null search as well, since files(), dirs() and the directory length test wrap the
  // result before looking at it.
  ~OwnedSearch() { kpDestroySearch(&search_); }
  OwnedSearch(const OwnedSearch&) = delete;
  OwnedSearch& operator=(const OwnedSearch&) = delete;
  kpSearch* get() const { return search_; }

 private:
  kpSearch* search_;
};

std::string nameOf(const kpDir& dir) {
  char buffer[KP_FULL_NAME_BUFFER_SIZE];
  return kpGetDirName(dir, buffer);
}

// Every kpFindNextFile hit of a search, which is destroyed afterwards.
Hits files(kpSearch* created) {
  OwnedSearch search(created);
  Hits hits;
  if (search.get() == nullptr) {
    // Without this failure a refused search would look like one without hits, and tests that
    // expect an empty list would pass. ADD_FAILURE is used because the fatal gtest macros return
    // without a value and do not compile in a function that returns one.
    ADD_FAILURE() << "no search was made";
    return hits;
  }
  char name[KP_FULL_NAME_BUFFER_SIZE];
  kpDir dir;
  // Zero ends the loop; a hit gives a nonzero index. The bound of 64 turns a search that does not
  // end into a wrong list instead of a hang.
  for (int i = 0; i < 64 && kpFindNextFile(search.get(), &dir, name) != 0; ++i) {
    hits.push_back(name);
  }
  return hits;
}

// Every kpFindNextDir hit up to the first call that finds none.
Hits dirs(kpSearch* created) {
  OwnedSearch search(created);
  Hits hits;
  if (search.get() == nullptr) {
    ADD_FAILURE() << "no search was made";
    return hits;
  }
  kpDir dir;
  for (int i = 0; i < 64 && kpFindNextDir(search.get(), &dir) != 0; ++i) {
    hits.push_back(nameOf(dir));
  }
  return hits;
}

class ScopedSearchTest : public bxtest::FakeHostTest {
 protected:
  void TearDown() override {
    // Lets go of the first path while the fake host is still in place. As a member the handle
    // would otherwise last until the fixture is destroyed, after the base TearDown.
    owner_ = kpPath();
    FakeHostTest::TearDown();
  }

  // A path whose current directory is cwd, followed by dirs. A first path
  // takes the process's working directory, so this one only records cwd.
  kpPath makePath(const std::string& cwd, const std::vector<std::string>& dirs) {
    host().addDir(cwd);
    owner_ = kpCreatePath(0, "owner");
    kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCaseSensitive, false);
    // A null return means success; otherwise the text says what failed, so it goes into the test
    // message.
    const char* failure = kpSetCWDName(path, cwd.c_str());
    EXPECT_EQ(failure, nullptr) << failure;
    for (const std::string& dir : dirs) {
      // Checked here, so that a directory missing from the test's tree shows up as a setup failure
      // and not as a puzzling hit list later.
      EXPECT_EQ(kpGetDirType(kpAddDir(path, dir.c_str(), kpAddAtEnd)), kpDirPath) << dir;
    }
    return path;
  }

  // The directory of that name; "" for the null directory, the current
  // directory by its own name.
  static kpDir dirNamed(kpPath path, const std::string& name) {
    if (name.empty()) return kpGetNullDir(path);
    kpDir cwd = kpGetCWD(path);
    if (nameOf(cwd) == name) return cwd;
    kpDir dir = kpFindDirFullName(path, name.c_str());
    EXPECT_NE(kpGetDirType(dir), kpDirNone) << name;
    return dir;
  }

  // A current directory /w and the directories /a and /b, each holding f in
  // its private directory, as a constructor @f and as a plain file.
  kpPath makeVisibilityTree() {
    // Besides the wanted entries the tree has decoys: /b/+pkg/f.k sits in a package and /b/@g/f.k
    // is a method of g, so neither may appear in a visible search for f. /a/@f/g.k plays the same
    // part for the name g. /b has f.p, not f.k, so its plain file drops out of searches for k
    // alone.
    host().addTree({"/w/f.k", "/w/private/f.k", "/a/f.k", "/a/private/f.k", "/a/@f/f.k",
                    "/a/@f/g.k", "/b/f.p", "/b/@f/f.k", "/b/private/f.k", "/b/+pkg/f.k",
                    "/b/@g/f.k"});
    return makePath("/w", {"/a", "/b"});
  }

  kpPath owner_;
};

// ---- Visible searches.

struct VisibleCase {
  const char* scope;  // "" for the null directory
  Hits expected;
};

TEST_F(ScopedSearchTest, VisibleOrderIsPrivateThenConstructorsThenThePathCurrentFirst) {
  kpPath path = makeVisibilityTree();
  // From /a the hits are its own private f, then the constructors along the path, then the plain
  // files from /w on. /b/private/f.k is missing there, since a private directory counts just for
  // the directory that holds it. Changing the scope changes or removes the first hit and leaves
  // the rest as it is.
  const std::vector<VisibleCase> cases = {
      {"/a", {"/a/private/f.k", "/a/@f/f.k", "/b/@f/f.k", "/w/f.k", "/a/f.k", "/b/f.p"}},
      {"/b", {"/b/private/f.k", "/a/@f/f.k", "/b/@f/f.k", "/w/f.k", "/a/f.k", "/b/f.p"}},
      {"/w", {"/w/private/f.k", "/a/@f/f.k", "/b/@f/f.k", "/w/f.k", "/a/f.k", "/b/f.p"}},
      // Directories without a private directory of their own.
      {"", {"/a/@f/f.k", "/b/@f/f.k", "/w/f.k", "/a/f.k", "/b/f.p"}},
      {"/b/@f", {"/a/@f/f.k", "/b/@f/f.k", "/w/f.k", "/a/f.k", "/b/f.p"}},
      {"/a/private", {"/a/@f/f.k", "/b/@f/f.k", "/w/f.k", "/a/f.k", "/b/f.p"}},
  };
  for (const VisibleCase& c : cases) {
    SCOPED_TRACE(c.scope);
    EXPECT_EQ(files(kpCreateVisibleSearch(dirNamed(path, c.scope), "f", list(kKP), kpNoReadCheck)),
              c.expected);
  }
}

TEST_F(ScopedSearchTest, VisibleResultsForOtherNamesAndExtensionLists) {
  kpPath path = makeVisibilityTree();
  struct Case {
    const char* scope;
    const char* name;
    const Extensions* extensions;
    Hits expected;
  };
  const std::vector<Case> cases = {
      // f.p of /b is not a k file; the constructors do not depend on it.
      {"/a", "f", &kK, {"/a/private/f.k", "/a/@f/f.k", "/b/@f/f.k", "/w/f.k", "/a/f.k"}},
      // g.k in @f is a method of f, no constructor; f.k in @g is a method of g.
      {"/a", "g", &kKP, {}},
      {"/b", "f.p", nullptr, {"/b/f.p"}},
      {"/w", "f.k", nullptr, {"/w/private/f.k", "/a/@f/f.k", "/b/@f/f.k", "/w/f.k", "/a/f.k"}},
      {"/a", "nothing", &kKP, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scope) + " " + c.name);
    const char** extensions = c.extensions != nullptr ? list(*c.extensions) : nullptr;
    EXPECT_EQ(
        files(kpCreateVisibleSearch(dirNamed(path, c.scope), c.name, extensions, kpNoReadCheck)),
        c.expected);
  }
}

TEST_F(ScopedSearchTest, VisibleDirectorySearchYieldsPathDirectoriesThenPackagesThenClasses) {
  host().addTree({"/w/", "/a/f/", "/a/+f/x.k", "/b/@f/f.k", "/f/x.k"});
  kpPath path = makePath("/w", {"/a", "/b", "/f"});
  // The name is compared with the last part of the path directory /f, which comes first although
  // it is last on the path. The plain subdirectory /a/f is not given.
  EXPECT_EQ(dirs(kpCreateVisibleSearch(dirNamed(path, "/a"), "f", nullptr, kpNoReadCheck)),
            (Hits{"/f", "/a/+f", "/b/@f"}));
}

TEST_F(ScopedSearchTest, QualifiedNamesAreResolvedOnTheWholePathFromAnyDirectory) {
  host().addTree({"/w/+pkg/h.k", "/a/private/g.k", "/b/+pkg/g.k", "/b/+pkg/+sub/g.k"});
  kpPath path = makePath("/w", {"/a", "/b"});
  struct Case {
    const char* name;
    Hits expected;
  };
  const std::vector<Case> qualified = {
      {"pkg/g", {"/b/+pkg/g.k"}},
      {"pkg/sub/g", {"/b/+pkg/+sub/g.k"}},
      {"pkg/h", {"/w/+pkg/h.k"}},  // the current directory's packages count
      {"sub/g", {}},               // +sub lies inside +pkg
  };
  // The same results are expected from all four scopes, the null directory among them, since a
  // qualified name is looked up along the whole path. For example, pkg/g passes over /w/+pkg,
  // which has no g, and goes on to /b.
  for (const char* scope : {"/a", "/b", "/w", ""}) {
    for (const Case& c : qualified) {
      SCOPED_TRACE(std::string(scope) + " " + c.name);
      EXPECT_EQ(
          files(kpCreateVisibleSearch(dirNamed(path, scope), c.name, list(kK), kpNoReadCheck)),
          c.expected);
    }
    // The plain name never reaches into a package; only /a sees its private g.
    SCOPED_TRACE(scope);
    Hits plain = files(kpCreateVisibleSearch(dirNamed(path, scope), "g", list(kK), kpNoReadCheck));
    EXPECT_EQ(plain, std::string(scope) == "/a" ? Hits{"/a/private/g.k"} : Hits{});
  }
}

TEST_F(ScopedSearchTest, VisibleSearchesWithoutANameListPrivateConstructorsAndPathEntries) {
  host().addTree({"/w/c.k", "/a/private/p.k", "/a/@Q/Q.k", "/a/a.k", "/b/private/q.k"});
  kpPath path = makePath("/w", {"/a", "/b"});
  // With no name the parts keep their order: private files of /a, constructors, then plain files
  // from /w on. /b/private/q.k is hidden from /a, and a search from the null directory loses the
  // private part.
  Hits fromA = files(kpCreateVisibleSearch(dirNamed(path, "/a"), nullptr, list(kK), kpNoReadCheck));
  EXPECT_EQ(fromA, (Hits{"/a/private/p.k", "/a/@Q/Q.k", "/w/c.k", "/a/a.k"}));
  Hits fromNull =
      files(kpCreateVisibleSearch(kpGetNullDir(path), nullptr, list(kK), kpNoReadCheck));
  EXPECT_EQ(fromNull, (Hits{"/a/@Q/Q.k", "/w/c.k", "/a/a.k"}));
}

TEST_F(ScopedSearchTest, AVisibleSearchNeedsADirectoryItem) {
  host().addTree({"/a/f.k"});
  kpPath path = makePath("/w", {"/a"});
  // An empty handle is not the null directory: kpGetNullDir gives an item a search can start from,
  // while kpDir() holds none and the call returns null.
  EXPECT_EQ(kpCreateVisibleSearch(kpDir(), "f", list(kK), kpNoReadCheck), nullptr);
  EXPECT_EQ(
      kpCreateVisibleSearchIterator(kpDir(), nullptr, nullptr, kpNoReadCheck, kpCaseSensitive),
      nullptr);
}

TEST_F(ScopedSearchTest, TheIteratorFormTakesItsOwnCaseSensitivity) {
  host().addTree({"/a/Foo.k"});
  kpPath path = makePath("/w", {"/a"});
  kpDir a = dirNamed(path, "/a");
  EXPECT_EQ(
      files(kpCreateVisibleSearchIterator(a, "foo", list(kK), kpNoReadCheck, kpCaseInsensitive)),
      Hits{"/a/Foo.k"});
  EXPECT_EQ(
      files(kpCreateVisibleSearchIterator(a, "foo", list(kK), kpNoReadCheck, kpCaseSensitive)),
      Hits{});
  // The plain form uses the path's setting, exact here.
  EXPECT_EQ(files(kpCreateVisibleSearch(a, "foo", list(kK), kpNoReadCheck)), Hits{});
}

// ---- Directory-name and file-name forms.

struct ScopeFormCase {
  const char* argument;    // null stands for a null pointer
  const char* privateHit;  // the scope's private f, or null
};

TEST_F(ScopedSearchTest, DirnameVisibleSearchesFromTheNamedDirectoryOrTheNullDirectory) {
  kpPath path = makeVisibilityTree();
  const std::vector<ScopeFormCase> cases = {
      {"/a", "/a/private/f.k"}, {"/a/", "/a/private/f.k"}, {"/b", "/b/private/f.k"},
      {"/w", "/w/private/f.k"}, {"/nowhere", nullptr},     {"", nullptr},
      {nullptr, nullptr},
  };
  for (const ScopeFormCase& c : cases) {
    SCOPED_TRACE(c.argument ? c.argument : "(null)");
    // The hits without a private part. A null, empty or unknown name yields exactly these, because
    // the search then starts from the null directory. /b/f.p is out, as kK asks for k files.
    Hits expected = {"/a/@f/f.k", "/b/@f/f.k", "/w/f.k", "/a/f.k"};
    if (c.privateHit != nullptr) expected.insert(expected.begin(), c.privateHit);
    EXPECT_EQ(files(kpCreateDirnameVisibleSearch(path, c.argument, "f", list(kK), kpNoReadCheck)),
              expected);
  }
}

TEST_F(ScopedSearchTest, FilenameVisibleSearchesFromTheDirectoryHoldingTheFile) {
  kpPath path = makeVisibilityTree();
  // The file need not exist: there is no /a/g.k or /w/g.k in the tree. The directory part of the
  // argument alone picks the scope.
  const std::vector<ScopeFormCase> cases = {
      {"/a/g.k", "/a/private/f.k"},  // a directory the path knows
      {"/w/g.k", "/w/private/f.k"},  // the current directory
      {"/a/private/g.k", nullptr},   // a private directory has none of its own
      {"/nowhere/g.k", nullptr},     // unknown: the null directory
      {"g.k", nullptr},              // no directory part: the null directory
      {"/g.k", nullptr},             // directly under the root, not on the path
      {"", nullptr},
      {nullptr, nullptr},
  };
  for (const ScopeFormCase& c : cases) {
    SCOPED_TRACE(c.argument ? c.argument : "(null)");
    Hits expected = {"/a/@f/f.k", "/b/@f/f.k", "/w/f.k", "/a/f.k"};
    if (c.privateHit != nullptr) expected.insert(expected.begin(), c.privateHit);
    EXPECT_EQ(files(kpCreateFilenameVisibleSearch(path, c.argument, "f", list(kK), kpNoReadCheck)),
              expected);
  }
}

TEST_F(ScopedSearchTest, AFileNameWhoseDirectoryPartIsTooLongIsRefused) {
  kpPath path = makeVisibilityTree();
  for (size_t dirLength : {size_t{1024}, size_t{1025}, size_t{4000}}) {
    SCOPED_TRACE(dirLength);
    // The slash and dirLength - 1 letters make a directory part of exactly dirLength bytes: 1024
    // is accepted, 1025 is one too many and no search is made.
    std::string fileName = "/" + std::string(dirLength - 1, 'd') + "/g.k";
    OwnedSearch search(
        kpCreateFilenameVisibleSearch(path, fileName.c_str(), "f", list(kK), kpNoReadCheck));
    if (dirLength <= 1024) {
      // Fits: an unknown directory, so the search runs from the null directory.
      ASSERT_NE(search.get(), nullptr);
      char name[KP_FULL_NAME_BUFFER_SIZE];
      kpDir dir;
      EXPECT_NE(kpFindNextFile(search.get(), &dir, name), 0);
      EXPECT_STREQ(name, "/a/@f/f.k");
    } else {
      EXPECT_EQ(search.get(), nullptr);
    }
  }
}

TEST_F(ScopedSearchTest, DirnameSearchCoversOneKnownDirectoryOnly) {
  kpPath path = makeVisibilityTree();
  // The search covers the directory itself and not what lies below it: /a/private/f.k and
  // /a/@f/f.k stay out. A class directory can be named too, as the next call shows, and without a
  // name its k files are listed.
  EXPECT_EQ(files(kpCreateDirnameSearch(path, "/a", "f", list(kK), kpNoReadCheck)), Hits{"/a/f.k"});
  EXPECT_EQ(files(kpCreateDirnameSearch(path, "/a/@f", nullptr, list(kK), kpNoReadCheck)),
            (Hits{"/a/@f/f.k", "/a/@f/g.k"}));
  EXPECT_EQ(files(kpCreateDirnameSearch(path, "/w", "f", list(kK), kpNoReadCheck)), Hits{"/w/f.k"});
  // Unlike the visible form, which falls back to the null directory, this one makes no search for
  // a directory the path does not know.
  for (const char* refused : {"", "/nowhere", "/a/sub"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(kpCreateDirnameSearch(path, refused, "f", list(kK), kpNoReadCheck), nullptr);
  }
  EXPECT_EQ(kpCreateDirnameSearch(path, nullptr, "f", list(kK), kpNoReadCheck), nullptr);
}

// ---- The path without its current directory.

TEST_F(ScopedSearchTest, PathOnlySearchesNeverReturnTheCurrentDirectorysEntries) {
  host().addTree({"/w/f.k", "/w/@f/f.k", "/w/private/f.k", "/w/+pkg/f.k", "/a/f.k", "/a/@f/f.k",
                  "/a/private/f.k", "/b/f.k", "/b/+pkg/f.k"});
  kpPath path = makePath("/w", {"/a", "/b"});
  kpPath other = kpCreatePathWithPreFrozen(0, "other", nullptr, kpCaseSensitive, false);
  struct Case {
    const char* name;
    Hits expected;
  };
  // The order differs from a visible search: plain files of the whole path first, then classes,
  // then private directories, with no scope needed to see them. The package file comes with the
  // qualified name alone; the search without a name does not list it.
  const std::vector<Case> cases = {
      {"f", {"/a/f.k", "/b/f.k", "/a/@f/f.k", "/a/private/f.k"}},
      {"pkg/f", {"/b/+pkg/f.k"}},
      {nullptr, {"/a/f.k", "/b/f.k", "/a/@f/f.k", "/a/private/f.k"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(no name)");
    // The second path takes no part in the search.
    for (kpPath second : {kpPath(), other, path}) {
      EXPECT_EQ(files(kpCreatePathOnlySearch(path, second, c.name, list(kK), kpNoReadCheck)),
                c.expected);
    }
  }
  // An All search does see the current directory.
  EXPECT_EQ(files(kpCreateAllSearch(path, "f", list(kK), kpNoReadCheck)).front(), "/w/f.k");
}

// ---- Method searches.

TEST_F(ScopedSearchTest, MethodSearchesLookInsideClassDirectories) {
  // Besides the class directories, area.k lies at the top level, in a private directory and in a
  // package, so a search that looked there for the plain name would give extra hits.
  host().addTree({"/w/@Cone/area.k", "/a/area.k", "/a/@Shape/area.k", "/a/@Shape/Shape.k",
                  "/a/private/area.k", "/a/+geo/area.k", "/b/@Ring/area.p", "/b/@area/x.k"});
  kpPath path = makePath("/w", {"/a", "/b"});
  EXPECT_EQ(files(kpCreateMethodSearch(path, "area", list(kKP), kpNoReadCheck)),
            (Hits{"/w/@Cone/area.k", "/a/@Shape/area.k", "/b/@Ring/area.p"}));
  EXPECT_EQ(files(kpCreateMethodSearch(path, "geo/area", list(kKP), kpNoReadCheck)),
            Hits{"/a/+geo/area.k"});
  // The directory form compares the name with the class itself, so area finds @area and not the
  // classes that hold an area file.
  EXPECT_EQ(dirs(kpCreateMethodSearch(path, "area", nullptr, kpNoReadCheck)), Hits{"/b/@area"});
  // Without a name: every class directory's entries, path directory by path
  // directory from the current one.
  EXPECT_EQ(files(kpCreateMethodSearch(path, nullptr, list(kKP), kpNoReadCheck)),
            (Hits{"/w/@Cone/area.k", "/a/@Shape/area.k", "/a/@Shape/Shape.k", "/b/@Ring/area.p",
                  "/b/@area/x.k"}));
}

// ---- Null and removed paths.

TEST_F(ScopedSearchTest, NoSearchIsMadeOnANullOrRemovedPath) {
  host().addTree({"/a/f.k"});
  kpPath path = makePath("/w", {"/a"});
  // Taken while the path is still there, for the last check: a handle from before the removal must
  // not start a search either.
  kpDir a = dirNamed(path, "/a");
  for (kpPath dead : {kpPath(), path}) {
    // The null path has its turn first and the real one second, because the check after the loop
    // relies on the path being removed by then.
    if (dead.get() != nullptr) kpRemovePath(dead);
    EXPECT_EQ(kpCreateDirnameVisibleSearch(dead, "/a", "f", list(kK), kpNoReadCheck), nullptr);
    EXPECT_EQ(kpCreateFilenameVisibleSearch(dead, "/a/x.k", "f", list(kK), kpNoReadCheck), nullptr);
    EXPECT_EQ(kpCreateDirnameSearch(dead, "/a", "f", list(kK), kpNoReadCheck), nullptr);
    EXPECT_EQ(kpCreatePathOnlySearch(dead, kpPath(), "f", list(kK), kpNoReadCheck), nullptr);
    EXPECT_EQ(kpCreateMethodSearch(dead, "f", list(kK), kpNoReadCheck), nullptr);
  }
  EXPECT_EQ(kpCreateVisibleSearch(a, "f", list(kK), kpNoReadCheck), nullptr);
}

// ---- One-shot calls.

struct OneShotCase {
  const char* label;
  std::function<int(kpDir*, char*)> call;
  // One-based place of the matching extension in the list, or 0 when nothing is found.
  int expectedIndex;
  std::string expectedName;
  std::string expectedDir;
};

TEST_F(ScopedSearchTest, OneShotCallsReturnTheFirstHit) {
  kpPath path = makeVisibilityTree();
  kpDir a = dirNamed(path, "/a");
  const std::vector<OneShotCase> cases = {
      {"visible to a file",
       [&](kpDir* d, char* n) {
         return kpFindFirstFileVisibleToFile(path, "/a/x.k", "f", list(kKP), kpNoReadCheck, d, n);
       },
       1, "/a/private/f.k", "/a/private"},
      {"visible to a directory",
       [&](kpDir* d, char* n) {
         return kpFindFirstFileVisibleToDir(a, "f", list(kKP), kpNoReadCheck, d, n);
       },
       1, "/a/private/f.k", "/a/private"},
      {"in all",
       [&](kpDir* d, char* n) {
         return kpFindFirstFileInAll(path, "f", list(kKP), kpNoReadCheck, d, n);
       },
       1, "/w/f.k", "/w"},
      {"extension index",
       [&](kpDir* d, char* n) {
         // /b/f.p would match the first extension, but place on the path goes before place in the
         // list: /w/f.k is reached first and gives 2 for k.
         return kpFindFirstFileInAll(path, "f", list(Extensions{"p", "k", nullptr}), kpNoReadCheck,
                                     d, n);
       },
       2, "/w/f.k", "/w"},
      {"nothing found",
       [&](kpDir* d, char* n) {
         return kpFindFirstFileVisibleToDir(a, "none", list(kKP), kpNoReadCheck, d, n);
       },
       0, "", ""},
  };
  for (const OneShotCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The handle starts as /a and the buffer as sentinel, so a call that left its outputs alone
    // would be caught. In the nothing found case both must be overwritten: the file name and the
    // directory's name become empty.
    kpDir dir = a;
    char name[KP_FULL_NAME_BUFFER_SIZE];
    strcpy(name, "sentinel");
    EXPECT_EQ(c.call(&dir, name), c.expectedIndex);
    EXPECT_EQ(std::string(name), c.expectedName);
    EXPECT_EQ(nameOf(dir), c.expectedDir);
  }
}

TEST_F(ScopedSearchTest, OneShotCallsTouchNothingWhenNoSearchWasMade) {
  kpPath path = makeVisibilityTree();
  kpDir a = dirNamed(path, "/a");
  const std::string tooLong(2000, 'n');
  // The directory part is 1101 bytes, the slash and 1100 letters, against the 1024 that fit.
  const std::string tooLongDir = "/" + std::string(1100, 'd') + "/x.k";
  struct NoSearchCase {
    const char* label;
    std::function<int(kpDir*, char*)> call;
  };
  const std::vector<NoSearchCase> cases = {
      {"empty directory handle",
       [&](kpDir* d, char* n) {
         return kpFindFirstFileVisibleToDir(kpDir(), "f", list(kK), kpNoReadCheck, d, n);
       }},
      {"null path, all",
       [&](kpDir* d, char* n) {
         return kpFindFirstFileInAll(kpPath(), "f", list(kK), kpNoReadCheck, d, n);
       }},
      {"null path, file",
       [&](kpDir* d, char* n) {
         return kpFindFirstFileVisibleToFile(kpPath(), "/a/x.k", "f", list(kK), kpNoReadCheck, d,
                                             n);
       }},
      {"directory part too long",
       [&](kpDir* d, char* n) {
         return kpFindFirstFileVisibleToFile(path, tooLongDir.c_str(), "f", list(kK), kpNoReadCheck,
                                             d, n);
       }},
      {"name too long, directory",
       [&](kpDir* d, char* n) {
         return kpFindFirstFileVisibleToDir(a, tooLong.c_str(), list(kK), kpNoReadCheck, d, n);
       }},
      {"name too long, all",
       [&](kpDir* d, char* n) {
         return kpFindFirstFileInAll(path, tooLong.c_str(), list(kK), kpNoReadCheck, d, n);
       }},
      {"name too long, file",
       [&](kpDir* d, char* n) {
         return kpFindFirstFileVisibleToFile(path, "/a/x.k", tooLong.c_str(), list(kK),
                                             kpNoReadCheck, d, n);
       }},
  };
  for (const NoSearchCase& c : cases) {
    SCOPED_TRACE(c.label);
    kpDir dir = a;
    char name[KP_FULL_NAME_BUFFER_SIZE];
    strcpy(name, "sentinel");
    // Zero is also the result of a search without hits. The difference is in the outputs: with no
    // search made, the buffer and the handle keep what the caller put there.
    EXPECT_EQ(c.call(&dir, name), 0);
    EXPECT_STREQ(name, "sentinel");
    EXPECT_TRUE(kpIsSameDir(dir, a));
  }
}

}  // namespace

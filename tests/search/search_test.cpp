// Search handles: result orders per kind, extension indices, the find-next
// calls and their modes, the end, null searches and the entry lister.
#include "search/search.h"

#include <string.h>

#include <string>
#include <vector>

#include "dir/items.h"
#include "path/path_mgr.h"
#include "search/search_test_support.h"

namespace bxtest {
namespace {

using Hits = std::vector<std::string>;

// A search of any kind, scoped to the directory of that name (null: the
// path's null directory).
kpSearch* searchOf(kpPath path, int kind, const char* name, const char* scope = nullptr,
                   const char** extensions = nullptr,
                   kpCaseSensitivity caseSensitivity = kpCaseSensitive) {
  kpDir dir = scope != nullptr ? SearchTest::dirNamed(path, scope) : kpGetNullDir(path);
  return createSearch(path, name, extensions, dir.get(), kind, kpNoReadCheck, caseSensitivity);
}

class SearchOrderTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    host().setAttributesByDefault(true);
    host().addTree({"/cwd/f.k", "/cwd/c.k", "/a/f.k", "/a/@f/f.k", "/a/+pkg/f.k", "/a/private/f.k",
                    "/a/sub/", "/a/@cls/m.k", "/b/f.p", "/b/@k/k.k", "/b/private/q.k"});
    path_ = makePath("/cwd", {"/a", "/b"});
  }
  kpPath path_;
};

TEST_F(SearchOrderTest, FilesOfANameComeInTheOrderOfTheSearchKind) {
  struct Case {
    int kind;
    const char* name;
    const char* scope;
    Hits expected;
  } cases[] = {
      // Top-level files in path order, the current directory first; then
      // class and package members; then private files.
      {SearchKindAll,
       "f",
       nullptr,
       {"/cwd/f.k", "/a/f.k", "/b/f.p", "/a/@f/f.k", "/a/private/f.k"}},
      {SearchKindPathOnly, "f", nullptr, {"/a/f.k", "/b/f.p", "/a/@f/f.k", "/a/private/f.k"}},
      {SearchKindAll, "pkg/f", nullptr, {"/a/+pkg/f.k"}},
      // The scope's private files, then constructors, then the path.
      {SearchKindVisible,
       "f",
       "/a",
       {"/a/private/f.k", "/a/@f/f.k", "/cwd/f.k", "/a/f.k", "/b/f.p"}},
      {SearchKindVisible, "f", "/b", {"/a/@f/f.k", "/cwd/f.k", "/a/f.k", "/b/f.p"}},
      {SearchKindMethod, "f", nullptr, {"/a/@f/f.k"}},
      {SearchKindPrivate, "f", "/a", {"/a/private/f.k"}},
      {SearchKindPrivate, "f", "/cwd", {}},
      {SearchKindDir, "f", "/a", {"/a/f.k"}},
      {SearchKindDir, "f", nullptr, {}},
  };
  for (const Case& c : cases) {
    SearchHolder search(searchOf(path_, c.kind, c.name, c.scope));
    ASSERT_NE(search.get(), nullptr);
    EXPECT_EQ(files(search), c.expected)
        << "kind " << c.kind << " " << c.name << " in " << (c.scope ? c.scope : "(null)");
  }
}

TEST_F(SearchOrderTest, SearchesWithoutANameListEntriesInTheOrderOfTheKind) {
  struct Case {
    int kind;
    const char* scope;
    Hits expected;
  } cases[] = {
      // Path directories in list order, then class directories, then
      // private directories.
      {SearchKindAll,
       nullptr,
       {"/cwd/f.k", "/cwd/c.k", "/a/f.k", "/a/sub", "/b/f.p", "/a/@f/f.k", "/a/@cls/m.k",
        "/b/@k/k.k", "/a/private/f.k", "/b/private/q.k"}},
      {SearchKindPathOnly,
       nullptr,
       {"/a/f.k", "/a/sub", "/b/f.p", "/a/@f/f.k", "/a/@cls/m.k", "/b/@k/k.k", "/a/private/f.k",
        "/b/private/q.k"}},
      {SearchKindVisible,
       "/a",
       {"/a/private/f.k", "/a/@f/f.k", "/b/@k/k.k", "/cwd/f.k", "/cwd/c.k", "/a/f.k", "/a/sub",
        "/b/f.p"}},
      {SearchKindMethod, nullptr, {"/a/@f/f.k", "/a/@cls/m.k", "/b/@k/k.k"}},
      {SearchKindPrivate, "/b", {"/b/private/q.k"}},
      {SearchKindDir, "/a", {"/a/f.k", "/a/sub"}},
      {SearchKindDir, nullptr, {}},
  };
  for (const Case& c : cases) {
    SearchHolder search(searchOf(path_, c.kind, nullptr, c.scope));
    ASSERT_NE(search.get(), nullptr);
    EXPECT_EQ(unspecified(search), c.expected) << "kind " << c.kind;
  }
}

TEST_F(SearchOrderTest, DirectoriesWithoutANameIncludePlainSubdirectoriesAsEmptyHandles) {
  SearchHolder all(searchOf(path_, SearchKindAll, nullptr));
  // The plain subdirectory gives 0 without ending the search.
  EXPECT_EQ(dirs(all, 8),
            (Hits{"/a/+pkg", "/a/@f", "/a/@cls", "/a/private", "-", "/b/@k", "/b/private", "-"}));
}

class SearchCallTest : public SearchTest {};

TEST_F(SearchCallTest, ADirSearchGivesPackageClassThenAZeroForThePlainSubdirectory) {
  host().setAttributesByDefault(true);
  host().addTree({"/cwd/", "/a/+pkg/", "/a/@cls/", "/a/sub/"});
  kpPath path = makePath("/cwd", {"/a"});
  SearchHolder search(kpCreateDirSearch(dirNamed(path, "/a"), nullptr, nullptr, kpNoReadCheck));
  int results[4];
  kpDir found[4];
  for (int i = 0; i < 4; ++i) results[i] = kpFindNextDir(search, &found[i]);
  EXPECT_EQ(results[0], 1);
  EXPECT_EQ(dirName(found[0]), "/a/+pkg");
  EXPECT_EQ(results[1], 1);
  EXPECT_EQ(dirName(found[1]), "/a/@cls");
  EXPECT_EQ(results[2], 0);
  EXPECT_EQ(found[2].get(), nullptr);
  EXPECT_EQ(results[3], 0);
}

TEST_F(SearchCallTest, ExtensionIndicesFollowTheListOrder) {
  host().setAttributesByDefault(true);
  host().addTree({"/cwd/", "/a/f.k", "/a/f.p", "/a/f.txt", "/a/f"});
  kpPath path = makePath("/cwd", {"/a"});
  const char* kp[] = {"k", "p", nullptr};
  const char* pk[] = {"p", "k", nullptr};
  const char* kEmpty[] = {"k", "", nullptr};
  const char* dotTxt[] = {".", "txt", nullptr};
  const char* dotK[] = {".k", nullptr};
  const char* noEntries[] = {nullptr};
  struct Case {
    const char* name;
    const char** extensions;
    Hits expected;
  } cases[] = {
      {"f", kp, {"/a/f.k#1", "/a/f.p#2"}},
      {"f", pk, {"/a/f.k#2", "/a/f.p#1"}},
      {"f", nullptr, {"/a/f.k#-1", "/a/f.p#-1", "/a/f.txt#-1", "/a/f#-1"}},
      {"f", kEmpty, {"/a/f.k#1", "/a/f#2"}},
      {"f", dotTxt, {"/a/f.txt#2", "/a/f#1"}},
      {"f", dotK, {"/a/f.k#1"}},
      {"f", noEntries, {"/a/f.k#-1", "/a/f.p#-1", "/a/f.txt#-1", "/a/f#-1"}},
      {"f.k", nullptr, {"/a/f.k#-1"}},
      {"f.k", pk, {"/a/f.k#2"}},
  };
  for (const Case& c : cases) {
    SearchHolder search(
        kpCreateDirSearch(dirNamed(path, "/a"), c.name, c.extensions, kpNoReadCheck));
    EXPECT_EQ(files(search, true), c.expected) << c.name;
  }
}

TEST_F(SearchCallTest, TheEndIsZeroWithAnEmptyNameAndTheNullDirectoryEveryTime) {
  host().addTree({"/cwd/", "/a/f.k"});
  kpPath path = makePath("/cwd", {"/a"});
  SearchHolder search(kpCreateAllSearch(path, "f", nullptr, kpNoReadCheck));
  char name[1281];
  kpDir dir;
  EXPECT_EQ(kpFindNextFile(search, &dir, name), -1);
  EXPECT_STREQ(name, "/a/f.k");
  for (int i = 0; i < 2; ++i) {
    strcpy(name, "stale");
    EXPECT_EQ(kpFindNextFile(search, &dir, name), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(kpGetDirType(dir), kpDirNone);
    EXPECT_TRUE(kpIsSameDir(dir, kpGetNullDir(path)));
  }
}

TEST_F(SearchCallTest, ADottedNameIsAFileNameForFilesAndAWholeNameForDirectories) {
  host().addTree({"/cwd/", "/a/a.b", "/x/a.b/", "/y/ab/"});
  kpPath path = makePath("/cwd", {"/a", "/x/a.b", "/y/ab"});
  {
    SearchHolder search(kpCreateAllSearch(path, "a.b", nullptr, kpNoReadCheck));
    EXPECT_EQ(files(search), Hits{"/a/a.b"});
  }
  const char* k[] = {"k", nullptr};
  const char* kEmpty[] = {"k", "", nullptr};
  const char* empty[] = {"", nullptr};
  struct Case {
    const char* name;
    const char** extensions;
    Hits expected;
  } cases[] = {
      {"a.b", nullptr, {"/x/a.b", "-"}},
      // A directory's extension keeps its dot: no list entry matches it.
      {"a.b", empty, {"-"}},
      {"ab", k, {"-"}},
      {"ab", kEmpty, {"/y/ab", "-"}},
  };
  for (const Case& c : cases) {
    SearchHolder search(kpCreateAllSearch(path, c.name, c.extensions, kpNoReadCheck));
    EXPECT_EQ(dirs(search, static_cast<int>(c.expected.size())), c.expected) << c.name;
  }
}

TEST_F(SearchCallTest, BoundedFindStopsAtADirectoryBoundaryAndKeepsTheFileThere) {
  host().addTree({"/cwd/", "/a/a1.k", "/a/a2.k", "/a/a3.k", "/b/b1.k", "/b/b2.k"});
  kpPath path = makePath("/cwd", {"/a", "/b"});
  SearchHolder search(searchOf(path, SearchKindPathOnly, nullptr));
  char name[1281] = "untouched";
  kpDir dir = dirNamed(path, "/a");
  // Nothing found yet: the null directory, the buffer left alone.
  EXPECT_EQ(kpFindNextFileBounded(search, &dir, name), 0);
  EXPECT_EQ(kpGetDirType(dir), kpDirNone);
  EXPECT_STREQ(name, "untouched");

  struct Step {
    bool bounded;
    int result;
    const char* name;
  } steps[] = {
      {false, -1, "/a/a1.k"}, {true, -1, "/a/a2.k"}, {true, -1, "/a/a3.k"},
      {true, 0, ""},          {true, 0, ""},         {false, -1, "/b/b1.k"},
      {true, -1, "/b/b2.k"},  {true, 0, ""},         {false, 0, ""},
  };
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    const Step& s = steps[i];
    int result =
        s.bounded ? kpFindNextFileBounded(search, &dir, name) : kpFindNextFile(search, &dir, name);
    EXPECT_EQ(result, s.result) << "step " << i;
    EXPECT_STREQ(name, s.name) << "step " << i;
    if (s.result == 0) {
      EXPECT_EQ(kpGetDirType(dir), kpDirNone) << "step " << i;
    }
  }
}

TEST_F(SearchCallTest, SubdirectoriesComeWithTheirParentAndFullName) {
  host().setAttributesByDefault(true);
  host().addTree({"/cwd/", "/a/sub/", "/b/sub.k", "/c/sub/"});
  kpPath path = makePath("/cwd", {"/a", "/b", "/c"});
  SearchHolder search(kpCreateAllSearch(path, "sub", nullptr, kpNoReadCheck));
  char name[1281];
  kpDir dir;
  EXPECT_EQ(kpFindNextSubdirectory(search, &dir, name), -1);
  EXPECT_EQ(dirName(dir), "/a");
  EXPECT_STREQ(name, "/a/sub");
  // The file sub.k is a hit of the loop but no subdirectory.
  EXPECT_EQ(kpFindNextSubdirectory(search, &dir, name), -1);
  EXPECT_EQ(dirName(dir), "/c");
  EXPECT_STREQ(name, "/c/sub");
  EXPECT_EQ(kpFindNextSubdirectory(search, &dir, name), 0);
  EXPECT_EQ(kpGetDirType(dir), kpDirNone);

  SearchHolder unnamed(kpCreateAllSearch(path, nullptr, nullptr, kpNoReadCheck));
  EXPECT_EQ(subdirectories(unnamed), (Hits{"/a/sub", "/c/sub"}));
}

TEST_F(SearchCallTest, SwitchingModesContinuesWhereTheIteratorsStand) {
  host().setAttributesByDefault(true);
  host().addTree({"/cwd/", "/a/f.k", "/a/+f/", "/a/+f/g.k", "/b/f.k", "/b/@f/", "/b/f/"});
  kpPath path = makePath("/cwd", {"/a", "/b"});
  {
    // A name search: the list in progress (top-level files) is finished
    // first, then the directory lists follow (plain subdirectories are not
    // among them); the file lists stay passed.
    SearchHolder search(kpCreateAllSearch(path, "f", nullptr, kpNoReadCheck));
    char name[1281];
    kpDir dir;
    EXPECT_EQ(kpFindNextFile(search, &dir, name), -1);
    EXPECT_STREQ(name, "/a/f.k");
    EXPECT_EQ(dirs(search, 4), (Hits{"-", "/a/+f", "/b/@f", "-"}));
    EXPECT_EQ(kpFindNextFile(search, &dir, name), 0);
  }
  {
    // A directory walk: the remaining files of /a are passed over.
    SearchHolder search(kpCreateDirSearch(dirNamed(path, "/a"), nullptr, nullptr, kpNoReadCheck));
    EXPECT_EQ(files(search, false, 1), Hits{"/a/f.k"});
    EXPECT_EQ(dirs(search, 2), (Hits{"/a/+f", "-"}));
    EXPECT_EQ(files(search), Hits{});
  }
}

TEST_F(SearchCallTest, NullSearchesAndTheNullDirectoryFindNothing) {
  host().addTree({"/cwd/f.k", "/a/f.k"});
  kpPath path = makePath("/cwd", {"/a"});
  char name[1281] = "untouched";
  kpDir dir = dirNamed(path, "/a");
  EXPECT_EQ(kpFindNextFile(nullptr, &dir, name), 0);
  EXPECT_EQ(kpFindNextUnspecified(nullptr, &dir, name), 0);
  EXPECT_EQ(kpFindNextFileBounded(nullptr, &dir, name), 0);
  EXPECT_EQ(kpFindNextDir(nullptr, &dir), 0);
  EXPECT_EQ(kpFindNextSubdirectory(nullptr, &dir, name), 0);
  EXPECT_STREQ(name, "untouched");
  EXPECT_EQ(dirName(dir), "/a");

  kpSearch* none = nullptr;
  kpDestroySearch(&none);
  kpDestroySearch(nullptr);
  EXPECT_EQ(kpCreateDirSearch(kpDir(), "f", nullptr, kpNoReadCheck), nullptr);

  for (const char* searched : {"f", static_cast<const char*>(nullptr)}) {
    SearchHolder onNull(kpCreateDirSearch(kpGetNullDir(path), searched, nullptr, kpNoReadCheck));
    ASSERT_NE(onNull.get(), nullptr);
    EXPECT_EQ(kpFindNextFile(onNull, &dir, name), 0);
    EXPECT_EQ(kpGetDirType(dir), kpDirNone);
    EXPECT_EQ(kpFindNextDir(onNull, &dir), 0);
  }
}

TEST_F(SearchCallTest, ANameThatFailsNormalisationGivesNoSearch) {
  host().addTree({"/cwd/f.k"});
  kpPath path = makePath("/cwd", {});
  host().clearMessages();
  std::string tooLong(1100, 'x');
  EXPECT_EQ(kpCreateAllSearch(path, tooLong.c_str(), nullptr, kpNoReadCheck), nullptr);
  ASSERT_EQ(host().errors().size(), 1u);
  EXPECT_EQ(host().errors()[0].rfind("Directory name too long: ", 0), 0u);
}

TEST_F(SearchCallTest, TheCaseFlagComesFromEachCaseSensitivity) {
  host().addTree({"/cwd/", "/a/foo.k"});
  kpPath path = makePath("/cwd", {"/a"});
  struct Case {
    int caseSensitivity;
    bool pathCaseSensitive;
    bool exact;
  } cases[] = {
      {kpCaseSensitive, false, true},       {kpCaseInsensitive, true, false},
      {kpCaseSensitiveStrict, false, true}, {kpCasePathSetting, true, true},
      {kpCasePathSetting, false, false},    {7, true, false},
  };
  for (const Case& c : cases) {
    kpSetCaseSensitivity(path, c.pathCaseSensitive);
    kpCaseSensitivity cs = static_cast<kpCaseSensitivity>(c.caseSensitivity);
    EXPECT_EQ(resolveCaseFlag(path.get(), cs), c.exact) << c.caseSensitivity;
    SearchHolder search(kpCreateAllSearchIterator(path, "FOO", nullptr, kpNoReadCheck, cs));
    EXPECT_EQ(files(search), c.exact ? Hits{} : Hits{"/a/foo.k"}) << c.caseSensitivity;
  }
}

TEST_F(SearchCallTest, TheFileConfirmationAsksEachEntryOnce) {
  // Without listing attributes no file is confirmed by its listing.
  host().addTree({"/cwd/f.k", "/a/f.k", "/a/f.p", "/a/private/f.k"});
  kpPath path = makePath("/cwd", {"/a"});
  host().resetCalls();
  for (int round = 0; round < 2; ++round) {
    SearchHolder search(kpCreateAllSearch(path, "f", nullptr, kpNoReadCheck));
    EXPECT_EQ(files(search).size(), 4u);
  }
  for (const char* file : {"/cwd/f.k", "/a/f.k", "/a/f.p", "/a/private/f.k"}) {
    EXPECT_EQ(host().calls(Callback::IsDirectory, file), 1u) << file;
  }
  EXPECT_EQ(host().calls(Callback::IsDirectory), 4u);
}

TEST_F(SearchCallTest, TheEntryListerGivesKindAndAttributeOfEachOwnEntry) {
  host().addTree({"/cwd/", "/a/f.k", "/a/g.k", "/a/sub/", "/a/+pkg/h.k", "/a/@c/"});
  host().setAttributes("/a", true);
  host().setEntryAttribute("/a/f.k", kAttrFile | kAttrClassDef);
  host().setEntryAttribute("/a/g.k", 0);  // unsure: taken for an unconfirmed file
  kpPath path = makePath("/cwd", {"/a"});
  kpSearch* slot = nullptr;
  char name[1281];
  struct Entry {
    std::string name;
    int kind;
    int attribute;
  };
  std::vector<Entry> entries;
  for (int i = 0; i < 10; ++i) {
    int kind = -5, attribute = -5;
    if (nextDirectoryEntry(dirNamed(path, "/a").get(), &slot, &kind, &attribute, name) == nullptr) {
      break;
    }
    entries.push_back({name, kind, attribute});
  }
  EXPECT_EQ(slot, nullptr);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "f.k");
  EXPECT_EQ(entries[0].kind, 2);
  EXPECT_EQ(entries[0].attribute, 1);
  EXPECT_EQ(entries[1].name, "g.k");
  EXPECT_EQ(entries[1].kind, 0);
  EXPECT_EQ(entries[1].attribute, 0);
  EXPECT_EQ(entries[2].name, "sub");
  EXPECT_EQ(entries[2].kind, 1);
  EXPECT_EQ(entries[2].attribute, -5);
}

}  // namespace
}  // namespace bxtest

// Candidate acceptance: name splitting, extension matching, package depth,
// the read check, the @/+ prefix and the directory part.
#include <algorithm>
#include <string>
#include <vector>

#include "dir/items.h"
#include "search/search.h"
#include "search/search_context.h"
#include "search/search_test_support.h"

namespace bxtest {
namespace {

using Hits = std::vector<std::string>;

Hits sorted(Hits hits) {
  std::sort(hits.begin(), hits.end());
  return hits;
}

std::string text(const char* s) { return s != nullptr ? s : "(none)"; }

class AcceptanceTest : public SearchTest {
 protected:
  // A Dir search on the current directory: no package-depth test, so the
  // other tests can be called on their own.
  kpSearchContextI* dirSearch(const char* name, kpCaseSensitivity cs = kpCaseSensitive) {
    kpSearch* search =
        createSearch(path_, name, nullptr, kpGetCWD(path_).get(), SearchKindDir, kpNoReadCheck, cs);
    owned_.push_back(search);
    return static_cast<kpSearchContextI*>(search);
  }
  void TearDown() override {
    for (kpSearch*& search : owned_) kpDestroySearch(&search);
    SearchTest::TearDown();
  }
  kpPath path_;
  std::vector<kpSearch*> owned_;
};

TEST_F(AcceptanceTest, TheSearchNameSplitsIntoItsParts) {
  host().addDir("/cwd");
  path_ = makePath("/cwd", {});
  struct Case {
    const char* name;
    const char* base;
    const char* extension;
    const char* dirPart;
    int separators;
    char prefix;
    bool hadDot;
  } cases[] = {
      {"foo.k", "foo", "k", nullptr, 0, 0, true},
      {"pkg/sub/name.k", "name", "k", "pkg/sub", 2, 0, true},
      {"@cls", "cls", nullptr, nullptr, 0, '@', false},
      {"a/b.c/d", "d", nullptr, "a/b.c", 2, 0, false},
      {"foo.", "foo", nullptr, nullptr, 0, 0, true},
      {".foo", ".foo", nullptr, nullptr, 0, 0, false},
      {"/y", "/y", nullptr, nullptr, 0, 0, false},
      {"a/+pkg/@cls", "cls", nullptr, "a/+pkg", 2, '@', false},
      {"+pkg/f", "f", nullptr, "+pkg", 1, 0, false},
  };
  for (const Case& c : cases) {
    kpSearchContextI* search = dirSearch(c.name);
    ASSERT_NE(search, nullptr) << c.name;
    EXPECT_EQ(text(search->baseName()), text(c.base)) << c.name;
    EXPECT_EQ(text(search->extension()), text(c.extension)) << c.name;
    EXPECT_EQ(text(search->dirPart()), text(c.dirPart)) << c.name;
    EXPECT_EQ(search->separatorCount(), c.separators) << c.name;
    EXPECT_EQ(search->prefix(), c.prefix) << c.name;
    EXPECT_EQ(search->hadDot(), c.hadDot) << c.name;
  }
}

TEST_F(AcceptanceTest, TheDirectoryPartMustEndTheCandidatesDirectoryAtAComponent) {
  host().addDir("/cwd");
  path_ = makePath("/cwd", {});
  struct Case {
    const char* name;
    const char* fullName;
    kpCaseSensitivity caseSensitivity;
    bool accepted;
  } cases[] = {
      {"pkg/f", "/x/a/+pkg/f.k", kpCaseSensitive, true},
      {"a/pkg/f", "/x/a/+pkg/f.k", kpCaseSensitive, true},
      {"/x/a/pkg/f", "/x/a/+pkg/f.k", kpCaseSensitive, true},
      {"kg/f", "/x/a/+pkg/f.k", kpCaseSensitive, false},
      {"b/pkg/f", "/x/a/+pkg/f.k", kpCaseSensitive, false},
      // The name spells @ where the candidate has +.
      {"@pkg/f", "/x/a/+pkg/f.k", kpCaseSensitive, false},
      {"cls/m", "/x/@cls/m.k", kpCaseSensitive, true},
      {"@cls/m", "/x/@cls/m.k", kpCaseSensitive, true},
      {"PKG/f", "/x/a/+pkg/f.k", kpCaseInsensitive, true},
      {"PKG/f", "/x/a/+pkg/f.k", kpCaseSensitive, false},
      {"pkg/f", "/f.k", kpCaseSensitive, false},
      {"x/f", "/x/f.k", kpCaseSensitive, true},
      // The prefix: the name ends in @cls or +pkg exactly there.
      {"@cls", "/x/@cls", kpCaseSensitive, true},
      {"@cls", "/x/cls", kpCaseSensitive, false},
      {"+pkg", "/x/+pkg", kpCaseSensitive, true},
      {"+pkg", "/x/@pkg", kpCaseSensitive, false},
  };
  for (const Case& c : cases) {
    kpSearchContextI* search = dirSearch(c.name, c.caseSensitivity);
    char buffer[1281] = "";
    bool accepted = search->acceptCandidate(kpGetCWD(path_).get(), c.fullName, buffer);
    EXPECT_EQ(accepted, c.accepted) << c.name << " for " << c.fullName;
    EXPECT_EQ(std::string(buffer), accepted ? c.fullName : "") << c.name;
  }
}

TEST_F(AcceptanceTest, PackageMembersNeedOneSeparatorPerLevel) {
  host().setAttributesByDefault(true);
  host().addTree({"/cwd/", "/x/a/f.k", "/x/a/@cls/f.k", "/x/a/private/f.k", "/x/a/+pkg/f.k",
                  "/x/a/+pkg/+sub/f.k", "/x/a/+pkg/@cls/f.k"});
  path_ = makePath("/cwd", {"/x/a"});
  struct Case {
    const char* name;
    Hits expected;
  } cases[] = {
      {"f", {"/x/a/@cls/f.k", "/x/a/f.k", "/x/a/private/f.k"}},
      {"pkg/f", {"/x/a/+pkg/f.k"}},
      {"a/pkg/f", {"/x/a/+pkg/f.k"}},
      {"pkg/sub/f", {"/x/a/+pkg/+sub/f.k"}},
      {"sub/f", {}},
      {"pkg/cls/f", {"/x/a/+pkg/@cls/f.k"}},
      {"cls/f", {"/x/a/@cls/f.k"}},
  };
  for (const Case& c : cases) {
    SearchHolder search(kpCreateAllSearch(path_, c.name, nullptr, kpNoReadCheck));
    EXPECT_EQ(sorted(files(search)), c.expected) << c.name;
  }
  // Inside the package itself its members answer to their plain names.
  PathAllDirItemInfo* top = dirNamed(path_, "/x/a").get();
  ASSERT_FALSE(top->packageDirs.empty());
  SearchHolder inPackage(
      kpCreateDirSearch(kpDir(top->packageDirs[0]), "f", nullptr, kpNoReadCheck));
  EXPECT_EQ(files(inPackage), Hits{"/x/a/+pkg/f.k"});
}

TEST_F(AcceptanceTest, ExtensionsOfTheNameAndOfCandidatesMustAgree) {
  host().setAttributesByDefault(true);
  host().addTree({"/cwd/", "/a/f.k", "/a/f.p", "/a/f/"});
  path_ = makePath("/cwd", {"/a"});
  struct Case {
    const char* name;
    Hits expected;
  } cases[] = {
      {"f", {"/a/f.k", "/a/f.p", "/a/f"}},
      // The subdirectory has no extension while the name has one.
      {"f.k", {"/a/f.k"}},
  };
  for (const Case& c : cases) {
    SearchHolder search(kpCreateDirSearch(dirNamed(path_, "/a"), c.name, nullptr, kpNoReadCheck));
    EXPECT_EQ(unspecified(search), c.expected) << c.name;
  }
}

TEST_F(AcceptanceTest, TheReadCheckAsksTheHostExceptInFrozenDirectories) {
  struct Case {
    kpReadCheck readCheck;
    bool freezeA;
    Hits expected;
    Hits asked;
  } cases[] = {
      {kpCheckReadable, false, {"/b/f.k"}, {"/a/f.k", "/b/f.k"}},
      {kpNoReadCheck, false, {"/a/f.k", "/b/f.k"}, {}},
      {static_cast<kpReadCheck>(5), false, {"/a/f.k", "/b/f.k"}, {}},
      {kpCheckReadable, true, {"/a/f.k", "/b/f.k"}, {"/b/f.k"}},
  };
  for (const Case& c : cases) {
    // A fresh host and path for every row: freezing is not undone.
    kpTerminate();
    host().reset();
    host().install();
    host().addTree({"/cwd/", "/a/f.k", "/b/f.k"});
    host().setReadable("/a/f.k", false);
    path_ = makePath("/cwd", {"/a", "/b"});
    if (c.freezeA) kpFreeze(dirNamed(path_, "/a"));
    host().resetCalls();
    SearchHolder search(kpCreateAllSearch(path_, "f", nullptr, c.readCheck));
    EXPECT_EQ(files(search), c.expected) << c.readCheck << " frozen " << c.freezeA;
    EXPECT_EQ(host().callArguments(Callback::IsReadable), c.asked)
        << c.readCheck << " frozen " << c.freezeA;
  }
}

}  // namespace
}  // namespace bxtest

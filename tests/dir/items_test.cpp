// Directory items and kpDir handles: accessors, file entry names and
// extensions, same-name lists and their order, name records, disposal and
// items that outlive their place in the tree.
#include "dir/items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dir/items_test_helpers.h"
#include "dir/name_info.h"
#include "path/path_mgr.h"
#include "support/fake_host.h"

namespace {

using bxtest::blocksInUse;
using bxtest::dirName;
using bxtest::FakeHost;
using bxtest::recordOf;
using bxtest::sameNameList;
using bxtest::sameNamePositions;
using Names = std::vector<std::string>;

// Fixture that gives each test a fake host whose process working directory exists before a path is
// created. That directory takes position 0 of the path, so directories added by a test start at
// position 1.
class Items : public bxtest::FakeHostTest {
 protected:
  void SetUp() override {
    FakeHostTest::SetUp();
    cwd_ = host().addProcessCwd();
  }
  // Creates a case-sensitive path by default and registers the listener. Events and host calls
  // from the creation itself are then dropped, so a test that counts calls or reads events sees
  // only what it caused after this point.
  kpPath makePath(kpCaseSensitivity caseSensitivity = kpCaseSensitive, const char* name = "p") {
    kpPath path = kpCreatePathWithPreFrozen(0, name, nullptr, caseSensitivity, false);
    EXPECT_NE(path.get(), nullptr);
    kpRegisterPathInterest(path, FakeHost::listener());
    host().clearEvents();
    host().resetCalls();
    return path;
  }
  // Full name of the working directory, kept because tests compare against it or build file names
  // under it.
  std::string cwd_;
};

// ---- Handles and accessors.

TEST_F(Items, AccessorsDescribeEachKindOfDirectory) {
  // In these trees a leading '@' marks a class directory, a leading '+' a package directory, and
  // the name "private" a private directory. /a/+p and /a/+p/+q have no private directory, which
  // the null checks at the end rely on.
  host().addTree({"/a/@Q/private/", "/a/+p/+q/", "/a/+p/@R/", "/a/private/"});
  kpPath path = makePath();
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  kpDir cwd = kpGetCWD(path);
  kpDir nul = kpGetNullDir(path);
  kpDir q = kpFindDirFullName(path, "/a/@Q");
  kpDir p = kpFindDirFullName(path, "/a/+p");
  kpDir pq = kpFindDirFullName(path, "/a/+p/+q");
  kpDir pr = kpFindDirFullName(path, "/a/+p/@R");
  kpDir priv = kpGetPrivateDir(a);
  kpDir qpriv = kpGetPrivateDir(q);
  // The text after the last '/': "/x/work" would give "work". It is a named variable because the
  // table below stores its c_str() and must not outlive it.
  const std::string cwdBase = cwd_.substr(cwd_.rfind('/') + 1);

  // Expected answers for each handle. parent is the directory directly above, pathDir the path
  // directory at the top of the tree: for /a/+p/+q these are /a/+p and /a. A path directory has
  // the null directory as parent and is its own pathDir.
  const struct {
    const kpDir* dir;
    kpDirType type;
    std::string name;
    const char* base;
    const kpDir* parent;
    const kpDir* pathDir;
  } cases[] = {
      {&cwd, kpDirCurrent, cwd_, cwdBase.c_str(), &nul, &cwd},
      {&a, kpDirPath, "/a", "a", &nul, &a},
      {&q, kpDirClass, "/a/@Q", "Q", &a, &a},
      {&p, kpDirPackage, "/a/+p", "p", &a, &a},
      {&pq, kpDirPackage, "/a/+p/+q", "q", &p, &a},
      {&pr, kpDirClass, "/a/+p/@R", "R", &p, &a},
      {&priv, kpDirPrivate, "/a/private", "private", &a, &a},
      {&qpriv, kpDirPrivate, "/a/@Q/private", "private", &q, &a},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kpGetDirType(*c.dir), c.type);
    EXPECT_EQ(dirName(*c.dir), c.name);
    EXPECT_EQ(kpGetDirNameLen(*c.dir), static_cast<int>(c.name.size()));
    EXPECT_STREQ(kpGetBaseDirName(*c.dir), c.base);
    EXPECT_TRUE(kpIsSameDir(kpGetParentDir(*c.dir), *c.parent));
    EXPECT_TRUE(kpIsSameDir(kpGetPathDir(*c.dir), *c.pathDir));
    EXPECT_EQ(kpGetPathOfDir(*c.dir).get(), path.get());
    EXPECT_TRUE(kpIsAbsoluteDir(*c.dir));
    EXPECT_TRUE(kpIsDirHandleValid(*c.dir));
    char buffer[kFullNameBufferSize + 8];
    EXPECT_EQ(std::string(kpConcatDirName(*c.dir, "f.k", buffer)), c.name + "/f.k");
    // A separator is added only when the appended name does not start with one, so "f.k" and
    // "/g.k" both end up with a single '/'.
    EXPECT_EQ(std::string(kpConcatDirName(*c.dir, "/g.k", buffer)), c.name + "/g.k");
  }
  EXPECT_EQ(kpGetDirType(nul), kpDirNone);
  EXPECT_EQ(dirName(nul), "");
  // The null directory is its own parent, so a walk upwards has to stop on the kpDirNone type or
  // on kpIsSameDir, not on a parent that is missing.
  EXPECT_TRUE(kpIsSameDir(kpGetParentDir(nul), nul));
  EXPECT_EQ(kpGetDirType(kpGetPrivateDir(p)), kpDirNone);
  EXPECT_TRUE(kpIsSameDir(kpGetPrivateDir(pq), nul));
  // A default-constructed handle holds no item. It still answers the type query with kpDirNone and
  // compares equal to another empty handle, but it does not count as valid.
  EXPECT_EQ(kpGetDirType(kpDir()), kpDirNone);
  EXPECT_TRUE(kpIsSameDir(kpDir(), kpDir()));
  EXPECT_FALSE(kpIsSameDir(a, kpDir()));
  EXPECT_FALSE(kpIsDirHandleValid(kpDir()));
}

// The working directory holds position 0, so /a, /b and /c get 1, 2 and 3. Only the entry at 0
// reports kpDirCurrent; the others report kpDirPath.
TEST_F(Items, APathDirectoryIsCurrentOnlyAtPositionZero) {
  host().addTree({"/a/", "/b/", "/c/"});
  kpPath path = makePath();
  kpAddDirsString(path, "/a:/b:/c", kpAddAtEnd);
  kpDir c = kpFindDirFullName(path, "/c");
  EXPECT_EQ(static_cast<PathDirItemInfo*>(c.get())->position, 3);
  EXPECT_EQ(kpGetDirType(c), kpDirPath);
  EXPECT_EQ(kpGetDirType(kpGetCWD(path)), kpDirCurrent);
}

// Being relative shows in itemClass and kpIsAbsoluteDir, not in the type, which stays kpDirPath.
// The class directory below takes the property from its path directory, and the host is asked to
// list "rel" under the name as given.
TEST_F(Items, ARelativeDirectoryIsNotAbsoluteAndNeitherIsItsTree) {
  host().addTree({"rel/@Q/"});
  kpPath path = makePath();
  kpDir rel = kpAddDir(path, "rel", kpAddAtEnd);
  ASSERT_EQ(kpGetDirType(rel), kpDirPath);
  EXPECT_EQ(rel.get()->itemClass, ItemClass::RelativeDir);
  EXPECT_FALSE(kpIsAbsoluteDir(rel));
  kpDir q = kpFindDirFullName(path, "rel/@Q");
  EXPECT_EQ(kpGetDirType(q), kpDirClass);
  EXPECT_FALSE(kpIsAbsoluteDir(q));
  EXPECT_EQ(host().calls(bxtest::Callback::ReadDirectory, "rel"), 1u);
}

// The count is compared with a base taken after the add, so the test does not depend on how many
// references the path itself holds. The copy and the assigned handle add one each, giving base +
// 2.
TEST_F(Items, HandlesCountReferences) {
  host().addTree({"/a/"});
  kpPath path = makePath();
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  const uint32_t base = a.get()->refCount;
  {
    kpDir copy(a);
    kpDir assigned;
    assigned = a;
    EXPECT_EQ(a.get()->refCount, base + 2);
    // Self-assignment, by operator and by copy(), must leave the count alone: a lost or extra
    // reference here would free the item too early or keep it forever.
    assigned = assigned;
    assigned.copy(assigned);
    EXPECT_EQ(a.get()->refCount, base + 2);
    assigned = nullptr;
    EXPECT_EQ(a.get()->refCount, base + 1);
  }
  EXPECT_EQ(a.get()->refCount, base);
}

// ---- File entries.

TEST_F(Items, FileEntriesSplitNameAndExtension) {
  // The split is at the last dot, so "a.b.c" becomes "a.b" and "c". A trailing dot gives an empty
  // extension, which is kept apart from having none: "foo." yields "" and "plain" yields null.
  host().addTree({"/a/foo.", "/a/bar.k", "/a/three.abc", "/a/four.abcd", "/a/long.abcde",
                  "/a/plain", "/a/a.b.c", "/a/colon.:", "/a/dot.:x"});
  kpPath path = makePath();
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  const struct {
    const char* entry;
    const char* exact;
    const char* extension;  // null: none
    // Whether the extension is stored in a heap block. The cases sit on both sides of the limit:
    // three characters as in "abc" stay inside the entry, four as in "abcd" do not.
    bool onHeap;
    std::vector<const char*> named;
    std::vector<const char*> notNamed;
  } cases[] = {
      {"foo.", "foo", "", false, {"foo."}, {"foo", "foo.k"}},
      {"bar.k", "bar", "k", false, {"bar.k"}, {"bar", "bar.", "bar.kk", "Bar.k"}},
      {"three.abc", "three", "abc", false, {"three.abc"}, {"three.ab", "three.abcd"}},
      {"four.abcd", "four", "abcd", true, {"four.abcd"}, {"four.abc"}},
      {"long.abcde", "long", "abcde", true, {"long.abcde"}, {"long.abcd", "long"}},
      {"plain", "plain", nullptr, false, {"plain"}, {"plain.", "plai"}},
      {"a.b.c", "a.b", "c", false, {"a.b.c"}, {"a.b", "a.bc"}},
      // Extensions that look like the marks an entry keeps for none or
      // an empty one.
      {"colon.:", "colon", ":", false, {"colon.:"}, {"colon.", "colon"}},
      {"dot.:x", "dot", ":x", false, {"dot.:x"}, {"dot.:", "dot."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    PathFileItemInfo* file = a.get()->findFile(c.entry);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->exactName(), c.exact);
    if (c.extension == nullptr) {
      EXPECT_EQ(file->getExtension(), nullptr);
    } else {
      ASSERT_NE(file->getExtension(), nullptr);
      EXPECT_STREQ(file->getExtension(), c.extension);
    }
    EXPECT_EQ(file->extensionOnHeap(), c.onHeap);
    char buffer[kFullNameBufferSize];
    EXPECT_STREQ(file->getName(buffer), c.entry);
    EXPECT_EQ(bxtest::itemName(file), std::string("/a/") + c.entry);
    // isNamed compares the whole entry name, letter case included, so a shorter or longer
    // extension, a missing dot or "Bar.k" for "bar.k" must all fail.
    for (const char* name : c.named) EXPECT_TRUE(file->isNamed(name)) << name;
    for (const char* name : c.notNamed) EXPECT_FALSE(file->isNamed(name)) << name;
    EXPECT_FALSE(file->isNamed(nullptr));
    // The record is found by the base name without its extension, so "a.b.c" is filed under "a.b".
    EXPECT_EQ(recordOf(path, c.exact), file->nameInfo);
  }
}

// A file entry's full name is its directory's name, '/' unless that ends in
// one, and the entry name, cut at the bound: also under the root, for
// dotted, extensionless and long-extension names, and below a directory
// whose name alone nearly fills the bound.
TEST_F(Items, AFileEntrysFullNameIsItsDirectoryAndItsName) {
  // Exactly kMaxDirNameLength characters: the leading '/' plus one fewer letters.
  const std::string deep = "/" + std::string(kMaxDirNameLength - 1, 'd');
  const std::vector<std::string> entries = {
      "foo.", "plain", "x.y.z", ".hidden", "long.abcdefgh", std::string(250, 'b') + ".k"};
  for (const std::string& dir : {std::string("/"), std::string("/a"), deep}) {
    // The root contributes an empty prefix, so its entry is added as "/plain" and not "//plain".
    for (const std::string& entry : entries) host().addFile((dir == "/" ? "" : dir) + "/" + entry);
  }
  kpPath path = makePath();
  for (const std::string& dir : {std::string("/"), std::string("/a"), deep}) {
    kpDir handle = kpAddDir(path, dir.c_str(), kpAddAtEnd);
    ASSERT_NE(handle.get(), nullptr) << dir;
    for (const std::string& entry : entries) {
      SCOPED_TRACE(dir.substr(0, 8) + " " + entry.substr(0, 8));
      PathFileItemInfo* file = handle.get()->findFile(entry.c_str());
      if (file == nullptr) continue;  // a name past the bound is not filed
      std::string expected = (dir == "/" ? "" : dir) + "/" + entry;
      // The expected name is cut at the same bound as the result; names that fit are left as they
      // are.
      expected.resize(std::min(expected.size(), kMaxFullNameLength));
      EXPECT_EQ(bxtest::itemName(file), expected);
    }
  }
}

// A name without a dot matches the base with whatever extension, so "f" finds f.k, f and f.
// together. "f." matches only entries with an empty extension or none. The entry fk.k is there to
// catch a comparison that stops at a common prefix.
TEST_F(Items, NextFileNamedMatchesBaseAndExtensionUnderTheCaseFlag) {
  host().addTree({"/a/f.k", "/a/F.p", "/a/f", "/a/fk.k", "/a/g.k", "/a/f.", "/b/f.k"});
  kpPath path = makePath();
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  kpDir b = kpAddDir(path, "/b", kpAddAtEnd);
  PathAllDirItemInfo* dir = a.get();
  // Collects the matches in entry order: a null first argument starts the search, and passing the
  // last match back continues after it.
  auto matches = [&](const char* name, bool exact) {
    Names found;
    char buffer[kFullNameBufferSize];
    for (PathFileItemInfo* f = dir->nextFileNamed(nullptr, name, exact); f != nullptr;
         f = dir->nextFileNamed(f, name, exact)) {
      found.push_back(f->getName(buffer));
    }
    return found;
  };
  EXPECT_EQ(matches("f.k", true), Names{"f.k"});
  EXPECT_EQ(matches("F.K", true), Names{});
  EXPECT_EQ(matches("F.K", false), Names{"f.k"});
  EXPECT_EQ(matches("f", true), (Names{"f.k", "f", "f."}));
  EXPECT_EQ(matches("f", false), (Names{"f.k", "F.p", "f", "f."}));
  EXPECT_EQ(matches("f.", true), (Names{"f", "f."}));
  // A null name matches each of the six files of /a.
  EXPECT_EQ(matches(nullptr, true).size(), 6u);
  // Index 5 is the last of the six entries, so nothing can follow it even though the null name
  // would accept it.
  EXPECT_EQ(dir->nextFileNamed(dir->files[5], nullptr, true), nullptr);
  PathFileItemInfo* stranger = b.get()->files[0];
  EXPECT_EQ(dir->nextFileNamed(stranger, "f", true), nullptr);  // not one of this directory's
}

TEST_F(Items, LetterCaseVariantsShareOneRecord) {
  host().addTree({"/a/Foo.k", "/b/FOO.k", "/c/foo.k", "/c/Foo.p"});
  kpPath path = makePath();
  kpAddDirsString(path, "/a:/b:/c", kpAddAtEnd);
  PathNameInfo* record = recordOf(path, "FOO");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record, recordOf(path, "foo"));
  EXPECT_STREQ(record->lowerName(), "foo");
  ASSERT_EQ(record->exactNameCount(), 3u);
  EXPECT_STREQ(record->exactName(0), "Foo");
  EXPECT_STREQ(record->exactName(1), "FOO");
  EXPECT_STREQ(record->exactName(2), "foo");
  EXPECT_EQ(sameNameList(path, "foo", NameCategoryTopFiles),
            (Names{"/a/Foo.k", "/b/FOO.k", "/c/Foo.p", "/c/foo.k"}));
}

// ---- Same-name lists.

TEST_F(Items, EveryItemIsFiledInTheListOfItsKindAndPlace) {
  host().addTree({"/a/n.k", "/a/@Q/n.k", "/a/@Q/n/", "/a/@Q/private/n.k", "/a/+p/n.k", "/a/+p/n/",
                  "/a/+p/@n/", "/a/+p/+n/", "/a/+p/private/n.k", "/a/private/n.k", "/a/@n/",
                  "/a/+n/", "/n/", "/b/"});
  // Switched on after the first tree and before /b/n is added. The plain directories n under /a/@Q
  // and /a/+p come from the earlier call, and the nested subdirectory list is expected to be
  // empty.
  host().setAttributesByDefault(true);
  host().addTree({"/b/n/"});  // a plain subdirectory
  kpPath path = makePath();
  kpAddDirsString(path, "/a:/n:/b", kpAddAtEnd);
  // Top means directly inside a path directory, nested means inside a class or package directory.
  // Files in a private directory go to one category whatever the depth, and /n is filed as a path
  // directory itself.
  const struct {
    int category;
    Names items;
  } cases[] = {
      {NameCategoryTopFiles, {"/a/n.k"}},
      {NameCategoryPrivateFiles, {"/a/+p/private/n.k", "/a/@Q/private/n.k", "/a/private/n.k"}},
      {NameCategoryNestedFiles, {"/a/+p/n.k", "/a/@Q/n.k"}},
      {NameCategoryTopSubdirs, {"/b/n"}},
      {NameCategoryTopPackages, {"/a/+n"}},
      {NameCategoryTopClasses, {"/a/@n"}},
      {NameCategoryNestedSubdirs, {}},
      {NameCategoryNestedPackages, {"/a/+p/+n"}},
      {NameCategoryNestedClasses, {"/a/+p/@n"}},
      {NameCategoryPathDirs, {"/n"}},
  };
  for (const auto& c : cases) {
    Names items = sameNameList(path, "n", c.category);
    // This test is about which list an item is in, not its order, so both sides are compared
    // sorted. In byte order '+' comes before '@', which comes before letters.
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, c.items) << "category " << c.category;
  }
  Names privates = sameNameList(path, "private", NameCategoryPrivateDirs);
  std::sort(privates.begin(), privates.end());
  EXPECT_EQ(privates, (Names{"/a/+p/private", "/a/@Q/private", "/a/private"}));
}

// Lists are ordered by the position of the path directory, lowest first, so the head is the entry
// a search finds first. The steps below change positions in different ways and check that the
// order follows.
TEST_F(Items, HeadsAreTheEntriesThatWinAfterAddsRemovalsAndReplacement) {
  host().addTree({"/a/f.k", "/b/f.k", "/c/f.k", "/d/f.k", "/e/g.k"});
  kpPath path = makePath();
  kpAddDir(path, "/a", kpAddAtEnd);
  kpAddDir(path, "/b", kpAddAtEnd);
  EXPECT_EQ(sameNameList(path, "f", NameCategoryTopFiles), (Names{"/a/f.k", "/b/f.k"}));

  kpAddDir(path, "/c", kpAddAtBeginning);
  EXPECT_EQ(sameNameList(path, "f", NameCategoryTopFiles), (Names{"/c/f.k", "/a/f.k", "/b/f.k"}));
  kpAddDir(path, "/d", kpAddAtEnd);
  kpAddDir(path, "/e", kpAddAtBeginning);  // shifts everyone, files no f
  EXPECT_EQ(sameNameList(path, "f", NameCategoryTopFiles),
            (Names{"/c/f.k", "/a/f.k", "/b/f.k", "/d/f.k"}));
  // After /e goes in front the positions are /e 1, /c 2, /a 3, /b 4 and /d 5. /e has no f, so the
  // list starts at 2.
  EXPECT_EQ(sameNamePositions(path, "f", NameCategoryTopFiles), (std::vector<int>{2, 3, 4, 5}));

  kpRemoveDir(kpFindDirFullName(path, "/c"));
  EXPECT_EQ(sameNameList(path, "f", NameCategoryTopFiles), (Names{"/a/f.k", "/b/f.k", "/d/f.k"}));

  // Replacement keeps directories already on the path but gives them new positions, /d 1, /b 2 and
  // /a 3, so the existing list has to be put in a new order.
  kpReplacePath(path, "/d:/b:/a");
  EXPECT_EQ(sameNameList(path, "f", NameCategoryTopFiles), (Names{"/d/f.k", "/b/f.k", "/a/f.k"}));
  EXPECT_EQ(sameNamePositions(path, "f", NameCategoryTopFiles), (std::vector<int>{1, 2, 3}));
  PathNameInfo* record = recordOf(path, "f");
  EXPECT_EQ(bxtest::itemName(record->head(NameCategoryTopFiles)), "/d/f.k");
  // The list is linked both ways; a head with a predecessor would mean a reordering left a stale
  // back link.
  EXPECT_EQ(record->head(NameCategoryTopFiles)->prevSameName, nullptr);
}

// Adding at the beginning puts /a at position 1, still behind the working directory at 0. Inside
// /a the file listed later, f.p, comes ahead of f.k.
TEST_F(Items, TheCurrentDirectoryWinsAndNewerEntriesOfOneDirectoryComeFirst) {
  host().addTree({cwd_ + "/f.m", "/a/f.k", "/a/f.p", "/b/f.k"});
  kpPath path = makePath();
  kpAddDir(path, "/b", kpAddAtEnd);
  kpAddDir(path, "/a", kpAddAtBeginning);
  EXPECT_EQ(sameNameList(path, "f", NameCategoryTopFiles),
            (Names{cwd_ + "/f.m", "/a/f.p", "/a/f.k", "/b/f.k"}));
}

// The final positions are /d 1, /a 2, /b 3 and /c 4. The @Q below /c/+p is nested, so it has a
// list of its own and does not appear after /b.
TEST_F(Items, ClassDirectoriesOfOneNameFollowTheirPathDirectories) {
  host().addTree({"/a/@Q/", "/b/@Q/", "/c/+p/@Q/", "/d/@Q/"});
  kpPath path = makePath();
  kpAddDir(path, "/b", kpAddAtEnd);
  kpAddDir(path, "/c", kpAddAtEnd);
  kpAddDir(path, "/a", kpAddAtBeginning);
  kpAddDir(path, "/d", kpAddAtBeginning);
  EXPECT_EQ(sameNameList(path, "Q", NameCategoryTopClasses), (Names{"/d/@Q", "/a/@Q", "/b/@Q"}));
  EXPECT_EQ(sameNameList(path, "Q", NameCategoryNestedClasses), (Names{"/c/+p/@Q"}));
  EXPECT_EQ(sameNameList(path, "q", NameCategoryPathDirs), Names{});
}

// ---- Name records and disposal.

TEST_F(Items, ARecordIsErasedWhenItsLastItemGoes) {
  host().addTree({"/a/uniq.k", "/a/shared.k", "/a/@Only/", "/b/shared.k"});
  kpPath path = makePath();
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  kpAddDir(path, "/b", kpAddAtEnd);
  NameTable& table = path.get()->nameTable;
  const uint32_t capacity = table.capacity();
  const uint32_t count = table.count();
  ASSERT_NE(recordOf(path, "uniq"), nullptr);
  ASSERT_NE(recordOf(path, "a"), nullptr);

  kpRemoveDir(a);
  EXPECT_EQ(recordOf(path, "uniq"), nullptr);
  EXPECT_EQ(recordOf(path, "only"), nullptr);
  EXPECT_EQ(recordOf(path, "a"), nullptr);
  ASSERT_NE(recordOf(path, "shared"), nullptr);
  EXPECT_EQ(sameNameList(path, "shared", NameCategoryTopFiles), Names{"/b/shared.k"});
  // The three records that go are "uniq", "only" and "a", the last being that of the path
  // directory itself. "shared" stays because /b still files an entry there, and the table keeps
  // its capacity when records leave.
  EXPECT_EQ(table.count(), count - 3);
  EXPECT_EQ(table.capacity(), capacity);
  // The handle still reads its own name.
  EXPECT_STREQ(kpGetBaseDirName(a), "a");
}

TEST_F(Items, DisposalAnnouncesTheDirectoryAndEveryDirectoryBelowIt) {
  host().addTree({"/a/f.k", "/a/@Q/private/", "/a/+p/+q/", "/a/private/", "/a/sub/"});
  kpPath path = makePath();
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  host().clearEvents();
  kpRemoveDir(a);
  std::vector<bxtest::EventRecord> removed = host().eventsOf(kpEventDirRemoved);
  // Removal must raise no other kind of event. Only the top directory's place as first is checked;
  // the names below are sorted before comparing. The plain subdirectory /a/sub is not announced.
  ASSERT_EQ(removed.size(), host().events().size());
  ASSERT_FALSE(removed.empty());
  EXPECT_EQ(removed[0].dirName, "/a");
  Names names;
  for (const bxtest::EventRecord& e : removed) names.push_back(e.dirName);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Names{"/a", "/a/+p", "/a/+p/+q", "/a/@Q", "/a/@Q/private", "/a/private"}));
  EXPECT_TRUE(a.get()->files.empty());
  EXPECT_EQ(a.get()->privateDir, nullptr);
  // The handle keeps the item alive, so its pointer can still be searched for in the path's
  // directory list, where it must no longer occur.
  EXPECT_EQ(std::count(path.get()->dirItems.begin(), path.get()->dirItems.end(),
                       static_cast<PathDirItemInfo*>(a.get())),
            0);
}

TEST_F(Items, AnItemOutlivesItsTreeUntilTheLastHandleGoes) {
  host().addTree({"/a/f.k", "/a/@Q/Q.k", "/a/@Q/private/p.k", "/a/+p/g.k"});
  kpPath path = makePath();
  // Taken after the path exists, so the path's own blocks are part of the baseline and only what
  // the added tree allocates is measured.
  const int64_t before = blocksInUse();
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  kpDir q = kpFindDirFullName(path, "/a/@Q");
  kpDir qp = kpGetPrivateDir(q);
  kpRemoveDir(a);
  a = nullptr;
  q = nullptr;

  // Only the deepest handle is left: it still knows where it was.
  EXPECT_FALSE(kpIsDirHandleValid(qp));
  EXPECT_EQ(dirName(qp), "/a/@Q/private");
  EXPECT_EQ(kpGetDirType(qp), kpDirPrivate);
  EXPECT_STREQ(kpGetBaseDirName(qp), "private");
  // Name records go at removal, not with the last handle, so the name has to be readable from the
  // item without its record.
  EXPECT_EQ(recordOf(path, "private"), nullptr);
  EXPECT_EQ(recordOf(path, "Q"), nullptr);
  // The remaining handle still holds memory; dropping it must bring the count back exactly to the
  // baseline, including whatever was kept for the directories above.
  EXPECT_GT(blocksInUse(), before);

  qp = nullptr;
  EXPECT_EQ(blocksInUse(), before);
}

TEST_F(Items, ADisposedDirectoryHandleIsInvalidButReadable) {
  host().addTree({"/a/@Q/"});
  kpPath path = makePath();
  const int64_t before = blocksInUse();
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  kpDir q = kpFindDirFullName(path, "/a/@Q");
  kpRemoveDir(a);
  // Iterating over pointers avoids making extra handles, which would add references to the items
  // under test.
  for (const kpDir* dir : {&a, &q}) {
    EXPECT_FALSE(kpIsDirHandleValid(*dir));
    EXPECT_FALSE(dir->get()->linked());
  }
  EXPECT_EQ(dirName(a), "/a");
  EXPECT_EQ(dirName(q), "/a/@Q");
  kpDir copy = q;  // copies of a stale handle count as well
  q = nullptr;
  a = nullptr;
  EXPECT_GT(blocksInUse(), before);
  // The copy was made from a handle whose directory was already removed. It must hold a full
  // reference, or clearing q would have freed the item before this point.
  copy = nullptr;
  EXPECT_EQ(blocksInUse(), before);
}

}  // namespace

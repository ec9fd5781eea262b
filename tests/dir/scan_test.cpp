// Reading directory listings into items: classification with and without
// attribute words, what each kind of directory records, reading special
// directories at once, listings that fail, re-reads, conversions and names
// too long to hold.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dir/child_index.h"
#include "dir/dir_reader.h"
#include "dir/dir_scan.h"
#include "dir/items.h"
#include "dir/items_test_helpers.h"
#include "dir/name_info.h"
#include "host/host.h"
#include "host/limits.h"
#include "path/path_mgr.h"
#include "support/fake_host.h"
#include "support/invariants.h"

namespace {

using bxtest::blocksInUse;
using bxtest::Callback;
using bxtest::classDirEntries;
using bxtest::dirName;
using bxtest::FakeHost;
using bxtest::fileEntries;
using bxtest::kAttrClassDef;
using bxtest::kAttrDirectory;
using bxtest::kAttrFile;
using bxtest::kAttrNotClassDef;
using bxtest::packageDirEntries;
using bxtest::recordOf;
using bxtest::sameNameList;
using bxtest::subDirEntries;
using Names = std::vector<std::string>;

// Fixture for the listing tests. Each test fills the fake host's tree, makes a path, adds
// directories to it and then compares three things: the items recorded, the callbacks the host
// received and the events raised. The current directory is itself a directory of each path, so it
// counts wherever all listings are counted.
class Scan : public bxtest::FakeHostTest {
 protected:
  // The base class sets up the fake host first, because the current directory is registered
  // through it. That has to happen before a test creates a path.
  void SetUp() override {
    FakeHostTest::SetUp();
    cwd_ = host().addProcessCwd();
  }
  // Creates an empty path and registers the listener. Events and calls are cleared last, so the
  // reading of the current directory does not appear in the counts a test checks later. A second
  // call in the same test also wipes what was counted for the first path.
  kpPath makePath(const char* name = "p") {
    kpPath path = kpCreatePathWithPreFrozen(0, name, nullptr, kpCaseSensitive, false);
    EXPECT_NE(path.get(), nullptr);
    kpRegisterPathInterest(path, FakeHost::listener());
    host().clearEvents();
    host().resetCalls();
    return path;
  }
  // What a directory recorded: "file name confirmed state" per file.
  static Names describeFiles(const kpDir& dir) {
    Names out;
    char buffer[kFullNameBufferSize];
    for (PathFileItemInfo* f : dir.get()->files) {
      // The number is the item's class state. The attribute tests show 1 for a file whose word has
      // the class bit, 2 for one with the not-a-class bit, and 0 where nothing is known: a
      // confirmed f.k with the class bit reads "f.k sure 1".
      out.push_back(std::string(f->getName(buffer)) +
                    (f->hasFlag(kItemConfirmed) ? " sure " : " guess ") +
                    std::to_string(f->classdefState));
    }
    return out;
  }
  // Full name of the current directory, kept so that tests can put files in it or add it to a path
  // by name.
  std::string cwd_;
};

// The first character decides between package and class, so "+@x" is a package directory and "@+x"
// a class directory. A lone mark, or a marked name with a dot in it, is plain. The word "private"
// counts in any letter case but only as the whole name, so neither "privates" nor "xprivate"
// matches.
TEST_F(Scan, DirectoryNamesAreClassifiedByTheirShape) {
  kpPath path = makePath();
  const struct {
    const char* name;
    int32_t kind;
  } cases[] = {
      {"+p", EntryPackageDir},      {"+", EntryPlainDir},         {"+a.b", EntryPlainDir},
      {"+@x", EntryPackageDir},     {"@Q", EntryClassDir},        {"@", EntryPlainDir},
      {"@a.b", EntryPlainDir},      {"@+x", EntryClassDir},       {"private", EntryPrivateDir},
      {"PRIVATE", EntryPrivateDir}, {"Private", EntryPrivateDir}, {"pRiVaTe", EntryPrivateDir},
      {"privates", EntryPlainDir},  {"privat", EntryPlainDir},    {"xprivate", EntryPlainDir},
      {"p", EntryPlainDir},         {"sub", EntryPlainDir},       {"a+b", EntryPlainDir},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classifyDirName(path.get(), c.name), c.kind) << c.name;
  }
}

// With no attribute words the scan has only the shape of a name to go by. It asks the host about
// names shaped like special directories and files the rest as unconfirmed files, even sub, which
// really is a directory.
TEST_F(Scan, WithoutAttributesOnlySpecialNamesAreDirectoriesAndOnlyTheyAreProbed) {
  host().addTree({"/a/f.k", "/a/sub/s.k", "/a/@Q/", "/a/+p/", "/a/private/", "/a/@/", "/a/+/",
                  "/a/+a.b/", "/a/@x.y/", "/a/@F", "/a/+G", "/a/.hidden", "/a/..x/"});
  kpPath path = makePath();
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);

  // The files come in listing order. @F and +G were asked about and turned out not to be
  // directories, while "@", "+" and the dotted names were filed without asking.
  EXPECT_EQ(describeFiles(a), (Names{"f.k guess 0", "sub guess 0", "@ guess 0", "+ guess 0",
                                     "+a.b guess 0", "@x.y guess 0", "@F guess 0", "+G guess 0"}));
  EXPECT_EQ(classDirEntries(a), Names{"Q"});
  EXPECT_EQ(packageDirEntries(a), Names{"p"});
  ASSERT_NE(a.get()->privateDir, nullptr);
  EXPECT_TRUE(a.get()->privateDir->hasFlag(kItemConfirmed));
  EXPECT_TRUE(subDirEntries(a).empty());
  // An item is filed under the part of its name before the dot, so "+a.b" has the base name "+a".
  EXPECT_STREQ(a.get()->findFile("+a.b")->exactName(), "+a");
  EXPECT_EQ(sameNameList(path, "@F", NameCategoryTopFiles), Names{"/a/@F"});

  // This list is compared unsorted: each candidate is asked about once, in listing order.
  EXPECT_EQ(host().callArguments(Callback::IsDirectory),
            (Names{"/a/@Q", "/a/+p", "/a/private", "/a/@F", "/a/+G"}));
  // The order in which special directories are read is not part of the contract here, so the names
  // are sorted before comparing.
  Names read = host().callArguments(Callback::ReadDirectory);
  std::sort(read.begin(), read.end());
  EXPECT_EQ(read, (Names{"/a", "/a/+p", "/a/@Q", "/a/private"}));
  // Names beginning with a dot must not even leave a record in the path's name table.
  EXPECT_EQ(recordOf(path, ".hidden"), nullptr);
  EXPECT_EQ(recordOf(path, "..x"), nullptr);
}

// The directory keeps the spelling of the listing, so /b/PRIVATE is found under that name. In /d
// the name belongs to a file: one question to the host settles it, the name is filed as an
// ordinary file, and no read is attempted.
TEST_F(Scan, PrivateInAnyLetterCaseIsAPrivateDirectoryUnlessItIsAFile) {
  host().addTree({"/b/PRIVATE/x.k", "/c/Private/y.k", "/d/private"});
  kpPath path = makePath();
  kpDir b = kpAddDir(path, "/b", kpAddAtEnd);
  kpDir c = kpAddDir(path, "/c", kpAddAtEnd);
  kpDir d = kpAddDir(path, "/d", kpAddAtEnd);
  EXPECT_EQ(dirName(kpGetPrivateDir(b)), "/b/PRIVATE");
  EXPECT_EQ(fileEntries(kpGetPrivateDir(b)), Names{"x.k"});
  EXPECT_EQ(dirName(kpGetPrivateDir(c)), "/c/Private");
  EXPECT_EQ(kpGetDirType(kpGetPrivateDir(d)), kpDirNone);
  EXPECT_EQ(describeFiles(d), Names{"private guess 0"});
  EXPECT_EQ(host().calls(Callback::IsDirectory, "/d/private"), 1u);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/d/private"), 0u);
}

// A word with the file bit alone settles an entry without a call to the host. A directory bit
// settles ordinary names, but a name shaped like a class or package directory is still asked
// about, and the host's answer overrides the word.
TEST_F(Scan, AttributeWordsDecideWhereTheyCanAndSpecialNamesAreStillProbed) {
  host().setAttributesByDefault(true);
  host().addTree({"/a/f.k", "/a/g.k", "/a/h.k", "/a/both.k", "/a/sub/", "/a/@/", "/a/+a.b/",
                  "/a/@Q/", "/a/odd", "/a/@W/", "/a/@N", "/a/+S", "/a/either"});
  // These three are directories whose words say file. The word is believed: they are filed as
  // confirmed files, and @Z is neither asked about nor read in spite of its shape.
  host().addDirListedAsFile("/a/looks.k");
  host().addDirListedAsFile("/a/@Z");
  host().addDirListedAsFile("/a/notdir");
  host().setEntryAttribute("/a/f.k", kAttrFile | kAttrClassDef);
  host().setEntryAttribute("/a/g.k", kAttrFile | kAttrNotClassDef);
  // With both class bits set the class bit wins, giving state 1.
  host().setEntryAttribute("/a/both.k", kAttrFile | kAttrClassDef | kAttrNotClassDef);
  // An empty word says nothing, so odd stays an unconfirmed file. It is not asked about either,
  // since its name has no special shape.
  host().setEntryAttribute("/a/odd", 0);
  // The sentinel in place of a word leaves the kind open. The shape of @W then leads to a
  // question, and the directory is recorded as the class directory W.
  host().setEntryAttribute("/a/@W", KPathConstants::U16_OOPSENTINEL);
  // The words for @N and +S claim directories, but the host denies it when asked. Both fall back
  // to unconfirmed files with state 0, and the class bit of +S is dropped along with the rest of
  // its word.
  host().setEntryAttribute("/a/@N", kAttrDirectory);
  host().setEntryAttribute("/a/+S", kAttrDirectory | kAttrClassDef);
  host().setEntryAttribute("/a/notdir", kAttrFile | kAttrClassDef);
  host().setEntryAttribute("/a/either", kAttrFile | kAttrDirectory);  // the directory bit wins
  kpPath path = makePath();
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);

  EXPECT_EQ(describeFiles(a),
            (Names{"f.k sure 1", "g.k sure 2", "h.k sure 0", "both.k sure 1", "odd guess 0",
                   "@N guess 0", "+S guess 0", "looks.k sure 0", "@Z sure 0", "notdir sure 1"}));
  // "@" and "+a.b" have no special shape, so the directory bit makes them plain subdirectories,
  // with no question to the host.
  EXPECT_EQ(subDirEntries(a), (Names{"sub", "@", "+a.b", "either"}));
  for (PathSubDirItemInfo* sub : a.get()->subDirs) EXPECT_TRUE(sub->hasFlag(kItemConfirmed));
  EXPECT_EQ(classDirEntries(a), (Names{"Q", "W"}));
  EXPECT_EQ(host().callArguments(Callback::IsDirectory),
            (Names{"/a/@Q", "/a/@W", "/a/@N", "/a/+S"}));
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a/@Z"), 0u);
  // Plain subdirectories are recorded by name only; adding /a does not read them.
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a/sub"), 0u);
}

// Words are matched to names by position, so a skipped name must still use up its word. If .y did
// not, g.k would take the word of .y and show state 2 instead of 1; if .x did not, sub would be
// given a file's word.
TEST_F(Scan, NamesBeginningWithADotAreSkippedButKeepTheirAttributeWord) {
  host().setDotEntries(false);
  host().addTree({"/a/.x", "/a/sub/", "/a/f.k", "/a/.y/", "/a/g.k"});
  host().setAttributes("/a", true);
  host().setEntryAttribute("/a/.x", kAttrFile | kAttrClassDef);
  host().setEntryAttribute("/a/f.k", kAttrFile | kAttrNotClassDef);
  host().setEntryAttribute("/a/.y", kAttrFile | kAttrNotClassDef);
  host().setEntryAttribute("/a/g.k", kAttrFile | kAttrClassDef);
  // The test depends on where the dot names stand among the others, so the order of the listing is
  // checked before it is used.
  ASSERT_EQ(host().listing("/a"), (Names{".x", "sub", "f.k", ".y", "g.k"}));
  kpPath path = makePath();
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  EXPECT_EQ(describeFiles(a), (Names{"f.k sure 2", "g.k sure 1"}));
  EXPECT_EQ(subDirEntries(a), Names{"sub"});
  EXPECT_EQ(recordOf(path, ".x"), nullptr);
}

// The parameter says whether listings carry attribute words. What a special directory keeps must
// be the same either way, except for ordinary subdirectories, which look like files when there are
// no words.
class WhatEachDirectoryRecords : public Scan, public ::testing::WithParamInterface<bool> {};

// A package directory keeps files, class directories, packages and a private directory. A class
// directory keeps files and a private directory. A private directory keeps files alone. Each of
// the three gets every kind of child here, so that a kind kept by mistake shows up.
TEST_P(WhatEachDirectoryRecords, PackageClassAndPrivateDirectoriesKeepOnlyTheirKinds) {
  const bool attributes = GetParam();
  host().setAttributesByDefault(attributes);
  host().addTree({"/a/+p/f.k", "/a/+p/sub/", "/a/+p/@C/", "/a/+p/+q/", "/a/+p/private/pp.k",
                  "/a/@Q/Q.k", "/a/@Q/sub/", "/a/@Q/@R/", "/a/@Q/+r/", "/a/@Q/private/qp.k",
                  "/a/private/p.k", "/a/private/sub/", "/a/private/@S/", "/a/private/+s/",
                  "/a/private/private/", "/a/private/+file"});
  host().setEntryAttribute("/a/private/p.k", kAttrFile | kAttrClassDef);
  host().setEntryAttribute("/a/private/+file", kAttrFile | kAttrClassDef);
  kpPath path = makePath();
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  kpDir p = kpFindDirFullName(path, "/a/+p");
  kpDir q = kpFindDirFullName(path, "/a/@Q");
  kpDir priv = kpGetPrivateDir(a);
  ASSERT_EQ(kpGetDirType(p), kpDirPackage);
  ASSERT_EQ(kpGetDirType(q), kpDirClass);
  ASSERT_EQ(kpGetDirType(priv), kpDirPrivate);

  // Without attribute words an ordinary directory looks like a file.
  const std::string sub = attributes ? "" : "sub";
  // In each of the three directories sub is listed right after the first file, so that is where it
  // appears among the files when there are no words.
  auto withSub = [&](Names names) {
    if (!sub.empty()) names.insert(names.begin() + 1, sub);
    return names;
  };
  EXPECT_EQ(fileEntries(p), withSub({"f.k"}));
  // With words, sub is known to be a directory. It is then dropped altogether, because these kinds
  // of directory keep no plain subdirectories.
  EXPECT_TRUE(subDirEntries(p).empty());
  EXPECT_EQ(classDirEntries(p), Names{"C"});
  EXPECT_EQ(packageDirEntries(p), Names{"q"});
  EXPECT_EQ(kpGetDirType(kpGetPrivateDir(p)), kpDirPrivate);

  EXPECT_EQ(fileEntries(q), withSub({"Q.k"}));
  EXPECT_TRUE(subDirEntries(q).empty());
  EXPECT_TRUE(classDirEntries(q).empty());
  EXPECT_TRUE(packageDirEntries(q).empty());
  EXPECT_EQ(kpGetDirType(kpGetPrivateDir(q)), kpDirPrivate);

  Names privateFiles = withSub({"p.k"});
  privateFiles.push_back("+file");
  EXPECT_EQ(fileEntries(priv), privateFiles);
  // A file in a private directory has state 2 from its first listing, although the words of p.k
  // and +file carry the class bit.
  for (PathFileItemInfo* f : priv.get()->files) EXPECT_EQ(f->classdefState, 2u) << f->exactName();
  EXPECT_TRUE(subDirEntries(priv).empty());
  EXPECT_TRUE(classDirEntries(priv).empty());
  EXPECT_TRUE(packageDirEntries(priv).empty());
  // A private directory inside another is not recorded, and the list of reads below shows that it
  // is not read either.
  EXPECT_EQ(priv.get()->privateDir, nullptr);

  Names read = host().callArguments(Callback::ReadDirectory);
  std::sort(read.begin(), read.end());
  // The eight directories that are recorded are the eight that are read. Children of a kind their
  // parent does not keep, such as /a/@Q/@R, cost no listing.
  EXPECT_EQ(read, (Names{"/a", "/a/+p", "/a/+p/+q", "/a/+p/@C", "/a/+p/private", "/a/@Q",
                         "/a/@Q/private", "/a/private"}));
  Names added;
  for (const bxtest::EventRecord& e : host().eventsOf(kpEventDirAdded)) added.push_back(e.dirName);
  // One event for each directory read, with the directory that was asked for announced last.
  EXPECT_EQ(added.size(), 8u);
  EXPECT_EQ(added.back(), "/a");
  Names sortedAdded = added;
  std::sort(sortedAdded.begin(), sortedAdded.end());
  EXPECT_EQ(sortedAdded, read);
  // A directory is announced after everything inside it.
  auto at = [&](const char* name) { return std::find(added.begin(), added.end(), name); };
  EXPECT_LT(at("/a/+p/+q"), at("/a/+p"));
  EXPECT_LT(at("/a/@Q/private"), at("/a/@Q"));
}

INSTANTIATE_TEST_SUITE_P(Listings, WhatEachDirectoryRecords, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WithAttributes" : "WithoutAttributes");
                         });

// A listing that fails does not undo the directory: /a/@Q is still a class directory and /b still
// a path directory, both without files. The failure is silent, with neither an error nor a
// warning, and the rest of /a is unaffected.
TEST_F(Scan, AFailedListingIsAnEmptyDirectory) {
  host().addTree({"/a/f.k", "/a/@Q/Q.k", "/b/g.k"});
  host().setListingFails("/a/@Q", true);
  host().setListingFails("/b", true);
  kpPath path = makePath();
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  kpDir b = kpAddDir(path, "/b", kpAddAtEnd);
  kpDir q = kpFindDirFullName(path, "/a/@Q");
  EXPECT_EQ(kpGetDirType(q), kpDirClass);
  EXPECT_TRUE(fileEntries(q).empty());
  EXPECT_EQ(kpGetDirType(b), kpDirPath);
  EXPECT_TRUE(fileEntries(b).empty());
  EXPECT_EQ(fileEntries(a), Names{"f.k"});
  EXPECT_TRUE(host().errors().empty());
  EXPECT_TRUE(host().warnings().empty());
}

TEST_F(Scan, WithoutMemoryForAnEmptyListingTheErrorIsReportedAndTheListingIsEmpty) {
  host().addTree({"/a/f.k"});
  host().setListingFails("/a", true);
  kpPath path = makePath();
  DirReader reader;
  // Armed only after the path and the reader exist, so that the first allocation counted belongs
  // to opening the listing. It is switched off again right after the call, before the checks
  // allocate anything.
  hostFailAllocationAt(1);
  openListing(reader, path.get(), "/a");
  hostFailAllocationAt(0);
  EXPECT_EQ(host().errors(), Names{"Cannot allocate memory"});
  // The reader must stay usable after the error: asking for the first entry just finds none.
  EXPECT_FALSE(firstEntry(reader));
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a"), 1u);
}

// Filing a large path warms name-table slots ahead of the walk: the
// look-ahead reads the listing's bytes only, stops at its end or where a
// name runs past the buffer, and waits while the table is small.
TEST_F(Scan, TheLookAheadOfALargePathReadsOnlyTheListing) {
  struct Case {
    // Built with an explicit length because the bytes contain NULs. The first case is 10 bytes:
    // "a.k", ".b" and "C" with their NULs make 9, and the empty name that ends the listing is the
    // tenth.
    std::string bytes;  // the whole buffer
    int32_t names;      // names the look-ahead passes
  } cases[] = {{std::string("a.k\0.b\0C\0\0", 10), 3},
               {std::string("\0", 1), 0},
               {std::string("a.k\0bc", 6), 1},  // the last name has no NUL
               {std::string("abc", 3), 0}};
  kpPath path = makePath();
  // The small round has to come first. Both rounds share one path, and the large round grows its
  // name table.
  for (bool large : {false, true}) {
    if (large) {
      ASSERT_TRUE(path.get()->nameTable.reserve(kNameTableWarmMinCapacity));
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.names) + (large ? " large" : " small"));
      DirReader reader;
      reader.path = path.get();
      // The block is exactly as long as the bytes, so reading even one byte further would leave
      // the allocation.
      reader.names = static_cast<char*>(hostMalloc(c.bytes.size()));
      ASSERT_NE(reader.names, nullptr);
      memcpy(reader.names, c.bytes.data(), c.bytes.size());
      reader.namesBytes = c.bytes.size();
      reader.cursor = reader.names;
      reader.ahead = reader.names;
      // Makes two more calls than there are names, so the look-ahead reaches its end and is then
      // called again without counting further. For three names the walk's index runs from 0 to 4.
      for (int32_t step = 0; step <= c.names + 1; ++step) {
        reader.index = step;
        warmAhead(reader);
      }
      if (large) {
        // A null position marks the look-ahead as finished. For "a.k" followed by "bc" without a
        // NUL it stops with one name passed.
        EXPECT_EQ(reader.ahead, nullptr);
        EXPECT_EQ(reader.aheadIndex, c.names);
      } else {
        // With a small table nothing moves, so the look-ahead can still start from the first name
        // once the table has grown.
        EXPECT_EQ(reader.ahead, reader.names);
        EXPECT_EQ(reader.aheadIndex, 0);
      }
    }
  }
}

// Both spellings count as private, but a directory has room for one private directory. The one not
// kept must go completely: its entry in the name index, its files and its memory.
TEST_F(Scan, OneListingWithTwoPrivateDirectoriesLeavesNoOrphan) {
  host().addTree({"/a/private/p.k", "/a/PRIVATE/q.k"});
  kpPath path = makePath();
  const int64_t before = blocksInUse();
  {
    kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
    kpDir kept = kpGetPrivateDir(a);
    ASSERT_EQ(kpGetDirType(kept), kpDirPrivate);
    // Whichever is kept, the name index holds exactly that one.
    EXPECT_EQ(sameNameList(path, "private", NameCategoryPrivateDirs), Names{dirName(kept)});
    Names privateFiles = sameNameList(path, "p", NameCategoryPrivateFiles);
    Names otherFiles = sameNameList(path, "q", NameCategoryPrivateFiles);
    // p.k and q.k lie in different directories, so exactly one of them may be filed as a private
    // file.
    EXPECT_EQ(privateFiles.size() + otherFiles.size(), 1u);
    kpRemoveDir(a);
  }
  EXPECT_EQ(blocksInUse(), before);
}

// Counts the blocks the host hands out as listings against the blocks in use, once with listings
// from the host's own allocator and once with plain malloc.
TEST_F(Scan, EveryListingIsFreedExactlyOnce) {
  host().setAttributesByDefault(true);
  host().addTree({"/a/f.k", "/a/@Q/private/p.k", "/a/+p/+q/g.k", "/b/h.k"});
  for (bool plainMalloc : {false, true}) {
    SCOPED_TRACE(plainMalloc ? "plain malloc" : "host allocator");
    host().setPlainMallocListings(plainMalloc);
    { kpPath warm = makePath("warm-up"); }
    const int64_t before = blocksInUse();
    const size_t handedOutBefore = host().listingBlocksHandedOut();
    {
      kpPath path = makePath();
      // Both directories are read here, along with the special directories below them. Replacing
      // the path with /b then drops /a and its children, and /b is not read a second time, or the
      // count below would be higher.
      kpAddDirsString(path, "/a:/b", kpAddAtEnd);
      kpReplacePath(path, "/b");
    }
    const int64_t handedOut =
        static_cast<int64_t>(host().listingBlocksHandedOut() - handedOutBefore);
    // The seven are the current directory, /a, /a/@Q, /a/@Q/private, /a/+p, /a/+p/+q and /b. At
    // two blocks each that makes 14.
    EXPECT_EQ(handedOut, 2 * 7);  // names and words of seven listings, cwd included
    // Host-allocated listings balance out; malloc'ed ones are only seen freed.
    EXPECT_EQ(blocksInUse(), plainMalloc ? before - handedOut : before);
  }
}

// Hiding works by directory name as well: a path directory with the name of the hidden current
// directory is accepted as valid but stays empty, and the host is not asked for its listing. Other
// directories are read as usual.
TEST_F(Scan, AHiddenCurrentDirectoryListsAsEmptyWithoutAskingTheHost) {
  host().addTree({cwd_ + "/here.k", "/a/f.k"});
  kpPath path = makePath();
  ASSERT_EQ(fileEntries(kpGetCWD(path)), Names{"here.k"});
  kpHideCWD(path, true);
  EXPECT_TRUE(fileEntries(kpGetCWD(path)).empty());
  host().resetCalls();

  kpDir again = kpAddDir(path, cwd_.c_str(), kpAddAtEnd);
  ASSERT_EQ(kpGetDirType(again), kpDirPath);
  EXPECT_TRUE(fileEntries(again).empty());
  EXPECT_EQ(host().calls(Callback::ReadDirectory, cwd_), 0u);
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  EXPECT_EQ(fileEntries(a), Names{"f.k"});
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a"), 1u);
}

// The same rule for "/", whose whole name is a single separator. It is set as the current
// directory of the second path, while the first path keeps its own.
TEST_F(Scan, AHiddenRootCurrentDirectoryListsAsEmptyToo) {
  host().addTree({"/top.k"});
  kpPath owner = makePath("owner");
  kpPath path = makePath("second");
  ASSERT_EQ(kpSetCWDName(path, "/"), nullptr);
  ASSERT_EQ(dirName(kpGetCWD(path)), "/");
  kpHideCWD(path, true);
  // Reset after the directory has been set and hidden, so that only reads caused by adding it
  // again are counted.
  host().resetCalls();
  kpDir root = kpAddDir(path, "/", kpAddAtEnd);
  ASSERT_EQ(kpGetDirType(root), kpDirPath);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/"), 0u);
  EXPECT_TRUE(fileEntries(root).empty());
}

// A re-read matches the new listing against the items already held. Names still listed keep their
// items and handles, names no longer listed are removed, and new ones are added, with new special
// directories read at once.
TEST_F(Scan, AReReadKeepsWhatIsStillThereAndDropsTheRest) {
  host().setAttributesByDefault(true);
  host().addTree({"/a/f.k", "/a/g.k", "/a/@Q/", "/a/@Gone/", "/a/sub/", "/a/old/"});
  host().setEntryAttribute("/a/f.k", kAttrFile | kAttrClassDef);
  kpPath path = makePath();
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  PathFileItemInfo* f = a.get()->findFile("f.k");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->classdefState, 1u);
  kpDir q = kpFindDirFullName(path, "/a/@Q");
  kpDir gone = kpFindDirFullName(path, "/a/@Gone");

  host().remove("/a/g.k");
  host().remove("/a/@Gone");
  host().remove("/a/old");
  host().addTree({"/a/new.k", "/a/@New/"});
  host().setEntryAttribute("/a/new.k", kAttrFile | kAttrClassDef);
  host().setEntryAttribute("/a/f.k", kAttrFile | kAttrNotClassDef);
  // Cleared after the tree has changed, so the events and calls checked below come from the
  // re-read alone.
  host().clearEvents();
  host().resetCalls();

  kpRefreshDirectory(a, kpRefreshForce);
  // The same item and not an equal one: pointers held to a file that is still listed must survive.
  EXPECT_EQ(a.get()->findFile("f.k"), f);
  // A file found again goes back to state 0 and does not take up its new word, which has the
  // not-a-class bit. A file new to the directory, such as new.k, does take its word.
  EXPECT_EQ(f->classdefState, 0u);
  EXPECT_TRUE(f->hasFlag(kItemConfirmed));
  EXPECT_EQ(describeFiles(a), (Names{"f.k sure 0", "new.k sure 1"}));
  EXPECT_EQ(classDirEntries(a), (Names{"Q", "New"}));
  EXPECT_TRUE(kpIsSameDir(kpFindDirFullName(path, "/a/@Q"), q));
  EXPECT_TRUE(kpIsDirHandleValid(q));
  EXPECT_FALSE(kpIsDirHandleValid(gone));
  EXPECT_EQ(subDirEntries(a), Names{"sub"});
  // A name record disappears with the last entry that uses it.
  EXPECT_EQ(recordOf(path, "g"), nullptr);
  EXPECT_EQ(recordOf(path, "old"), nullptr);
  Names removed;
  for (const bxtest::EventRecord& e : host().eventsOf(kpEventDirRemoved)) {
    removed.push_back(e.dirName);
  }
  // Losing the plain subdirectory old raises no such event; only the class directory does.
  EXPECT_EQ(removed, Names{"/a/@Gone"});
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a"), 1u);
  // A special directory that is still listed is kept as it is. Re-reading its parent does not
  // re-read it.
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a/@Q"), 0u);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a/@New"), 1u);
}

// A re-read finds each known entry through an index of the directory's
// children: the children it examines grow with the listing, not with the
// listing times the directory, and it keeps exactly the items still listed.
TEST_F(Scan, AReReadOfALargeDirectoryExaminesAFewChildrenPerEntry) {
  host().setAttributesByDefault(true);
  kpPath path = makePath();
  // The second size is eight times the first, under the same bound per entry. Work that grew with
  // the square of the size would break the bound at 3200.
  for (int size : {400, 3200}) {
    SCOPED_TRACE(size);
    const std::string dir = "/big" + std::to_string(size);
    std::vector<std::string> tree;
    for (int i = 0; i < size; ++i) tree.push_back(dir + "/f" + std::to_string(i) + ".k");
    for (int i = 0; i < size / 8; ++i) {
      tree.push_back(dir + "/s" + std::to_string(i) + "/");
      tree.push_back(dir + "/@C" + std::to_string(i) + "/");
      tree.push_back(dir + "/+p" + std::to_string(i) + "/");
    }
    host().addTree(tree);
    kpDir d = kpAddDir(path, dir.c_str(), kpAddAtEnd);
    PathFileItemInfo* kept = d.get()->findFile("f1.k");
    ASSERT_NE(kept, nullptr);
    // Every third file and every third special directory goes; as many new
    // files come.
    for (int i = 0; i < size; i += 3) host().remove(dir + "/f" + std::to_string(i) + ".k");
    for (int i = 0; i < size / 8; i += 3) {
      host().remove(dir + "/s" + std::to_string(i));
      host().remove(dir + "/@C" + std::to_string(i));
      host().remove(dir + "/+p" + std::to_string(i));
    }
    for (int i = 0; i < size; i += 3) host().addFile(dir + "/n" + std::to_string(i) + ".k");

    // Both counters are running totals, so only the differences across the re-read mean anything.
    const uint64_t before = ChildIndex::examinedCount();
    const uint64_t slotsBefore = PathDirItemInfo::newItemSlotsSearched();
    kpRefreshDirectory(d, kpRefreshForce);
    const uint64_t examined = ChildIndex::examinedCount() - before;
    // The entries that leave were filed long ago: none of them is looked
    // for among the entries the re-read has just filed.
    EXPECT_EQ(PathDirItemInfo::newItemSlotsSearched(), slotsBefore);
    const size_t entries = host().listing(dir).size();
    // Each kept child is examined at least once (found), and a few times
    // at most.
    const size_t keptChildren = static_cast<size_t>(size) - static_cast<size_t>((size + 2) / 3);
    EXPECT_GE(examined, keptChildren);
    EXPECT_LE(examined, 2 * entries);

    EXPECT_EQ(d.get()->findFile("f1.k"), kept);
    EXPECT_EQ(d.get()->findFile("f0.k"), nullptr);
    EXPECT_NE(d.get()->findFile("n0.k"), nullptr);
    const size_t removed = static_cast<size_t>((size + 2) / 3);
    // As many files come as go, so the total is unchanged although a third of the names differ.
    EXPECT_EQ(fileEntries(d).size(), static_cast<size_t>(size) - removed + removed);
    // For 400 files there are 50 special directories of each kind. Numbers 0, 3 and so on up to 48
    // go, which is 17, and 33 remain.
    const size_t specials = static_cast<size_t>(size / 8) - static_cast<size_t>((size / 8 + 2) / 3);
    EXPECT_EQ(subDirEntries(d).size(), specials);
    EXPECT_EQ(classDirEntries(d).size(), specials);
    EXPECT_EQ(packageDirEntries(d).size(), specials);
    EXPECT_EQ(d.get()->findClassDir("C0"), nullptr);
    EXPECT_NE(d.get()->findClassDir("C1"), nullptr);
  }
}

// Re-reads of directories whose first listing came sorted find known files
// where the last one found leads, and names the path does not know at all
// without the index; every other case takes the index. Each way keeps the
// items of the names still listed, and leaves the files in the order of
// the new listing, as a fresh read of it would.
struct ReReadCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only characters
  // gtest allows there.
  const char* label;
  Names first;      // the first listing, in this order
  Names elsewhere;  // files of another path directory
  Names next;       // the listing of the re-read, in this order
};

// Runs one re-read per table row, each on a fresh path.
class SortedReRead : public Scan, public ::testing::WithParamInterface<ReReadCase> {};

TEST_P(SortedReRead, KeepsListedItemsAndFilesThemInListingOrder) {
  const ReReadCase& c = GetParam();
  host().setAttributesByDefault(true);
  host().addDir("/d");
  for (const std::string& name : c.first) host().addFile("/d/" + name);
  host().addDir("/o");
  for (const std::string& name : c.elsewhere) host().addFile("/o/" + name);
  kpPath path = makePath();
  // Read before /d, so that the path already has records for these names when the re-read of /d
  // meets them.
  kpAddDir(path, "/o", kpAddAtEnd);
  kpDir d = kpAddDir(path, "/d", kpAddAtEnd);
  // Remembers each file's item by name, to tell a kept item from one that was dropped and made
  // again.
  std::map<std::string, PathFileItemInfo*> before;
  for (const std::string& name : c.first) before[name] = d.get()->findFile(name.c_str());

  // Everything is removed and added again, even names that stay, because the host lists files in
  // the order they were added. This is what gives the re-read exactly the order of the row.
  for (const std::string& name : c.first) host().remove("/d/" + name);
  for (const std::string& name : c.next) host().addFile("/d/" + name);
  kpRefreshDirectory(d, kpRefreshForce);

  EXPECT_EQ(fileEntries(d), c.next);
  for (const std::string& name : c.next) {
    if (before.count(name) != 0) {
      EXPECT_EQ(d.get()->findFile(name.c_str()), before[name]) << name;
    }
  }
  // An empty answer means that the check of the path's structures found nothing broken.
  EXPECT_EQ(bxtest::checkPath(path), "");
}

// The rows vary what a search can start from. In OneBaseNameWithOtherExtensions all five names
// share the base name a, so the extension has to tell them apart, including "a" from "a.". In
// NewNamesKnownElsewhere, a9 and n have records through /o but no file in /d, so a known name must
// not be mistaken for a known entry.
const ReReadCase kReReadCases[] = {
    {"OneNameChangedAtTheFront",
     {"a0.k", "a1.k", "a2.k", "a3.k", "a4.k", "a5.k", "a6.k", "a7.k", "a8.k"},
     {},
     {"b.k", "a1.k", "a2.k", "a3.k", "a4.k", "a5.k", "a6.k", "a7.k", "a8.k"}},
    {"EveryOtherNameGoes",
     {"a0.k", "a1.k", "a2.k", "a3.k", "a4.k", "a5.k", "a6.k", "a7.k", "a8.k"},
     {},
     {"a1.k", "a3.k", "a5.k", "a7.k"}},
    {"NewNamesKnownElsewhere",
     {"a0.k", "a1.k", "a2.k", "a3.k", "a4.k", "a5.k", "a6.k", "a7.k", "a8.k"},
     {"a9.k", "n.k", "a0.p"},
     {"a0.k", "a0.p", "a1.k", "a2.k", "a3.k", "a4.k", "a5.k", "a6.k", "a7.k", "a8.k", "a9.k",
      "n.k"}},
    {"OneBaseNameWithOtherExtensions", {"a.k", "a.p"}, {}, {"a", "a.", "a.k", "a.p", "a.q"}},
    {"ListingReversed",
     {"a0.k", "a1.k", "a2.k", "a3.k", "a4.k", "a5.k", "a6.k", "a7.k", "a8.k"},
     {},
     {"a8.k", "a7.k", "a6.k", "a5.k", "a4.k", "a3.k", "a2.k", "a1.k", "a0.k"}},
    {"FirstListingUnsorted", {"b.k", "a.k", "c.k"}, {}, {"a.k", "c.k", "d.k"}},
};

INSTANTIATE_TEST_SUITE_P(Listings, SortedReRead, ::testing::ValuesIn(kReReadCases),
                         [](const ::testing::TestParamInfo<ReReadCase>& info) {
                           return std::string(info.param.label);
                         });

// Files of a large directory named by a prefix and a number, in byte order.
Names numberedFiles(const char* prefix, int from, int to) {
  Names names;
  for (int i = from; i < to; ++i) {
    char text[32];
    // Padding to three digits keeps byte order and number order the same: f099.k comes before
    // f100.k. That holds up to 999, since f1000.k would sort before f999.k.
    snprintf(text, sizeof text, "%s%03d.k", prefix, i);
    names.push_back(text);
  }
  return names;
}

// Successive re-reads of a directory large enough to keep its seen marks
// beside the vector: whole stretches go, names come back, new names sort
// between old ones, and names that many other directories carry come and go. After each re-read
// the files are those of the new listing, in its order (as a fresh read of
// it gives them), each kept file is the same item, and the structures hold.
TEST_F(Scan, SuccessiveReReadsOfALargeDirectoryKeepItsItemsAsAModelDoes) {
  struct Round {
    const char* label;
    Names listing;
  };
  const Names base = numberedFiles("f", 0, 300);
  // Drops the names at positions from, from + step and so on below to, counting positions in the
  // list given and not the numbers in the names. On base, a step of 7 over 0 to 300 drops f000.k,
  // f007.k and so on to f294.k, 43 files.
  auto without = [](Names names, int from, int to, int step) {
    Names kept;
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
      if (i < from || i >= to || (i - from) % step != 0) kept.push_back(names[i]);
    }
    return kept;
  };
  // Merges and sorts, so each round's listing is in byte order. Duplicates are not removed, so the
  // two lists must have no name in common.
  auto with = [](Names names, const Names& more) {
    names.insert(names.end(), more.begin(), more.end());
    std::sort(names.begin(), names.end());
    return names;
  };
  const Names shared = numberedFiles("s", 0, 10);
  // A dot sorts before a letter, so f100a.k falls between f100.k and f101.k.
  const Names between = {"f100a.k", "f150a.k", "f200a.k"};
  // Each round starts from what the previous one left, so the order of the rows matters: the long
  // stretch can only come back after it has gone. In the last row positions 299 and 0 are f299.k
  // and f000.k, with the ten shared names still behind them.
  const Round rounds[] = {
      {"unchanged", with(base, Names(shared.begin(), shared.begin() + 5))},
      {"a long stretch goes", without(with(base, shared), 20, 120, 1)},
      {"every seventh goes", without(without(with(base, shared), 20, 120, 1), 0, 300, 7)},
      {"new names between old ones", with(without(base, 0, 300, 7), between)},
      {"the new names are found at the end", with(without(base, 0, 300, 9), between)},
      {"the stretch comes back", with(base, between)},
      {"names shared with many directories come", with(with(base, between), shared)},
      {"the first and last names go", without(without(with(base, shared), 299, 300, 1), 0, 1, 1)},
  };

  host().setAttributesByDefault(true);
  kpPath path = makePath();
  // More directories carry each shared name than a re-read walks.
  for (int i = 0; i < 20; ++i) {
    const std::string other = "/o" + std::to_string(i);
    host().addDir(other);
    for (const std::string& name : shared) host().addFile(other + "/" + name);
    kpAddDir(path, other.c_str(), kpAddAtEnd);
  }
  host().addDir("/d");
  Names model = with(base, Names(shared.begin(), shared.begin() + 5));
  for (const std::string& name : model) host().addFile("/d/" + name);
  kpDir d = kpAddDir(path, "/d", kpAddAtEnd);
  ASSERT_EQ(fileEntries(d), model);

  for (const Round& round : rounds) {
    SCOPED_TRACE(round.label);
    std::map<std::string, PathFileItemInfo*> items;
    // Taken afresh in every round. A file that went in one round and came back in a later one is a
    // new item, so older pointers say nothing about it.
    for (const std::string& name : model) items[name] = d.get()->findFile(name.c_str());
    for (const std::string& name : model) host().remove("/d/" + name);
    for (const std::string& name : round.listing) host().addFile("/d/" + name);
    model = round.listing;

    kpRefreshDirectory(d, kpRefreshForce);
    EXPECT_EQ(fileEntries(d), model);
    for (const std::string& name : model) {
      if (items.count(name) != 0) {
        EXPECT_EQ(d.get()->findFile(name.c_str()), items[name]) << name;
      }
    }
    EXPECT_EQ(bxtest::checkPath(path), "");
  }
}

// A listener that re-reads the directory again while a re-read of it is
// half done: files the outer listing shows after that point are kept or
// added as if the inner re-read had not happened, files the inner one
// dropped come back new, and files both listings show keep their items.
TEST_F(Scan, AReReadInsideAReReadOfALargeDirectoryKeepsWhatEitherSaw) {
  host().setAttributesByDefault(true);
  // Byte order puts "@" between digits and small letters, so @C falls between the two halves in a
  // sorted listing as well.
  const Names low = numberedFiles("0", 0, 100);   // listed before the class directory
  const Names high = numberedFiles("a", 0, 100);  // listed after it
  const Names gone = numberedFiles("z", 0, 10);
  host().addDir("/d");
  for (const Names* part : {&low, &high, &gone}) {
    for (const std::string& name : *part) host().addFile("/d/" + name);
  }
  kpPath path = makePath();
  kpDir d = kpAddDir(path, "/d", kpAddAtEnd);
  std::map<std::string, PathFileItemInfo*> items;
  for (const std::string& name : fileEntries(d)) items[name] = d.get()->findFile(name.c_str());

  // The outer listing: the z files go, a class directory comes between the
  // two halves.
  for (const Names* part : {&low, &high, &gone}) {
    for (const std::string& name : *part) host().remove("/d/" + name);
  }
  for (const std::string& name : low) host().addFile("/d/" + name);
  host().addDir("/d/@C");
  for (const std::string& name : high) host().addFile("/d/" + name);
  bool nested = false;
  // Adding @C raises this event while the outer re-read is at that entry: the low files have been
  // seen, the high ones have not. The flag keeps an event raised by the inner re-read from
  // starting another.
  host().onEvent(kpEventDirAdded, [&](const bxtest::EventRecord&, const kpDir&) {
    if (nested) return;
    nested = true;
    // One file from each side of the point reached. The outer re-read has already passed 0050.k,
    // so that file stays gone. It has yet to meet a050.k in the listing it holds, so it files that
    // one again.
    host().remove("/d/0050.k");
    host().remove("/d/a050.k");
    kpRefreshDirectory(d, kpRefreshForce);
  });
  kpRefreshDirectory(d, kpRefreshForce);
  ASSERT_TRUE(nested);

  Names expected;
  for (const Names* part : {&low, &high}) {
    for (const std::string& name : *part) {
      if (name != "0050.k" && name != "a050.k") expected.push_back(name);
    }
  }
  // It comes last because the inner re-read has left the other high files in place, and the outer
  // one appends it as new.
  expected.push_back("a050.k");  // the outer listing still shows it
  EXPECT_EQ(fileEntries(d), expected);
  for (const std::string& name : expected) {
    if (name != "a050.k") {
      EXPECT_EQ(d.get()->findFile(name.c_str()), items[name]) << name;
    }
  }
  // Both re-reads met @C, yet it is recorded once.
  EXPECT_EQ(classDirEntries(d), Names{"C"});
  EXPECT_EQ(bxtest::checkPath(path), "");
}

// A search run by a listener while a re-read of a large directory is half
// done finds that an entry the re-read already saw is a directory, and
// replaces it: files after it move up in the vector. The re-read still
// drops exactly the files its listing left out.
TEST_F(Scan, AFileReplacedBySearchDuringAReReadOfALargeDirectoryStillGoesByTheListing) {
  const Names low = numberedFiles("0", 0, 100);   // listed before the class directory
  const Names high = numberedFiles("a", 0, 100);  // listed after it
  host().addDir("/d");
  for (const std::string& name : low) {
    if (name == "0010.k") {
      // A directory whose entry looks like a file, so it is filed as one until something asks the
      // host about it.
      host().addDirListedAsFile("/d/" + name);
    } else {
      host().addFile("/d/" + name);
    }
  }
  for (const std::string& name : high) host().addFile("/d/" + name);
  kpPath path = makePath();
  kpDir d = kpAddDir(path, "/d", kpAddAtEnd);
  ASSERT_NE(d.get()->findFile("0010.k"), nullptr);

  // The outer listing leaves out 0020.k, which the replacement moves into
  // the slot of a file the re-read has seen.
  host().remove("/d/0020.k");
  // The high files are taken out and added again so that @C is listed before them.
  for (const std::string& name : high) host().remove("/d/" + name);
  host().addDir("/d/@C");
  for (const std::string& name : high) host().addFile("/d/" + name);
  bool searched = false;
  host().onEvent(kpEventDirAdded, [&](const bxtest::EventRecord&, const kpDir&) {
    if (searched) return;
    searched = true;
    const char* extensions[] = {"k", nullptr};
    kpDir found;
    char full[kFullNameBufferSize];
    // Run for its effect on /d; the result is not used. Looking for 0010 with the extension k
    // meets the entry that is really a directory.
    kpFindFirstFileInAll(path, "0010", extensions, kpNoReadCheck, &found, full);
  });
  kpRefreshDirectory(d, kpRefreshForce);
  ASSERT_TRUE(searched);

  Names expected;
  for (const std::string& name : low) {
    if (name != "0010.k" && name != "0020.k") expected.push_back(name);
  }
  expected.insert(expected.end(), high.begin(), high.end());
  EXPECT_EQ(fileEntries(d), expected);
  EXPECT_EQ(subDirEntries(d), Names{"0010"});  // of the base name
  EXPECT_EQ(bxtest::checkPath(path), "");
}

// Whether an entry is confirmed is settled when it is first filed. The second listing has words,
// but f.k and p.k, filed without them, stay unconfirmed, while the new g.k and r.k are confirmed.
TEST_F(Scan, AReReadKeepsEachEntrysConfirmationAndNewPrivateFilesAreNoClasses) {
  host().addTree({"/a/f.k", "/a/private/p.k"});
  kpPath path = makePath();
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  kpDir priv = kpGetPrivateDir(a);
  ASSERT_EQ(describeFiles(a), Names{"f.k guess 0"});

  host().setAttributesByDefault(true);
  host().addTree({"/a/g.k", "/a/private/r.k"});
  host().setEntryAttribute("/a/private/r.k", kAttrFile | kAttrClassDef);
  kpRefreshDirectory(a, kpRefreshForce);
  // Re-read on its own, because re-reading /a leaves a private directory that is still listed
  // untouched.
  kpRefreshDirectory(priv, kpRefreshForce);
  EXPECT_EQ(describeFiles(a), (Names{"f.k guess 0", "g.k sure 0"}));
  // A file found again starts over as unknown, also in a private directory.
  EXPECT_EQ(describeFiles(priv), (Names{"p.k guess 0", "r.k sure 2"}));
}

// The conversion moves an entry from the directory's files to its subdirectories and from one name
// list to the other. A subdirectory has only a base name, so x.d becomes x.
TEST_F(Scan, AFileEntryFoundToBeADirectoryBecomesASubdirectoryOfItsBaseName) {
  host().addTree({"/a/sub/", "/a/x.d/", "/a/keep.k"});
  kpPath path = makePath();
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  PathNameInfo* subRecord = recordOf(path, "sub");
  PathNameInfo* xRecord = recordOf(path, "x");  // the file x.d is filed as x
  ASSERT_NE(subRecord, nullptr);
  ASSERT_NE(xRecord, nullptr);

  convertFileToSubDir(a.get()->findFile("sub"));
  convertFileToSubDir(a.get()->findFile("x.d"));
  EXPECT_EQ(fileEntries(a), Names{"keep.k"});
  EXPECT_EQ(subDirEntries(a), (Names{"sub", "x"}));
  for (PathSubDirItemInfo* sub : a.get()->subDirs) EXPECT_TRUE(sub->hasFlag(kItemConfirmed));
  // A record goes when its last entry does, so the name must not be without an entry in the course
  // of the swap: the record has to be the same one as before.
  EXPECT_EQ(recordOf(path, "sub"), subRecord);
  EXPECT_EQ(sameNameList(path, "sub", NameCategoryTopSubdirs), Names{"/a/sub"});
  EXPECT_TRUE(sameNameList(path, "sub", NameCategoryTopFiles).empty());
  EXPECT_EQ(sameNameList(path, "x", NameCategoryTopSubdirs), Names{"/a/x"});
  EXPECT_EQ(recordOf(path, "x"), xRecord);
  // The conversion must leave nothing waiting in the list of new items.
  EXPECT_TRUE(static_cast<PathDirItemInfo*>(a.get())->newItems.empty());
}

// ---- Names too long to hold.

TEST_F(Scan, NamesAreFiledOnlyWhenTheirFullNamesFit) {
  const std::string base = bxtest::longDirName(1010);
  // 1010 characters, then 3 and 3 for +p and +q and 4 and 4 for +rr and +ss, separators included,
  // make 1024.
  const std::string ss = base + "/+p/+q/+rr/+ss";
  ASSERT_EQ(ss.size(), 1024u);
  const std::string fits = std::string(200, 'h') + "." + std::string(54, 'e');  // 1280 in ss
  const std::string over = std::string(200, 'i') + "." + std::string(55, 'e');  // 1281 in ss
  // The extension does not count towards the 256, so this name is filed although it is 258
  // characters long in all.
  const std::string base256 = std::string(256, 'b') + ".k";
  const std::string base257 = std::string(257, 'c') + ".k";
  const std::string bare257(257, 'd');
  host().addTree({base + "/+p/@R/private/f.k", ss + "/g.k", ss + "/+t/", ss + "/private/",
                  ss + "/" + fits, ss + "/" + over, base + "/@Q/private/", base + "/private/",
                  "/s/" + base256, "/s/" + base257, "/s/" + bare257});
  kpPath path = makePath();
  ASSERT_EQ(kpGetDirType(kpAddDir(path, base.c_str(), kpAddAtEnd)), kpDirPath);
  kpDir s = kpAddDir(path, "/s", kpAddAtEnd);

  kpDir rPrivate = kpFindDirFullName(path, (base + "/+p/@R/private").c_str());
  ASSERT_EQ(kpGetDirType(rPrivate), kpDirPrivate);
  // Exactly at the limit: 1010 plus 3 for +p, 3 for @R and 8 for private.
  EXPECT_EQ(kpGetDirNameLen(rPrivate), 1024);
  EXPECT_EQ(fileEntries(rPrivate), Names{"f.k"});

  kpDir ssDir = kpFindDirFullName(path, ss.c_str());
  ASSERT_EQ(kpGetDirType(ssDir), kpDirPackage);
  EXPECT_EQ(fileEntries(ssDir), (Names{"g.k", fits}));
  EXPECT_EQ(bxtest::itemName(ssDir.get()->files[1]).size(), 1280u);
  // One more level, /+t, would make 1027 characters and /private 1032, so neither is recorded.
  EXPECT_TRUE(packageDirEntries(ssDir).empty());
  EXPECT_EQ(ssDir.get()->privateDir, nullptr);
  EXPECT_EQ(recordOf(path, "t"), nullptr);
  EXPECT_EQ(recordOf(path, over.substr(0, 200).c_str()), nullptr);
  EXPECT_EQ(kpGetDirType(kpGetPrivateDir(kpFindDirFullName(path, (base + "/@Q").c_str()))),
            kpDirPrivate);
  EXPECT_EQ(kpGetDirType(kpGetPrivateDir(kpFindDirFullName(path, base.c_str()))), kpDirPrivate);

  EXPECT_EQ(fileEntries(s), Names{base256});
  EXPECT_EQ(recordOf(path, std::string(257, 'c').c_str()), nullptr);
  EXPECT_EQ(recordOf(path, bare257.c_str()), nullptr);

  // The limit also holds for what is passed to the host: no name longer than 1024 characters
  // reaches either callback.
  for (Callback callback : {Callback::ReadDirectory, Callback::IsDirectory}) {
    for (const std::string& name : host().callArguments(callback)) {
      EXPECT_LE(name.size(), 1024u) << bxtest::callbackName(callback);
    }
  }
  EXPECT_EQ(host().calls(Callback::ReadDirectory, ss + "/+t"), 0u);

  // Asking for such a directory by name does give a warning. Earlier messages are cleared so that
  // it is the only one compared.
  host().clearMessages();
  EXPECT_EQ(kpGetDirType(kpFindDirFullName(path, (ss + "/+t").c_str())), kpDirNone);
  EXPECT_EQ(host().warnings(), Names{"Directory name too long: " + ss + "/+t"});
}

// With 1020 characters, /@Q and /+p reach 1023 and fit. The directory's own private would need
// 1028, the one in @Q 1031 and /+p/+q 1026, so these are left out while their parents are kept.
TEST_F(Scan, APathDirectoryNearTheLimitKeepsOnlyTheSpecialDirectoriesThatFit) {
  const std::string base = bxtest::longDirName(1020);
  host().addTree({base + "/@Q/Q.k", base + "/@Q/private/", base + "/+p/+q/", base + "/private/",
                  base + "/sub/", base + "/f.k"});
  kpPath path = makePath();
  kpDir dir = kpAddDir(path, base.c_str(), kpAddAtEnd);
  ASSERT_EQ(kpGetDirType(dir), kpDirPath);
  EXPECT_EQ(classDirEntries(dir), Names{"Q"});
  EXPECT_EQ(packageDirEntries(dir), Names{"p"});
  EXPECT_EQ(kpGetDirType(kpGetPrivateDir(dir)), kpDirNone);
  EXPECT_EQ(fileEntries(dir), (Names{"sub", "f.k"}));
  kpDir q = kpFindDirFullName(path, (base + "/@Q").c_str());
  EXPECT_EQ(fileEntries(q), Names{"Q.k"});
  EXPECT_EQ(kpGetDirType(kpGetPrivateDir(q)), kpDirNone);
  EXPECT_TRUE(packageDirEntries(kpFindDirFullName(path, (base + "/+p").c_str())).empty());
  // The length is checked before the host is involved, so the name is neither asked about nor
  // read.
  EXPECT_EQ(host().calls(Callback::ReadDirectory, base + "/private"), 0u);
  EXPECT_EQ(host().calls(Callback::IsDirectory, base + "/private"), 0u);
}

}  // namespace

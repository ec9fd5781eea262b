// A path's directory list: adding one by one, from strings and arrays,
// refusals and their texts, removal, wholesale replacement, walking the
// list and finding directories by full name.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "dir/items.h"
#include "dir/items_test_helpers.h"
#include "dir/name_info.h"
#include "path/path_info.h"
#include "path/path_mgr.h"
#include "support/fake_host.h"

namespace {

using bxtest::addedDirs;
using bxtest::Callback;
using bxtest::dirName;
using bxtest::FakeHost;
using bxtest::listedDirs;
using bxtest::recordOf;
using bxtest::sameNameList;
using Names = std::vector<std::string>;

// Shared fixture for the plain list tests, and the base of the string, refusal, replacement and
// lookup fixtures below. The current directory holds position 0 of a new path, so the first
// directory a test adds lands at position 1 and kpGetNumPathDirs starts at 1, not 0.
class DirList : public bxtest::FakeHostTest {
 protected:
  // The base SetUp runs first because host() is used straight after it. The name handed back is
  // kept, since the full listings the tests compare begin with it.
  void SetUp() override {
    FakeHostTest::SetUp();
    cwd_ = host().addProcessCwd();
  }

  // A path whose directories start unfrozen, with a recording listener;
  // creation's own calls and events are forgotten.
  kpPath makePath(kpCaseSensitivity caseSensitivity = kpCaseSensitive, const char* name = "p") {
    // The trailing false leaves the directories unfrozen. The closing forget() also drops what
    // earlier paths in the same test left behind, so a test that makes a second path starts again
    // with no warnings. Tests that use several paths pass a different name for each.
    kpPath path = kpCreatePathWithPreFrozen(0, name, nullptr, caseSensitivity, false);
    EXPECT_NE(path.get(), nullptr);
    kpRegisterPathInterest(path, FakeHost::listener());
    forget();
    return path;
  }

  // Clears the three records the tests compare: events, callback counts and messages. The fake
  // directory tree is left as it is, so a test may change the tree first and call this just before
  // the step it measures.
  void forget() {
    host().clearEvents();
    host().resetCalls();
    host().clearMessages();
  }

  // Reads the internal position through an unchecked cast, so pass handles of path directories or
  // of the current directory, not an empty handle. A removed directory can still be asked while a
  // handle holds it, and gives -1.
  static int positionOf(const kpDir& dir) {
    return static_cast<PathDirItemInfo*>(dir.get())->position;
  }

  // Event types with directory names, e.g. "4 /b".
  static Names eventLog() {
    // In these logs 5 is a directory added and 4 a directory removed, while 1 and 6 bracket a
    // kpReplacePath call. The bracketing events carry no directory name, so they come out as "1 "
    // and "6 " with a trailing space.
    Names log;
    for (const bxtest::EventRecord& e : host().events()) {
      log.push_back(std::to_string(static_cast<int>(e.event)) + " " + e.dirName);
    }
    return log;
  }

  // Full name of the process's current directory in the fake host. listedDirs() includes it at the
  // front, while addedDirs() starts at position 1 and leaves it out.
  std::string cwd_;
};

// "<empty>" for an empty handle, "<null>" for the null directory, else the
// directory's full name.
std::string describe(const kpDir& dir) {
  // The two outcomes are kept apart because the list forms use both: an empty handle when no
  // element was tried at all, and the null directory when the element that decides the result was
  // empty or refused.
  if (dir.get() == nullptr) return "<empty>";
  if (kpGetDirType(dir) == kpDirNone) return "<null>";
  return dirName(dir);
}

// ---- Adding one directory.

TEST_F(DirList, AddsAtEitherEndAndKeepsPositionsInStep) {
  // Traced: /a goes to position 1, /b at the beginning takes 1 and pushes /a to 2, and /c at the
  // end gets 3. The beginning means just behind the current directory, which stays at 0.
  host().addTree({"/a/", "/b/", "/c/"});
  kpPath path = makePath();
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  kpDir b = kpAddDir(path, "/b", kpAddAtBeginning);
  kpDir c = kpAddDir(path, "/c", kpAddAtEnd);

  EXPECT_EQ(listedDirs(path), (Names{cwd_, "/b", "/a", "/c"}));
  EXPECT_EQ(kpGetNumPathDirs(path), 4);
  EXPECT_EQ(positionOf(kpGetCWD(path)), 0);
  EXPECT_EQ(positionOf(b), 1);
  EXPECT_EQ(positionOf(a), 2);
  EXPECT_EQ(positionOf(c), 3);
  EXPECT_EQ(kpGetDirType(kpGetCWD(path)), kpDirCurrent);
  for (const kpDir* dir : {&a, &b, &c}) {
    EXPECT_EQ(kpGetDirType(*dir), kpDirPath);
    EXPECT_TRUE(static_cast<PathDirItemInfo*>(dir->get())->newItems.empty());
  }
  const HostVec<PathDirItemInfo*>& items = path.get()->dirItems;
  // The null directory occupies index 0 of dirItems, so the array is one longer than the public
  // count: five entries for the four directories counted above.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0], static_cast<PathDirItemInfo*>(kpGetNullDir(path).get()));
  EXPECT_EQ(eventLog(), (Names{"5 /a", "5 /b", "5 /c"}));
  EXPECT_TRUE(host().warnings().empty());
}

// The empty call log shows that such names are dropped before the host is asked anything. The
// count of 1 is the current directory.
TEST_F(DirList, NullOrEmptyNamesAddNothingAndSayNothing) {
  kpPath path = makePath();
  EXPECT_EQ(describe(kpAddDir(path, nullptr, kpAddAtEnd)), "<null>");
  EXPECT_EQ(describe(kpAddDir(path, "", kpAddAtEnd)), "<null>");
  EXPECT_EQ(kpGetNumPathDirs(path), 1);
  EXPECT_TRUE(host().warnings().empty());
  EXPECT_TRUE(host().callLog().empty());
}

TEST_F(DirList, EveryDirectoryIsListedOnceWhenAddedAndAnsweredFromMemoryAfterwards) {
  // Seven of these directories must be read: /a itself and the @, + and private directories found
  // inside it, including nested ones such as /a/+p/@R. /a/sub is an ordinary subdirectory, so its
  // contents stay unread.
  host().addTree({"/a/f.k", "/a/sub/s.k", "/a/@Q/Q.k", "/a/@Q/private/qp.k", "/a/+p/pf.k",
                  "/a/+p/+q/qf.k", "/a/+p/@R/R.k", "/a/private/x.k", "/b/g.k"});
  kpPath path = makePath();
  kpAddDir(path, "/a", kpAddAtEnd);

  Names read = host().callArguments(Callback::ReadDirectory);
  // Sorted because the order in which nested directories are read is not part of this check; the
  // announcement order is checked separately below.
  std::sort(read.begin(), read.end());
  EXPECT_EQ(read,
            (Names{"/a", "/a/+p", "/a/+p/+q", "/a/+p/@R", "/a/@Q", "/a/@Q/private", "/a/private"}));
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a/sub"), 0u);

  // Directories found inside are announced as they are read, the path
  // directory itself last.
  std::vector<bxtest::EventRecord> added = host().eventsOf(kpEventDirAdded);
  ASSERT_EQ(added.size(), 7u);
  EXPECT_EQ(added.back().dirName, "/a");
  EXPECT_EQ(added.back().dirType, kpDirPath);

  // From here the counters cover /b alone: one read and one accessibility question. The lookup,
  // the listing and the refused second /a must add nothing to either count.
  host().resetCalls();
  kpAddDir(path, "/b", kpAddAtBeginning);
  EXPECT_EQ(host().callArguments(Callback::ReadDirectory), (Names{"/b"}));
  kpFindDirFullName(path, "/a/+p/@R");
  listedDirs(path);
  kpAddDir(path, "/a", kpAddAtEnd);  // a duplicate: refused before anything is asked
  EXPECT_EQ(host().calls(Callback::ReadDirectory), 1u);
  EXPECT_EQ(host().calls(Callback::DirAccessibility), 1u);
}

// ---- Adding from a separated string and from an array.

struct ListCase {
  // Becomes the generated test's name through the lambda at the end of the instantiation, so it
  // must be unique within the suite and hold only letters, digits and underscores.
  const char* label;
  std::string list;
  kpDirAddLocn locn;
  Names dirs;          // positions 1 and up afterwards
  std::string result;  // describe() of the returned handle
  Names warnings;
};

// GoogleTest finds this by argument type and prints the label when a case is shown, instead of a
// dump of the struct's bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.label; }

// One character over the limit: 1024 characters are still accepted, as the refusal table further
// down shows.
const std::string kTooLongElement(1025, 'x');

class AddDirsString : public DirList, public ::testing::WithParamInterface<ListCase> {};

// Both ':' and ';' separate elements. Each element is added in turn at the given end, so
// "/a:/b;/c" at the beginning yields /c, /b, /a and returns the last element's directory, while at
// the end it keeps the order and returns the first's. Either way the result belongs to the added
// directory nearest the front, if that element was accepted.
TEST_P(AddDirsString, AddsInStringOrderOrReversedAndReturnsTheRightEnd) {
  const ListCase& c = GetParam();
  host().addTree({"/a/", "/b/", "/c/"});
  kpPath path = makePath();
  kpDir result = kpAddDirsString(path, c.list.c_str(), c.locn);
  EXPECT_EQ(addedDirs(path), c.dirs);
  EXPECT_EQ(describe(result), c.result);
  EXPECT_EQ(host().warnings(), c.warnings);
}

// An empty element adds nothing and warns about nothing, but it still counts when the result is
// chosen: ":/a" at the end returns the null directory although /a was added. An over-long element
// behaves differently. It stops the walk, so /b behind it is not added, its warning quotes the
// rest of the string including ":/b", and it does not become the result: "/a" before it is still
// returned, and with nothing before it the handle is empty.
INSTANTIATE_TEST_SUITE_P(
    Lists, AddDirsString,
    ::testing::Values(
        ListCase{"AtBeginningReversesAndReturnsPositionOne",
                 "/a:/b;/c",
                 kpAddAtBeginning,
                 {"/c", "/b", "/a"},
                 "/c",
                 {}},
        ListCase{"AtEndKeepsOrderAndReturnsTheFirst",
                 "/a:/b;/c",
                 kpAddAtEnd,
                 {"/a", "/b", "/c"},
                 "/a",
                 {}},
        ListCase{"EmptyElementAddsNothingQuietly", "/a::/b", kpAddAtEnd, {"/a", "/b"}, "/a", {}},
        ListCase{"EmptyElementAtBeginning", "/a;;/b", kpAddAtBeginning, {"/b", "/a"}, "/b", {}},
        ListCase{"TrailingSeparator", "/a:", kpAddAtEnd, {"/a"}, "/a", {}},
        ListCase{
            "LeadingSeparatorIsAnEmptyElementThatCounts", ":/a", kpAddAtEnd, {"/a"}, "<null>", {}},
        ListCase{"RefusedLastElementIsTheResultAtBeginning",
                 "/a:/nope",
                 kpAddAtBeginning,
                 {"/a"},
                 "<null>",
                 {"Name is nonexistent or not a directory: /nope"}},
        ListCase{"RefusedLastElementAtEnd",
                 "/a:/nope",
                 kpAddAtEnd,
                 {"/a"},
                 "/a",
                 {"Name is nonexistent or not a directory: /nope"}},
        ListCase{"RefusedFirstElementIsTheResultAtEnd",
                 "/nope:/a",
                 kpAddAtEnd,
                 {"/a"},
                 "<null>",
                 {"Name is nonexistent or not a directory: /nope"}},
        ListCase{"RefusedFirstElementAtBeginning",
                 "/nope:/a",
                 kpAddAtBeginning,
                 {"/a"},
                 "/a",
                 {"Name is nonexistent or not a directory: /nope"}},
        ListCase{"DuplicateAfterNormalisation",
                 "/a/:/a",
                 kpAddAtEnd,
                 {"/a"},
                 "/a",
                 {"Duplicate directory name: /a"}},
        ListCase{"EmptyStringGivesAnEmptyHandle", "", kpAddAtEnd, {}, "<empty>", {}},
        ListCase{"TooLongElementEndsTheWalk",
                 "/a:" + kTooLongElement + ":/b",
                 kpAddAtEnd,
                 {"/a"},
                 "/a",
                 {"Directory name too long: " + kTooLongElement + ":/b"}},
        ListCase{"TooLongFirstElementAddsNothing",
                 kTooLongElement + ";/b",
                 kpAddAtBeginning,
                 {},
                 "<empty>",
                 {"Directory name too long: " + kTooLongElement + ";/b"}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.label); });

// The count alone bounds the array, so a count of 2 ignores the third name and a count of 0 or -1
// gives an empty handle. A null or empty entry is skipped quietly but still decides the result
// when it is first at the end or last at the beginning. An entry "/a:" adds /a, so a trailing
// separator does not become part of the name.
TEST_F(DirList, AddDirsArrayChoosesItsResultLikeTheStringForm) {
  host().addTree({"/a/", "/b/", "/c/"});
  struct Case {
    std::vector<const char*> names;
    int count;
    kpDirAddLocn locn;
    Names dirs;
    std::string result;
  };
  const std::vector<Case> cases = {
      {{"/a", "/b", "/c"}, 3, kpAddAtBeginning, {"/c", "/b", "/a"}, "/c"},
      {{"/a", "/b", "/c"}, 3, kpAddAtEnd, {"/a", "/b", "/c"}, "/a"},
      {{"/a", "/b", "/c"}, 2, kpAddAtEnd, {"/a", "/b"}, "/a"},
      {{"/a", nullptr, "/b"}, 3, kpAddAtEnd, {"/a", "/b"}, "/a"},
      {{"/a", nullptr}, 2, kpAddAtBeginning, {"/a"}, "<null>"},
      {{nullptr, "/a"}, 2, kpAddAtEnd, {"/a"}, "<null>"},
      {{"/a", ""}, 2, kpAddAtBeginning, {"/a"}, "<null>"},
      {{"/a:"}, 1, kpAddAtEnd, {"/a"}, "/a"},
      {{"/a"}, 0, kpAddAtEnd, {}, "<empty>"},
      {{"/a"}, -1, kpAddAtBeginning, {}, "<empty>"},
  };
  // Gives each case's path a name of its own, array0 and up. It is incremented while the path is
  // made, so the failure messages count from one: "case 1" is the first row.
  int n = 0;
  for (const Case& c : cases) {
    kpPath path = makePath(kpCaseSensitive, ("array" + std::to_string(n++)).c_str());
    // The library takes a pointer to non-const pointers, while the case is const here, hence the
    // cast.
    kpDir result = kpAddDirsArray(path, const_cast<const char**>(c.names.data()), c.count, c.locn);
    EXPECT_EQ(addedDirs(path), c.dirs) << "case " << n;
    EXPECT_EQ(describe(result), c.result) << "case " << n;
    kpRemovePath(path);
  }
}

// ---- Refusals.

struct RefusalCase {
  const char* label;
  std::string name;
  kpCaseSensitivity caseSensitivity;
  std::string warning;  // "" when the name is accepted
  // Compared for refused names only, because the test returns early for accepted ones. False means
  // the name itself was enough to refuse it, before the host was asked about the directory.
  bool asksAccessibility;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class AddDirRefusal : public DirList, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  void SetUp() override {
    DirList::SetUp();
    // The special, denied and broken directories exist in the tree, so their refusals come from
    // the name or the accessibility answer and not from absence. /missing is left out on purpose
    // for the nonexistent row. The long name has exactly 1024 characters, the longest accepted.
    host().addTree({"/x/@Q/+p/private/", "/x/+p/@Q/", "/x/+p/private/", "/x/Private/",
                    "/x/private/", "/x/privates/", "/x/a@b/", "/x/b+c/", "/x/f.k", "/denied/",
                    "/broken/", "/other/", bxtest::longDirName(1024) + "/"});
    host().setAccessibility("/denied", kpDirPermissionDenied);
    // The values 2 here and 0 below must both end in the general access failure text, separate
    // from the texts for permission denied and for a nonexistent name.
    host().setAccessibility("/broken", static_cast<kpDirAccessibility>(2));
    host().setAccessibility("/other", static_cast<kpDirAccessibility>(0));
  }
};

// A refusal sends exactly one warning, even when several tests would fail, and leaves no trace:
// the count stays at 1 for the current directory, nothing is read and no directory is announced.
TEST_P(AddDirRefusal, SendsTheFirstFailingTestsTextAndAddsNothing) {
  const RefusalCase& c = GetParam();
  kpPath path = makePath(c.caseSensitivity);
  kpDir result = kpAddDir(path, c.name.c_str(), kpAddAtEnd);
  if (c.warning.empty()) {
    EXPECT_EQ(kpGetDirType(result), kpDirPath);
    EXPECT_EQ(kpGetNumPathDirs(path), 2);
    // GoogleTest evaluates the streamed part only when the expectation fails, that is when there
    // is at least one warning, so the index is valid whenever it is used.
    EXPECT_TRUE(host().warnings().empty()) << host().warnings()[0];
    return;
  }
  EXPECT_EQ(describe(result), "<null>");
  EXPECT_EQ(host().warnings(), Names{c.warning});
  EXPECT_EQ(kpGetNumPathDirs(path), 1);
  EXPECT_EQ(host().calls(Callback::ReadDirectory), 0u);
  EXPECT_EQ(host().calls(Callback::DirAccessibility), c.asksAccessibility ? 1u : 0u);
  EXPECT_TRUE(host().eventsOf(kpEventDirAdded).empty());
}

// The rows pin the order of the tests: method, then package, then private, all before the
// accessibility question. /x/+p/@Q is reported as a method directory although its package
// component comes first. The marks count only at the start of a component, so a@b and b+c pass.
// The private test follows the path's case setting. A 1025-character name is quoted whole, while
// one of 3000 is cut to its first 1281 characters.
INSTANTIATE_TEST_SUITE_P(
    Names, AddDirRefusal,
    ::testing::Values(
        RefusalCase{"ClassDirectory", "/x/@Q", kpCaseSensitive,
                    "Method directories not allowed in Keldra path: /x/@Q", false},
        RefusalCase{"PackageDirectory", "/x/+p", kpCaseSensitive,
                    "Package directories not allowed in Keldra path: /x/+p", false},
        RefusalCase{"PrivateDirectory", "/x/private", kpCaseSensitive,
                    "Private directories not allowed in Keldra path: /x/private", false},
        RefusalCase{"PrivateWithTrailingSlash", "/x/private/", kpCaseSensitive,
                    "Private directories not allowed in Keldra path: /x/private", false},
        RefusalCase{"CapitalisedPrivateOnCaseInsensitivePath", "/x/Private", kpCaseInsensitive,
                    "Private directories not allowed in Keldra path: /x/Private", false},
        RefusalCase{"CapitalisedPrivateOnCaseSensitivePath", "/x/Private", kpCaseSensitive, "",
                    true},
        RefusalCase{"PrivatesIsOrdinary", "/x/privates", kpCaseSensitive, "", true},
        RefusalCase{"MethodTestComesFirst", "/x/@Q/+p/private", kpCaseSensitive,
                    "Method directories not allowed in Keldra path: /x/@Q/+p/private", false},
        RefusalCase{"MethodTestWinsWhateverTheComponentOrder", "/x/+p/@Q", kpCaseSensitive,
                    "Method directories not allowed in Keldra path: /x/+p/@Q", false},
        RefusalCase{"PackageTestBeforePrivate", "/x/+p/private", kpCaseSensitive,
                    "Package directories not allowed in Keldra path: /x/+p/private", false},
        RefusalCase{"AtInsideAComponentIsOrdinary", "/x/a@b", kpCaseSensitive, "", true},
        RefusalCase{"PlusInsideAComponentIsOrdinary", "/x/b+c", kpCaseSensitive, "", true},
        RefusalCase{"PermissionDenied", "/denied", kpCaseSensitive,
                    "Directory permission denied: /denied", true},
        RefusalCase{"Nonexistent", "/missing", kpCaseSensitive,
                    "Name is nonexistent or not a directory: /missing", true},
        RefusalCase{"AFileIsNotADirectory", "/x/f.k", kpCaseSensitive,
                    "Name is nonexistent or not a directory: /x/f.k", true},
        RefusalCase{"OtherAccessValue", "/broken", kpCaseSensitive,
                    "Directory access failure: /broken", true},
        RefusalCase{"AccessValueZero", "/other", kpCaseSensitive,
                    "Directory access failure: /other", true},
        RefusalCase{"LongestNameIsAccepted", bxtest::longDirName(1024), kpCaseSensitive, "", true},
        RefusalCase{"OneCharacterTooLong", bxtest::longDirName(1025), kpCaseSensitive,
                    "Directory name too long: " + bxtest::longDirName(1025), false},
        RefusalCase{"FarTooLongIsQuotedInPart", bxtest::longDirName(3000), kpCaseSensitive,
                    "Directory name too long: " + bxtest::longDirName(3000).substr(0, 1281),
                    false}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) {
      return std::string(info.param.label);
    });

TEST_F(DirList, DuplicatesAreFoundByNormalisedFullNameBeforeAnyOtherTest) {
  // /x/lib and /y/lib share their last component and both get onto the list, so the comparison is
  // on full names. "/a/" and "/y/lib//" are compared, and quoted in the warning, without their
  // trailing slashes.
  host().addTree({"/a/", "/d/", "/x/lib/", "/y/lib/"});
  kpPath path = makePath();
  kpDir a = kpAddDir(path, "/a/", kpAddAtEnd);
  EXPECT_EQ(dirName(a), "/a");
  kpAddDir(path, "/d", kpAddAtEnd);
  kpAddDir(path, "/x/lib", kpAddAtEnd);
  kpAddDir(path, "/y/lib", kpAddAtEnd);
  // Set only after /d is on the list. If accessibility were asked before the duplicate test, the
  // second add of /d would report permission denied instead of a duplicate.
  host().setAccessibility("/d", kpDirPermissionDenied);
  forget();

  EXPECT_EQ(describe(kpAddDir(path, "/a", kpAddAtBeginning)), "<null>");
  EXPECT_EQ(describe(kpAddDir(path, "/d", kpAddAtEnd)), "<null>");
  EXPECT_EQ(describe(kpAddDir(path, "/y/lib//", kpAddAtEnd)), "<null>");
  EXPECT_EQ(host().warnings(),
            (Names{"Duplicate directory name: /a", "Duplicate directory name: /d",
                   "Duplicate directory name: /y/lib"}));
  EXPECT_TRUE(host().callLog().empty());
  EXPECT_EQ(addedDirs(path), (Names{"/a", "/d", "/x/lib", "/y/lib"}));
}

TEST_F(DirList, ChangingTheCaseSettingAppliesToLaterDuplicateTests) {
  host().addTree({"/a/", "/A/"});
  kpPath path = makePath(kpCaseSensitive);
  kpAddDir(path, "/a", kpAddAtEnd);
  // /a was added while case mattered. After the switch the new name /A matches it and is refused,
  // and the warning quotes the name as given, not as listed.
  kpSetCaseSensitivity(path, false);
  EXPECT_EQ(describe(kpAddDir(path, "/A", kpAddAtEnd)), "<null>");
  EXPECT_EQ(host().warnings(), Names{"Duplicate directory name: /A"});
}

TEST_F(DirList, LetterCaseOfDuplicatesFollowsThePath) {
  host().addTree({"/a/", "/A/"});
  kpPath insensitive = makePath(kpCaseInsensitive, "insensitive");
  kpAddDir(insensitive, "/a", kpAddAtEnd);
  EXPECT_EQ(describe(kpAddDir(insensitive, "/A", kpAddAtEnd)), "<null>");
  EXPECT_EQ(host().warnings(), Names{"Duplicate directory name: /A"});

  // Making this second path also clears the warning checked above, which the final empty-warnings
  // check relies on.
  kpPath sensitive = makePath(kpCaseSensitive, "sensitive");
  kpAddDir(sensitive, "/a", kpAddAtEnd);
  EXPECT_EQ(describe(kpAddDir(sensitive, "/A", kpAddAtEnd)), "/A");
  EXPECT_EQ(addedDirs(sensitive), (Names{"/a", "/A"}));
  EXPECT_TRUE(host().warnings().empty());
}

// Stripping trailing slashes must stop at the root: "/" and "//" both come out as "/", not as an
// empty name. Joining must not double the slash either, so the results are "/f.k" and "/@Q".
TEST_F(DirList, TheRootDirectoryIsFoundAgainAsADuplicateAndByFullName) {
  host().addTree({"/@Q/", "/f.k"});
  kpPath path = makePath();
  kpDir root = kpAddDir(path, "/", kpAddAtEnd);
  ASSERT_EQ(kpGetDirType(root), kpDirPath);
  EXPECT_EQ(dirName(root), "/");
  EXPECT_STREQ(kpGetBaseDirName(root), "/");
  char buffer[kFullNameBufferSize];
  EXPECT_STREQ(kpConcatDirName(root, "f.k", buffer), "/f.k");
  EXPECT_EQ(dirName(kpFindDirFullName(path, "/@Q")), "/@Q");
  EXPECT_EQ(sameNameList(path, "f", NameCategoryTopFiles), Names{"/f.k"});

  EXPECT_EQ(describe(kpAddDir(path, "/", kpAddAtEnd)), "<null>");
  EXPECT_EQ(describe(kpAddDir(path, "//", kpAddAtBeginning)), "<null>");
  EXPECT_EQ(host().warnings(),
            (Names{"Duplicate directory name: /", "Duplicate directory name: /"}));
  EXPECT_EQ(kpGetNumPathDirs(path), 2);

  EXPECT_TRUE(kpIsSameDir(kpFindDirFullName(path, "/"), root));
  EXPECT_TRUE(kpIsSameDir(kpFindDirFullName(path, "//"), root));
  EXPECT_FALSE(kpReplacePath(path, "/"));  // found and kept, not added again
  EXPECT_TRUE(kpIsSameDir(kpFindDirFullName(path, "/"), root));
}

TEST_F(DirList, TheCurrentDirectoryCanAlsoHaveAPositionOfItsOwn) {
  kpPath path = makePath();
  // The duplicate test does not count the current directory's slot, so this first add succeeds at
  // position 1. The same add further down is refused because position 1 now holds that name.
  kpDir again = kpAddDir(path, cwd_.c_str(), kpAddAtEnd);
  ASSERT_EQ(kpGetDirType(again), kpDirPath);
  EXPECT_EQ(positionOf(again), 1);
  EXPECT_FALSE(kpIsSameDir(again, kpGetCWD(path)));
  EXPECT_TRUE(host().warnings().empty());
  // The copy is read for itself and does not borrow the contents of position 0. The read made when
  // the path was created was forgotten in makePath, so this one belongs to the add.
  EXPECT_EQ(host().calls(Callback::ReadDirectory, cwd_), 1u);

  // With the same full name at positions 0 and 1, the lookup answers with the current directory,
  // not the copy.
  kpDir found = kpFindDirFullName(path, cwd_.c_str());
  EXPECT_TRUE(kpIsSameDir(found, kpGetCWD(path)));
  EXPECT_EQ(kpGetDirType(found), kpDirCurrent);

  EXPECT_EQ(describe(kpAddDir(path, cwd_.c_str(), kpAddAtBeginning)), "<null>");
  EXPECT_EQ(host().warnings(), Names{"Duplicate directory name: " + cwd_});

  // Removing the copy leaves the current directory alone.
  kpDir cwd = kpGetCWD(path);
  kpRemoveDir(again);
  EXPECT_EQ(listedDirs(path), Names{cwd_});
  EXPECT_TRUE(kpIsDirHandleValid(cwd));
  EXPECT_TRUE(kpIsSameDir(kpFindDirFullName(path, cwd_.c_str()), cwd));
}

TEST_F(DirList, ANameThatCannotBeCopiedIsReported) {
  host().addTree({"/a/"});
  kpPath path = makePath();
  // Makes the next counted allocation fail, which is the one needed for the new directory's name.
  // It is switched off right after the call so that the checks below run with allocation working
  // normally.
  hostFailAllocationAt(1);
  kpDir result = kpAddDir(path, "/a", kpAddAtEnd);
  hostFailAllocationAt(0);
  EXPECT_EQ(describe(result), "<null>");
  EXPECT_EQ(host().warnings(), Names{"Not enough memory to add directory: /a"});
  EXPECT_EQ(kpGetNumPathDirs(path), 1);
}

TEST_F(DirList, AddingToARemovedPathTouchesNothing) {
  host().addTree({"/a/"});
  kpPath path = makePath();
  kpRemovePath(path);
  forget();
  // Only the type is checked, since a removed path need not tell an empty handle from the null
  // directory here. "/a:/a" below would bring a duplicate warning if its elements were still
  // processed.
  EXPECT_EQ(kpGetDirType(kpAddDir(path, "/a", kpAddAtEnd)), kpDirNone);
  EXPECT_EQ(kpGetDirType(kpAddDirsString(path, "/a:/a", kpAddAtEnd)), kpDirNone);
  const char* names[] = {"/a"};
  EXPECT_EQ(kpGetDirType(kpAddDirsArray(path, names, 1, kpAddAtBeginning)), kpDirNone);
  EXPECT_TRUE(host().callLog().empty());
  EXPECT_TRUE(host().events().empty());
  EXPECT_TRUE(host().warnings().empty());
}

// ---- Removal.

TEST_F(DirList, RemovingADirectoryClosesTheGapAndAnnouncesEveryDirectoryLeaving) {
  host().addTree({"/a/", "/b/@Q/Q.k", "/b/f.k", "/c/"});
  kpPath path = makePath();
  kpAddDirsString(path, "/a:/b:/c", kpAddAtEnd);
  kpDir b = kpFindDirFullName(path, "/b");
  kpDir c = kpFindDirFullName(path, "/c");
  forget();

  // /b sat at 2 and /c at 3, so /c moves down to 2. The handle b keeps the item alive after it
  // leaves the list, which is why its position can still be read as -1. The directory is announced
  // first, then the @Q directory it contained.
  kpRemoveDir(b);
  EXPECT_EQ(listedDirs(path), (Names{cwd_, "/a", "/c"}));
  EXPECT_EQ(positionOf(c), 2);
  EXPECT_EQ(positionOf(b), -1);
  EXPECT_EQ(kpGetNumPathDirs(path), 3);
  EXPECT_EQ(eventLog(), (Names{"4 /b", "4 /b/@Q"}));
  EXPECT_FALSE(kpIsDirHandleValid(b));
  EXPECT_EQ(kpGetDirType(kpFindDirFullName(path, "/b")), kpDirNone);
  // /b held the only file named f, so its entry must leave the name table together with the
  // directory.
  EXPECT_TRUE(sameNameList(path, "f", NameCategoryTopFiles).empty());

  // The name may be added again; it is read afresh.
  kpDir back = kpAddDir(path, "/b", kpAddAtEnd);
  // Adding the name again creates a new item. Old handles to /b are not revived and stay invalid.
  EXPECT_FALSE(kpIsSameDir(back, b));
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/b"), 1u);
  EXPECT_EQ(addedDirs(path), (Names{"/a", "/c", "/b"}));
}

TEST_F(DirList, OnlyPathDirectoriesAfterPositionZeroCanBeRemoved) {
  host().addTree({"/a/@Q/", "/a/+p/", "/a/private/"});
  kpPath path = makePath();
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  // Leaves a stale handle to a first /a while a second /a is on the list. Removing through the
  // stale handle must go by item and not by name, or it would take the new /a away.
  kpRemoveDir(kpFindDirFullName(path, "/a"));
  kpDir gone = a;
  ASSERT_FALSE(kpIsDirHandleValid(gone));
  a = kpAddDir(path, "/a", kpAddAtEnd);
  forget();

  // Each call from here to the stale handle must be ignored silently: no event, no diagnostic and
  // no change to the list.
  kpRemoveDir(kpGetCWD(path));
  kpRemoveDir(kpFindDirFullName(path, "/a/@Q"));
  kpRemoveDir(kpFindDirFullName(path, "/a/+p"));
  kpRemoveDir(kpGetPrivateDir(a));
  kpRemoveDir(kpGetNullDir(path));
  kpRemoveDir(kpDir());
  kpRemoveDir(gone);  // already off the list
  EXPECT_EQ(listedDirs(path), (Names{cwd_, "/a"}));
  EXPECT_TRUE(host().events().empty());
  EXPECT_TRUE(host().diagnostics().empty());
  EXPECT_TRUE(kpIsDirHandleValid(kpFindDirFullName(path, "/a/@Q")));
}

// ---- Listeners that change the list while it is being changed.

TEST_F(DirList, AListenerMayRemoveTheDirectoryBeingAnnounced) {
  host().addTree({"/a/@Q/Q.k", "/a/f.k", "/b/"});
  kpPath path = makePath();
  // Taken once the path exists, so that the comparison after the inner block shows whether adding
  // and removing directories gave all their memory back.
  const int64_t before = bxtest::blocksInUse();
  // Runs inside kpAddDir, once /a has been read and is being announced. The add must cope with its
  // directory leaving the list before it returns, and hands back a handle that is no longer valid.
  host().onEvent(kpEventDirAdded, [&](const bxtest::EventRecord& r, const kpDir& dir) {
    if (r.dirName == "/a") kpRemoveDir(dir);
  });
  {
    kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
    EXPECT_FALSE(kpIsDirHandleValid(a));
    EXPECT_EQ(listedDirs(path), Names{cwd_});
    EXPECT_EQ(recordOf(path, "f"), nullptr);
    kpAddDir(path, "/b", kpAddAtEnd);
    EXPECT_EQ(addedDirs(path), Names{"/b"});
    // The closing brace releases the handle a. With /b off the list too, nothing from this block
    // should still be allocated when the count is compared.
    kpRemoveDir(kpFindDirFullName(path, "/b"));
  }
  EXPECT_EQ(bxtest::blocksInUse(), before);
  Names log = eventLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "4 /a"), 1);
}

TEST_F(DirList, AListenerMayRemoveThePathWhileADirectoryIsRead) {
  host().addTree({"/a/@Q/Q.k", "/a/@R/R.k", "/a/f.k"});
  {
    // Reads the same tree once beforehand, so that anything kept from a first use is already part
    // of the count taken next.
    kpPath warm = makePath(kpCaseSensitive, "warm-up");
    kpAddDir(warm, "/a", kpAddAtEnd);
  }
  const int64_t before = bxtest::blocksInUse();
  {
    kpPath path = makePath();
    host().onEvent(kpEventDirAdded, [&](const bxtest::EventRecord& r, const kpDir& dir) {
      // The directory /a/@Q is announced while /a is still being read and before /a itself is
      // announced, so the path disappears in the middle of kpAddDir.
      if (r.dirName == "/a/@Q") kpRemovePath(kpGetPathOfDir(dir));
    });
    kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
    EXPECT_FALSE(kpIsDirHandleValid(a));
    EXPECT_EQ(kpLookupPathname(path), nullptr);
    EXPECT_EQ(host().eventsOf(kpEventPathRemoved).size(), 1u);
    // Cleared while the last handles still exist, so that the check after the block sees only
    // events sent by releasing them. There must be none, because the path's removal was already
    // announced once.
    host().clearEvents();
  }
  EXPECT_TRUE(host().events().empty());
  EXPECT_EQ(bxtest::blocksInUse(), before);
}

TEST_F(DirList, ADirectoryRemovedAgainFromItsOwnRemovalEventLeavesOnce) {
  host().addTree({"/a/", "/b/", "/c/"});
  kpPath path = makePath();
  kpAddDirsString(path, "/a:/b:/c", kpAddAtEnd);
  // The handler calls kpRemoveDir on the directory whose removal is being announced. This ends
  // only if the directory already counts as off the list when the event is sent. /c ending at 2
  // shows that one gap was closed, not two.
  host().onEvent(kpEventDirRemoved,
                 [&](const bxtest::EventRecord&, const kpDir& dir) { kpRemoveDir(dir); });
  forget();
  kpRemoveDir(kpFindDirFullName(path, "/b"));
  EXPECT_EQ(addedDirs(path), (Names{"/a", "/c"}));
  EXPECT_EQ(positionOf(kpFindDirFullName(path, "/c")), 2);
  EXPECT_EQ(eventLog(), Names{"4 /b"});
}

// ---- Replacement.

class ReplacePath : public DirList {
 protected:
  // Starts each replacement test with /a, /b and /c at positions 1 to 3. The handles to /a and /c
  // let a test tell a kept item from one that was dropped and added again under the same name. The
  // forget() comes last so that the logs hold just the replacement's work.
  void SetUp() override {
    DirList::SetUp();
    host().addTree({"/a/f.k", "/b/f.k", "/b/@Q/", "/c/f.k", "/d/f.k"});
    path_ = makePath();
    kpAddDirsString(path_, "/a:/b:/c", kpAddAtEnd);
    a_ = kpFindDirFullName(path_, "/a");
    c_ = kpFindDirFullName(path_, "/c");
    forget();
  }
  // Looks directly at the list for directories still carrying the replacement mark. Tests use it
  // to check that no mark outlives the call, whether the walk finished or stopped early.
  bool anyMarked() const {
    for (PathDirItemInfo* dir : path_.get()->activeList()->dirs) {
      if ((dir->dirFlags & kDirReplaceMark) != 0) return true;
    }
    return false;
  }
  kpPath path_;
  kpDir a_, c_;
};

TEST_F(ReplacePath, KeepsNamedDirectoriesInListOrderAndRemovesTheRest) {
  kpDir cwd = kpGetCWD(path_);
  // /c moves from 3 to 1, /a from 1 to 2, and /b leaves with its @Q directory. The result is true
  // because /b left, not because the order changed: the calls below return false for the same list
  // and for a pure reordering, although the two bracketing events are sent each time.
  EXPECT_TRUE(kpReplacePath(path_, "/c:/a"));
  EXPECT_EQ(listedDirs(path_), (Names{cwd_, "/c", "/a"}));
  EXPECT_EQ(eventLog(), (Names{"1 ", "4 /b", "4 /b/@Q", "6 "}));
  // Kept directories keep their items and contents: nothing is read.
  EXPECT_TRUE(host().callLog().empty());
  EXPECT_TRUE(kpIsSameDir(kpFindDirFullName(path_, "/a"), a_));
  EXPECT_TRUE(kpIsSameDir(kpFindDirFullName(path_, "/c"), c_));
  EXPECT_TRUE(kpIsSameDir(kpGetCWD(path_), cwd));
  EXPECT_TRUE(kpIsDirHandleValid(a_));
  EXPECT_EQ(positionOf(c_), 1);
  EXPECT_EQ(positionOf(a_), 2);
  // The winner of a name follows the new order.
  EXPECT_EQ(sameNameList(path_, "f", NameCategoryTopFiles), (Names{"/c/f.k", "/a/f.k"}));
  EXPECT_FALSE(anyMarked());

  forget();
  EXPECT_FALSE(kpReplacePath(path_, "/c:/a"));
  EXPECT_EQ(eventLog(), (Names{"1 ", "6 "}));
  EXPECT_FALSE(kpReplacePath(path_, "/a:/c"));  // reordering alone
  EXPECT_EQ(listedDirs(path_), (Names{cwd_, "/a", "/c"}));
  EXPECT_EQ(sameNameList(path_, "f", NameCategoryTopFiles), (Names{"/a/f.k", "/c/f.k"}));
  EXPECT_TRUE(host().callLog().empty());
}

TEST_F(ReplacePath, ReadsOnlyNewlyNamedDirectories) {
  // New directories are added while the string is walked, and unnamed ones are removed afterwards.
  // That is why "5 /d" stands before the removals, and why a walk that stops early can leave
  // additions without removals.
  EXPECT_TRUE(kpReplacePath(path_, "/d:/a"));
  EXPECT_EQ(addedDirs(path_), (Names{"/d", "/a"}));
  EXPECT_EQ(host().callArguments(Callback::ReadDirectory), (Names{"/d"}));
  EXPECT_EQ(eventLog(), (Names{"1 ", "5 /d", "4 /b", "4 /b/@Q", "4 /c", "6 "}));
  EXPECT_EQ(sameNameList(path_, "f", NameCategoryTopFiles), (Names{"/d/f.k", "/a/f.k"}));
}

TEST_F(ReplacePath, SkipsLeadingColonsAndEmptyElements) {
  // Leading, doubled and trailing separators all disappear, leaving /a, /b and /c, which is the
  // list already in place, hence false. The second string names just /c, so /a and /b leave and
  // the result is true.
  EXPECT_FALSE(kpReplacePath(path_, "::/a::/b:::/c:"));
  EXPECT_EQ(addedDirs(path_), (Names{"/a", "/b", "/c"}));
  EXPECT_TRUE(host().warnings().empty());
  EXPECT_TRUE(kpReplacePath(path_, "::;/c"));
  EXPECT_EQ(addedDirs(path_), (Names{"/c"}));
}

TEST_F(ReplacePath, ANameGivenTwiceIsADuplicateTheSecondTime) {
  // "/a/" matches the /a just kept and is refused with a warning. The result is true because /b
  // and /c leave. Nothing is asked of the host, as /a is already known.
  EXPECT_TRUE(kpReplacePath(path_, "/a:/a/"));
  EXPECT_EQ(addedDirs(path_), (Names{"/a"}));
  EXPECT_EQ(host().warnings(), Names{"Duplicate directory name: /a"});
  EXPECT_TRUE(host().callLog().empty());
}

TEST_F(ReplacePath, RefusedNamesAreReportedAndCountAsAChange) {
  // The string otherwise names the present list in its present order, so the true result comes
  // from the refused /x/@Q alone.
  EXPECT_TRUE(kpReplacePath(path_, "/a:/b:/c:/x/@Q"));
  EXPECT_EQ(addedDirs(path_), (Names{"/a", "/b", "/c"}));
  EXPECT_EQ(host().warnings(), Names{"Method directories not allowed in Keldra path: /x/@Q"});
}

TEST_F(ReplacePath, AnOverLongElementStopsTheWalkAndRemovesNothing) {
  // /c is kept and /d added, then the long element ends the walk. Neither the new order nor the
  // removals are applied, so the list stays /a, /b, /c with /d at its end. When the long element
  // comes first, as below, nothing has changed and the result is false.
  std::string list = "/c:/d:" + kTooLongElement + ":/a";
  EXPECT_TRUE(kpReplacePath(path_, list.c_str()));  // /d was added before the stop
  EXPECT_EQ(addedDirs(path_), (Names{"/a", "/b", "/c", "/d"}));
  EXPECT_EQ(host().warnings(), Names{"Directory name too long: " + kTooLongElement + ":/a"});
  EXPECT_EQ(eventLog(), (Names{"1 ", "5 /d", "6 "}));
  EXPECT_FALSE(anyMarked());

  forget();
  EXPECT_FALSE(kpReplacePath(path_, (kTooLongElement + ":/a").c_str()));
  EXPECT_EQ(addedDirs(path_), (Names{"/a", "/b", "/c", "/d"}));
  EXPECT_EQ(eventLog(), (Names{"1 ", "6 "}));
  EXPECT_FALSE(anyMarked());
}

TEST_F(ReplacePath, NeverTouchesTheCurrentDirectorySlot) {
  kpDir cwd = kpGetCWD(path_);
  // An empty string names nothing, so positions 1 and up are emptied, while position 0 keeps the
  // same item with its handle still valid.
  EXPECT_TRUE(kpReplacePath(path_, ""));
  EXPECT_EQ(listedDirs(path_), Names{cwd_});
  EXPECT_TRUE(kpIsSameDir(kpGetCWD(path_), cwd));
  EXPECT_TRUE(kpIsDirHandleValid(cwd));

  EXPECT_TRUE(kpReplacePath(path_, cwd_.c_str()));  // a position of its own
  EXPECT_EQ(listedDirs(path_), (Names{cwd_, cwd_}));
  EXPECT_TRUE(kpIsSameDir(kpGetCWD(path_), cwd));
}

TEST_F(ReplacePath, ARemovedPathAssertsAndReportsNoChange) {
  kpRemovePath(path_);
  forget();
  // The call gives up before it starts: besides the assertion text there is no event at all, not
  // even the pair that brackets a normal replacement.
  EXPECT_FALSE(kpReplacePath(path_, "/a"));
  EXPECT_EQ(host().diagnostics(), Names{"asserted here\n"});
  EXPECT_TRUE(host().events().empty());
  EXPECT_TRUE(host().callLog().empty());
}

// ---- Walking and choosing.

TEST_F(DirList, WalkingFromTheNullDirectoryVisitsEveryPositionThenEnds) {
  host().addTree({"/a/"});
  kpPath path = makePath();
  kpAddDir(path, "/a", kpAddAtEnd);
  // The null directory is both the start and the end of a walk. With one directory added the steps
  // are null, current directory, /a, null, so a loop can stop when the type becomes kpDirNone.
  kpDir step = kpGetNextPathDir(kpGetNullDir(path));
  EXPECT_TRUE(kpIsSameDir(step, kpGetCWD(path)));
  step = kpGetNextPathDir(step);
  EXPECT_EQ(dirName(step), "/a");
  step = kpGetNextPathDir(step);
  EXPECT_TRUE(kpIsSameDir(step, kpGetNullDir(path)));
  EXPECT_EQ(kpGetDirType(step), kpDirNone);
}

TEST_F(DirList, SelectingTheFirstOnThePathComparesPositions) {
  host().addTree({"/a/@Q/", "/b/"});
  kpPath path = makePath();
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  kpDir b = kpAddDir(path, "/b", kpAddAtEnd);
  // A directory found inside a path directory shares that directory's position. /a/@Q therefore
  // counts as 1, ties with /a and comes before /b at 2.
  kpDir q = kpFindDirFullName(path, "/a/@Q");
  EXPECT_TRUE(kpIsSameDir(kpSelectDirFirstOnPath(a, b), a));
  EXPECT_TRUE(kpIsSameDir(kpSelectDirFirstOnPath(b, a), a));
  EXPECT_TRUE(kpIsSameDir(kpSelectDirFirstOnPath(b, kpGetCWD(path)), kpGetCWD(path)));
  // Same position: the first argument.
  EXPECT_TRUE(kpIsSameDir(kpSelectDirFirstOnPath(a, q), a));
  EXPECT_TRUE(kpIsSameDir(kpSelectDirFirstOnPath(q, a), q));
  EXPECT_TRUE(kpIsSameDir(kpSelectDirFirstOnPath(b, q), q));
}

// ---- Finding by full name.

struct FindCase {
  const char* query;
  std::string found;  // "" for the null directory
  kpDirType type;
};

// Provides the tree but no path, because each test chooses the case setting and the directories it
// puts on the list.
class FindDirFullName : public DirList {
 protected:
  void SetUp() override {
    DirList::SetUp();
    host().addTree({"/a/@Q/private/", "/a/+p/@R/", "/a/+p/+q/", "/a/+p/private/", "/a/private/",
                    "/a/sub/", "/b/@Q/", "/b/x/"});
  }
  // dirName() gives an empty string for the null directory, which is how a row with "" expects a
  // miss. The query is added to each failure message because all rows share these two checks.
  void check(const kpPath& path, const std::vector<FindCase>& cases) {
    for (const FindCase& c : cases) {
      kpDir dir = kpFindDirFullName(path, c.query);
      EXPECT_EQ(dirName(dir), c.found) << c.query;
      EXPECT_EQ(kpGetDirType(dir), c.type) << c.query;
    }
  }
};

TEST_F(FindDirFullName, ResolvesPathClassPackageAndPrivateDirectories) {
  kpPath path = makePath(kpCaseSensitive);
  kpAddDirsString(path, "/a:/b", kpAddAtEnd);
  // Forgets the reads made by the adds, so the empty call log after the lookups shows that they
  // are answered from what was already read.
  forget();
  // Case matters for /A, /a/@q and /a/+P, which are not found, but not for the private directory:
  // /a/PRIVATE finds /a/private even on this case-sensitive path. /a/sub exists on the host and is
  // still not found, since an ordinary subdirectory is neither on the list nor one of the special
  // kinds.
  check(path, {
                  {"/a", "/a", kpDirPath},
                  {"/a/", "/a", kpDirPath},
                  {"/a/@Q", "/a/@Q", kpDirClass},
                  {"/b/@Q", "/b/@Q", kpDirClass},
                  {"/a/+p", "/a/+p", kpDirPackage},
                  {"/a/+p/+q", "/a/+p/+q", kpDirPackage},
                  {"/a/+p/@R", "/a/+p/@R", kpDirClass},
                  {"/a/private", "/a/private", kpDirPrivate},
                  {"/a/PRIVATE", "/a/private", kpDirPrivate},
                  {"/a/@Q/private", "/a/@Q/private", kpDirPrivate},
                  {"/a/+p/private", "/a/+p/private", kpDirPrivate},
                  {"/a/+p/@R/private", "", kpDirNone},
                  {"/b/private", "", kpDirNone},
                  {"/a/sub", "", kpDirNone},
                  {"/a/@Z", "", kpDirNone},
                  {"/a/+z", "", kpDirNone},
                  {"/c", "", kpDirNone},
                  {"/A", "", kpDirNone},
                  {"/a/@q", "", kpDirNone},
                  {"/a/+P", "", kpDirNone},
                  {"/b/+p", "", kpDirNone},
              });
  EXPECT_TRUE(host().callLog().empty());
  EXPECT_TRUE(host().warnings().empty());
  EXPECT_TRUE(kpIsSameDir(kpFindDirFullName(path, cwd_.c_str()), kpGetCWD(path)));
}

TEST_F(FindDirFullName, IgnoresLetterCaseOnACaseInsensitivePath) {
  kpPath path = makePath(kpCaseInsensitive);
  kpAddDirsString(path, "/a:/b", kpAddAtEnd);
  // Each part of the query is matched without regard to case, and the directory found gives its
  // name as it is spelled in the tree, not as in the query.
  check(path, {
                  {"/A", "/a", kpDirPath},
                  {"/a/@q", "/a/@Q", kpDirClass},
                  {"/B/@q", "/b/@Q", kpDirClass},
                  {"/A/+P/+Q", "/a/+p/+q", kpDirPackage},
                  {"/A/+P/Private", "/a/+p/private", kpDirPrivate},
              });
}

TEST_F(FindDirFullName, DirectoriesOffTheListAreNotFound) {
  kpPath path = makePath();
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  // The handle a still holds the removed item, yet neither /a nor the directories it contained can
  // be reached by name any more.
  kpRemoveDir(a);
  check(path, {{"/a", "", kpDirNone}, {"/a/@Q", "", kpDirNone}, {"/a/private", "", kpDirNone}});
}

TEST_F(FindDirFullName, FallsBackToAPathDirectoryWhenNoSpecialDirectoryMatches) {
  // A case-sensitive path accepts /x/Private as a directory of its own.
  host().addTree({"/x/Private/", "/x/f.k"});
  kpPath path = makePath(kpCaseSensitive);
  kpDir dir = kpAddDir(path, "/x/Private", kpAddAtEnd);
  ASSERT_EQ(kpGetDirType(dir), kpDirPath);
  // The name looks like a private directory of /x, but /x is not on the path, so the lookup has to
  // compare it with the path directories as well. The lower-case spelling below finds nothing
  // because that comparison respects case here.
  EXPECT_TRUE(kpIsSameDir(kpFindDirFullName(path, "/x/Private"), dir));
  EXPECT_EQ(kpGetDirType(kpFindDirFullName(path, "/x/private")), kpDirNone);
}

TEST_F(FindDirFullName, FindsACurrentDirectoryWithASpecialLookingName) {
  host().addTree({"/w/@Q/", "/w/+p/", "/w/private/"});
  kpPath owner = makePath(kpCaseSensitive, "owner");
  kpPath path = makePath(kpCaseSensitive, "second");
  // kpAddDir refuses names of these three kinds, but a current directory may carry them. The
  // lookup therefore has to consider the current directory too, and not just search for a parent
  // that contains the special directory.
  for (const char* name : {"/w/@Q", "/w/+p", "/w/private"}) {
    // A null return means that the name was accepted. The assertion stops the test otherwise, as
    // the checks below would then compare against the previous current directory.
    ASSERT_EQ(kpSetCWDName(path, name), nullptr) << name;
    ASSERT_EQ(dirName(kpGetCWD(path)), name);
    kpDir found = kpFindDirFullName(path, name);
    EXPECT_TRUE(kpIsSameDir(found, kpGetCWD(path))) << name;
    EXPECT_EQ(kpGetDirType(found), kpDirCurrent) << name;
  }
}

TEST_F(FindDirFullName, AnOverLongNameIsReportedAndFindsNothing) {
  kpPath path = makePath();
  // Over the limit of 1024, yet short enough for the warning to quote the name whole.
  std::string name = bxtest::longDirName(1100);
  EXPECT_EQ(kpGetDirType(kpFindDirFullName(path, name.c_str())), kpDirNone);
  EXPECT_EQ(host().warnings(), Names{"Directory name too long: " + name});
}

// ---- Pruning.

TEST_F(DirList, DeletingNonexistentDirectoriesAsksEachDirectoryOnceButNeverTheCurrentOne) {
  host().addTree({"/a/", "/b/", "/c/", "/d/", "/e/"});
  kpPath path = makePath();
  kpAddDirsString(path, "/a:/b:/c:/d:/e", kpAddAtEnd);
  // /b and /c are neighbours, and /e is last. Once /b is gone, /c moves into its position, so a
  // walk that simply stepped on to the next position would skip it. The expected questions, one
  // for each of the five names in order, rule that out.
  host().remove("/b");
  host().remove("/c");
  host().remove("/e");
  // The current directory is missing on the host as well, yet it must stay listed, and the
  // question list below shows that it is not even asked about.
  host().remove(cwd_);
  forget();

  kpDeleteNonExistentDirectories(path);
  EXPECT_EQ(listedDirs(path), (Names{cwd_, "/a", "/d"}));
  EXPECT_EQ(host().callArguments(Callback::IsDirectory), (Names{"/a", "/b", "/c", "/d", "/e"}));
  EXPECT_EQ(eventLog(), (Names{"4 /b", "4 /c", "4 /e"}));
}

}  // namespace

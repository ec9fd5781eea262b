// The current-directory slot: changing it on the path that owns the
// process's working directory (a real chdir) and on other paths (a name
// only), every refusal with its restore call, the events of a change,
// hiding, and a slot that was never filled.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bxkpath.h"
#include "dir/items.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace {

using bxtest::Callback;
using bxtest::EventRecord;
using bxtest::FakeHost;

// The buffer holds the 1280-byte name limit and a terminator. It starts zeroed, so a call that
// writes nothing gives "".
std::string nameOf(const kpDir& dir) {
  char buffer[1281] = {0};
  kpGetDirName(dir, buffer);
  return buffer;
}

// "(none)" marks a path whose current-directory slot gives no name, which an empty string would
// hide.
std::string cwdNameOf(const kpPath& path) {
  char buffer[1281] = {0};
  return kpGetCWDName(path, buffer, sizeof buffer) != nullptr ? buffer : "(none)";
}

// Asks the item behind the handle directly, so it tells what the last listing left there. A null
// handle counts as holding nothing.
bool holdsFile(const kpDir& dir, const char* entry) {
  return dir.get() != nullptr && dir.get()->findFile(entry) != nullptr;
}

// Adds up all kinds of children. The private directory is a single pointer and counts as 0 or 1,
// so a directory with f.k, @Q, private and sub gives 4.
size_t childCount(const kpDir& dir) {
  PathAllDirItemInfo* item = dir.get();
  if (item == nullptr) return 0;
  return item->files.size() + item->classDirs.size() + item->packageDirs.size() +
         item->subDirs.size() + (item->privateDir != nullptr ? 1 : 0);
}

// The full names of the path's directories in position order, walked the
// way a host walks them.
std::vector<std::string> listOf(const kpPath& path) {
  std::vector<std::string> names;
  // Asking for the directory after the null one gives the first position, and a result of type
  // kpDirNone ends the walk. An empty path therefore gives an empty list.
  for (kpDir dir = kpGetNextPathDir(kpGetNullDir(path)); kpGetDirType(dir) != kpDirNone;
       dir = kpGetNextPathDir(dir)) {
    names.push_back(nameOf(dir));
  }
  return names;
}

// Turns each event into "name directory" so that a whole sequence can be compared at once. Events
// without a directory keep the blank, hence the expected "CWDChanging " and "CWDChanged ".
std::vector<std::string> described(const std::vector<EventRecord>& events) {
  std::vector<std::string> out;
  for (const EventRecord& r : events) {
    out.push_back(std::string(bxtest::eventName(r.event)) + " " + r.dirName);
  }
  return out;
}

// The order of creation decides what a path may do, so each test gets its path from makeOwner or
// makeSecond, or creates the first one itself after preparing the host.
class CurrentDirTest : public bxtest::FakeHostTest {
 protected:
  // The first path created: it owns the process's working directory.
  kpPath makeOwner(const char* name = "owner") {
    // Must come before the path is created: if the host does not know the working directory, the
    // slot stays unfilled and the check below fails.
    host().addProcessCwd();
    kpPath path = kpCreatePathWithPreFrozen(0, name, nullptr, kpCaseSensitive, false);
    EXPECT_EQ(kpGetDirType(kpGetCWD(path)), kpDirCurrent);
    return path;
  }

  // A path created while another exists: it only records names. Its
  // current directory starts as /start.
  kpPath makeSecond() {
    owner_ = makeOwner();
    // s.k serves as a marker: tests look for it after a refused change to show that the old
    // listing is still there.
    host().addTree({"/start/s.k"});
    kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCaseSensitive, false);
    EXPECT_EQ(kpSetCWDName(path, "/start"), nullptr);
    // Drops what the setup caused, so that tests can compare complete call logs and event lists.
    host().resetCalls();
    host().clearMessages();
    host().clearEvents();
    return path;
  }

  // Filled by makeSecond only. Tests that call makeOwner themselves use the path it returns.
  kpPath owner_;
};

// ---- The path that owns the process's working directory.

TEST_F(CurrentDirTest, TheOwnerEntersTheDirectoryAndKeepsTheNameTheSystemGivesIt) {
  bxtest::TempDir tmp;
  std::string real = tmp.makeDir("real");
  // The link makes the name given and the name the system reports differ, so storing the given
  // text would fail the test.
  ASSERT_EQ(symlink(real.c_str(), (tmp / "link").c_str()), 0);
  bxtest::ScopedChdir back(tmp.path());

  // Six spellings of one directory: through the link, relative to the temporary directory, with a
  // trailing slash and with "..". All must end as the same stored name.
  const std::string names[] = {tmp / "link", "link",   real + "/",
                               "real",       "./real", real + "/../real"};
  for (const std::string& given : names) {
    SCOPED_TRACE(given);
    // Each round needs a fresh library state. A path left from the round before would make the
    // next one a second path, which records names without entering anything.
    kpTerminate();
    host().reset();
    host().install();
    // The round before left the process inside the real directory, from where the relative names
    // "link" and "real" would not resolve.
    ASSERT_EQ(chdir(tmp.path().c_str()), 0);
    host().addDir(tmp.path());
    host().addTree({real + "/f.k"});
    // Makes the host's callback really move the process, which the check of processCwd below
    // depends on.
    host().setRealChdir(true);
    kpPath path = kpCreatePathWithPreFrozen(0, "owner", nullptr, kpCaseSensitive, false);
    ASSERT_EQ(cwdNameOf(path), tmp.path());
    // Registered after the path is created, so the events checked below are those of the change
    // alone.
    kpRegisterPathInterest(path, FakeHost::listener());
    host().resetCalls();

    EXPECT_EQ(kpSetCWDName(path, given.c_str()), nullptr);
    EXPECT_EQ(FakeHost::processCwd(), real);
    EXPECT_EQ(cwdNameOf(path), real);
    // The directory is entered under the name as given, but listed under the name read back from
    // the system afterwards.
    EXPECT_EQ(host().callArguments(Callback::ChangeDirectory), (std::vector<std::string>{given}));
    EXPECT_EQ(host().callArguments(Callback::ReadDirectory), (std::vector<std::string>{real}));
    kpDir cwd = kpGetCWD(path);
    EXPECT_EQ(kpGetDirType(cwd), kpDirCurrent);
    EXPECT_TRUE(holdsFile(cwd, "f.k"));
    EXPECT_EQ(described(host().events()),
              (std::vector<std::string>{"CWDChanging ", "DirRemoved " + tmp.path(),
                                        "DirAdded " + real, "CWDChanged "}));
    // The new directory takes over the slot of the old one instead of being added to the path.
    EXPECT_EQ(kpGetNumPathDirs(path), 1);
  }
}

// Two of the names can be entered on disk and are turned down only afterwards, when the process
// has already moved. The way back is a second ChangeDirectory call with the old name; without it
// the process would stand in a directory that the path does not show.
TEST_F(CurrentDirTest, TheOwnerGoesBackWhenTheDirectoryItEnteredIsRefused) {
  bxtest::TempDir tmp;
  std::string unknown = tmp.makeDir("unknown");  // on disk, not known to the host
  std::string denied = tmp.makeDir("denied");
  bxtest::ScopedChdir back(tmp.path());
  host().addDir(tmp.path());
  host().addTree({tmp.path() + "/t.k"});
  host().addDir(denied);
  host().setAccessibility(denied, kpDirPermissionDenied);
  host().setRealChdir(true);
  kpPath path = kpCreatePathWithPreFrozen(0, "owner", nullptr, kpCaseSensitive, false);
  kpDir before = kpGetCWD(path);
  ASSERT_EQ(nameOf(before), tmp.path());
  kpRegisterPathInterest(path, FakeHost::listener());

  struct Case {
    std::string name;
    const char* text;
  };
  const Case cases[] = {
      {unknown, "Name is nonexistent or not a directory"},
      {denied, "Directory permission denied"},
      {tmp / "nowhere", "Name is nonexistent or not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host().resetCalls();
    const char* text = kpSetCWDName(path, c.name.c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.text);
    // The attempt and then the return. For the name that is not on disk the first call already
    // fails, and the return is still made.
    EXPECT_EQ(host().callArguments(Callback::ChangeDirectory),
              (std::vector<std::string>{c.name, tmp.path()}));
    EXPECT_EQ(FakeHost::processCwd(), tmp.path());
    // The same item must stay in the slot with its listing, not an equal one built again under the
    // old name.
    EXPECT_TRUE(kpIsSameDir(kpGetCWD(path), before));
    EXPECT_TRUE(kpIsDirHandleValid(before));
    EXPECT_TRUE(holdsFile(before, "t.k"));
    EXPECT_EQ(kpGetNumPathDirs(path), 1);
    EXPECT_TRUE(host().events().empty());
    // The refusal is settled before any listing is read, so a failed change costs no directory
    // read and sends no event.
    EXPECT_EQ(host().calls(Callback::ReadDirectory), 0u);
  }
}

TEST_F(CurrentDirTest, TheOwnerReportsTheStateOfADirectoryItCouldNotEnter) {
  kpPath path = makeOwner();
  host().addTree({"/a/f.k", "/b/f.k", "/fine/f.k", "/denied/", "/odd/"});
  kpAddDir(path, "/a", kpAddAtEnd);
  kpAddDir(path, "/b", kpAddAtEnd);
  host().setAccessibility("/denied", kpDirPermissionDenied);
  // A number cast to the type instead of a named state, to reach the general text "Directory
  // access failure".
  host().setAccessibility("/odd", static_cast<kpDirAccessibility>(2));
  // Switched on only after the path and its directories are set up, so that it affects just the
  // changes tested below.
  host().setChangeDirectoryFails(true);
  kpDir before = kpGetCWD(path);
  kpRegisterPathInterest(path, FakeHost::listener());
  std::string saved = FakeHost::processCwd();

  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      // The host saw nothing wrong, yet the directory could not be entered.
      {"/fine", "Name is nonexistent or not a directory"},
      {"/denied", "Directory permission denied"},
      {"/odd", "Directory access failure"},
      {"/missing", "Name is nonexistent or not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host().resetCalls();
    const char* text = kpSetCWDName(path, c.name);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.text);
    // The old directory is asked for again even though the process never left it.
    EXPECT_EQ(host().callArguments(Callback::ChangeDirectory),
              (std::vector<std::string>{c.name, saved}));
    // The state is asked for once, after entering failed, and serves to choose the message. A
    // directory the host finds in order still fails here, with the text for a missing one.
    EXPECT_EQ(host().callArguments(Callback::DirAccessibility), (std::vector<std::string>{c.name}));
    EXPECT_EQ(host().calls(Callback::ReadDirectory), 0u);
    EXPECT_TRUE(kpIsSameDir(kpGetCWD(path), before));
    EXPECT_EQ(listOf(path), (std::vector<std::string>{saved, "/a", "/b"}));
    EXPECT_TRUE(host().events().empty());
  }
}

// ---- Other paths: the name only.

TEST_F(CurrentDirTest, ASecondPathRecordsTheNormalisedNameWithoutChangingDirectory) {
  kpPath path = makeSecond();
  host().addTree({"/x/f.k", "rel/g.k"});
  // Both are noted before the loop, since a change on this path must move neither the process nor
  // the path that owns its directory.
  std::string process = FakeHost::processCwd();
  std::string ownerCwd = cwdNameOf(owner_);

  // Trailing slashes are dropped however many there are, so "/x///" is stored as "/x". A relative
  // name stays relative and is not completed from the working directory.
  struct Case {
    const char* given;
    const char* stored;
    const char* file;
  };
  const Case cases[] = {
      {"/x/", "/x", "f.k"},
      {"/x///", "/x", "f.k"},
      {"rel", "rel", "g.k"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    host().resetCalls();
    EXPECT_EQ(kpSetCWDName(path, c.given), nullptr);
    EXPECT_EQ(cwdNameOf(path), c.stored);
    // A successful change here makes no ChangeDirectory call at all; the refusals in the next test
    // make one, to restore.
    EXPECT_EQ(host().calls(Callback::ChangeDirectory), 0u);
    // Check and listing both use the stored name, so the host never hears the trailing slashes.
    EXPECT_EQ(host().callArguments(Callback::DirAccessibility),
              (std::vector<std::string>{c.stored}));
    EXPECT_EQ(host().callArguments(Callback::ReadDirectory), (std::vector<std::string>{c.stored}));
    kpDir cwd = kpGetCWD(path);
    EXPECT_EQ(kpGetDirType(cwd), kpDirCurrent);
    EXPECT_TRUE(holdsFile(cwd, c.file));
    EXPECT_EQ(FakeHost::processCwd(), process);
    EXPECT_EQ(cwdNameOf(owner_), ownerCwd);
  }
}

// The length check comes first and refuses without calling the host. Each later refusal hands the
// process's working directory to ChangeDirectory once, although this path never changed it.
TEST_F(CurrentDirTest, ARefusedNameLeavesTheListAloneAndRestoresTheWorkingDirectory) {
  kpPath path = makeSecond();
  host().addTree({"/a/f.k", "/denied/", "/odd/", "/file.k"});
  host().setAccessibility("/denied", kpDirPermissionDenied);
  host().setAccessibility("/odd", static_cast<kpDirAccessibility>(7));
  kpAddDir(path, "/a", kpAddAtEnd);
  kpDir before = kpGetCWD(path);
  kpRegisterPathInterest(path, FakeHost::listener());
  std::string saved = FakeHost::processCwd();
  std::string longName = "/" + std::string(1024, 'n');     // 1025 bytes
  // Exactly at the limit: 1 + 1023 = 1024 bytes pass the length check, so this name is refused
  // only because it does not exist.
  std::string longestName = "/" + std::string(1023, 'n');  // 1024 bytes

  struct Case {
    std::string name;
    const char* text;
    // Whether the working directory is set again after the refusal, which is skipped only for the
    // name that is too long.
    bool restores;
  };
  const Case cases[] = {
      {longName, "Directory name too long", false},
      {longestName, "Name is nonexistent or not a directory", true},
      {"", "Failed to change current directory", true},
      {"/denied", "Directory permission denied", true},
      {"/missing", "Name is nonexistent or not a directory", true},
      {"/file.k", "Name is nonexistent or not a directory", true},
      {"/odd", "Directory access failure", true},
  };
  for (const Case& c : cases) {
    // Shortened because two of the names are over a thousand bytes long.
    SCOPED_TRACE(c.name.substr(0, 40));
    host().resetCalls();
    host().clearEvents();
    const char* text = kpSetCWDName(path, c.name.c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(host().callArguments(Callback::ChangeDirectory),
              c.restores ? std::vector<std::string>{saved} : std::vector<std::string>{});
    if (!c.restores) {
      EXPECT_TRUE(host().callLog().empty());
    }
    EXPECT_EQ(host().calls(Callback::ReadDirectory), 0u);
    EXPECT_TRUE(kpIsSameDir(kpGetCWD(path), before));
    EXPECT_TRUE(kpIsDirHandleValid(before));
    EXPECT_TRUE(holdsFile(before, "s.k"));
    // Neither the order nor the number of directories may change, so /start must still come first.
    EXPECT_EQ(listOf(path), (std::vector<std::string>{"/start", "/a"}));
    EXPECT_TRUE(host().events().empty());
  }
}

// The three bytes of "~/x" pass the first length check. With HOME at 1101 bytes the expanded name
// has 1101 + 2 = 1103, more than the 1024 accepted above, and the change ends with the general
// text. The exact reason goes to the host as a warning that quotes the name as given.
TEST_F(CurrentDirTest, ANameTooLongOnceExpandedFailsTheChange) {
  kpPath path = makeSecond();
  const char* oldHome = getenv("HOME");
  // Copied at once, because the next setenv may invalidate the pointer that getenv returned.
  std::string savedHome = oldHome != nullptr ? oldHome : "";
  setenv("HOME", ("/" + std::string(1100, 'h')).c_str(), 1);
  const char* text = kpSetCWDName(path, "~/x");
  // HOME is put back before the first assertion: ASSERT_NE leaves the function when it fails, and
  // later tests would then run with the long value. A variable that was not set is removed again,
  // not set to "".
  if (oldHome != nullptr) {
    setenv("HOME", savedHome.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Failed to change current directory");
  EXPECT_EQ(host().warnings(), (std::vector<std::string>{"Directory name too long: ~/x"}));
  EXPECT_EQ(host().callArguments(Callback::ChangeDirectory),
            (std::vector<std::string>{FakeHost::processCwd()}));
  EXPECT_EQ(cwdNameOf(path), "/start");
}

TEST_F(CurrentDirTest, AMissingNameOrPathIsReportedWithoutCallingTheHost) {
  kpPath path = makeOwner();
  host().resetCalls();
  const char* text = kpSetCWDName(path, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "No directory specified");
  // Null is also what a successful change returns, so the result alone does not tell a caller that
  // there was no path to change.
  EXPECT_EQ(kpSetCWDName(kpPath(), "/x"), nullptr);
  // A second handle taken before the removal, so that the calls below can be tried on a removed
  // path.
  kpPath removed = path;
  kpRemovePath(path);
  EXPECT_EQ(kpSetCWDName(removed, "/x"), nullptr);
  char buffer[16];
  EXPECT_EQ(kpGetCWDName(removed, buffer, sizeof buffer), nullptr);
  EXPECT_TRUE(host().callLog().empty());
  EXPECT_TRUE(host().diagnostics().empty());

  // The checking calls say so on a removed or null path.
  EXPECT_EQ(kpGetDirType(kpGetCWD(removed)), kpDirNone);
  kpHideCWD(removed, true);
  EXPECT_FALSE(kpIsCWDOnPath(removed));
  EXPECT_FALSE(kpIsCWDOnPath(kpPath()));
  // One diagnostic for each checking call: kpGetCWD, kpHideCWD and kpIsCWDOnPath twice. The calls
  // that set or copy the name stay silent.
  EXPECT_EQ(host().diagnostics(), std::vector<std::string>(4, "asserted here\n"));
  EXPECT_TRUE(host().callLog().empty());
}

// ---- The events of a change.

TEST_F(CurrentDirTest, ASuccessfulChangeAnnouncesItselfAndReadsRelativeDirectoriesAgain) {
  // /old is entered first because, unlike /start, it has a class directory, whose removal must be
  // announced too.
  kpPath path = makeSecond();
  host().addTree(
      {"/old/o.k", "/old/@Q/Q.k", "/new/n.k", "/new/@N/N.k", "/a/f.k", "rel1/r.k", "rel2/s.k"});
  ASSERT_EQ(kpSetCWDName(path, "/old"), nullptr);
  kpAddDir(path, "rel1", kpAddAtEnd);
  // An absolute directory between two relative ones: it must be passed over, and the relative ones
  // must be read in path order.
  kpAddDir(path, "/a", kpAddAtEnd);
  kpAddDir(path, "rel2", kpAddAtEnd);
  kpDir oldCwd = kpGetCWD(path);
  kpRegisterPathInterest(path, FakeHost::listener());
  host().resetCalls();

  ASSERT_EQ(kpSetCWDName(path, "/new"), nullptr);
  // On removal a directory is announced before what lies below it, on addition after it, and the
  // relative directories follow once the new current directory is in place. CWDChanging and
  // CWDChanged enclose the whole sequence.
  EXPECT_EQ(described(host().events()),
            (std::vector<std::string>{"CWDChanging ", "DirRemoved /old", "DirRemoved /old/@Q",
                                      "DirAdded /new/@N", "DirAdded /new", "DirReloaded rel1",
                                      "DirReloaded rel2", "CWDChanged "}));
  std::vector<EventRecord> added = host().eventsOf(kpEventDirAdded);
  // ASSERT and not EXPECT, because the next line indexes the second entry, which is /new itself
  // after its class directory.
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[1].dirType, kpDirCurrent);
  EXPECT_EQ(host().eventsOf(kpEventCWDChanging)[0].dirType, kpDirNone);
  EXPECT_EQ(host().eventsOf(kpEventCWDChanged)[0].dirType, kpDirNone);

  // Only the new directory and the relative ones were read.
  EXPECT_EQ(host().callArguments(Callback::ReadDirectory),
            (std::vector<std::string>{"/new", "/new/@N", "rel1", "rel2"}));
  EXPECT_EQ(listOf(path), (std::vector<std::string>{"/new", "rel1", "/a", "rel2"}));

  // The old item left the tree; its handle still works.
  EXPECT_FALSE(kpIsDirHandleValid(oldCwd));
  // Tells a listener or caller holding the old handle what it can still do: ask for the name,
  // though the directory is no longer part of a path.
  EXPECT_EQ(nameOf(oldCwd), "/old");
  EXPECT_TRUE(kpIsDirHandleValid(kpGetCWD(path)));
}

TEST_F(CurrentDirTest, RelativeDirectoriesAreReadAgainAgainstTheNewCurrentDirectory) {
  kpPath path = makeSecond();
  host().addTree({"/new/n.k", "rel/r.k", "rel/@C/C.k", "gone/g.k", "frz/f.k"});
  kpDir rel = kpAddDir(path, "rel", kpAddAtEnd);
  kpDir gone = kpAddDir(path, "gone", kpAddAtEnd);
  kpDir frz = kpAddDir(path, "frz", kpAddAtEnd);
  // The test rests on this: an absolute directory would not be read again after the change.
  ASSERT_FALSE(kpIsAbsoluteDir(rel));
  kpFreeze(frz);
  // Removed from the host after it was added, so the path still lists a directory that can no
  // longer be read.
  host().remove("gone");
  kpRegisterPathInterest(path, FakeHost::listener());
  host().resetCalls();

  ASSERT_EQ(kpSetCWDName(path, "/new"), nullptr);
  // All three are announced as reloaded, including the one whose listing failed.
  EXPECT_EQ(described(host().eventsOf(kpEventDirReloaded)),
            (std::vector<std::string>{"DirReloaded rel", "DirReloaded gone", "DirReloaded frz"}));

  // An existing one gets a new baseline, is listed again, and what lies
  // below it is checked as usual.
  std::vector<std::string> relCalls;
  // Picks the calls whose argument starts with "rel", which here means the directory itself and
  // its class directory, and keeps them in the order they were made.
  for (const bxtest::CallRecord& call : host().callLog()) {
    if (call.argument.compare(0, 3, "rel") == 0) {
      relCalls.push_back(std::string(bxtest::callbackName(call.callback)) + " " + call.argument);
    }
  }
  EXPECT_EQ(relCalls, (std::vector<std::string>{"isDirectory rel", "modificationTime rel",
                                                "modificationTime rel", "readDirectory rel",
                                                "isDirectory rel/@C", "modificationTime rel/@C"}));
  EXPECT_TRUE(holdsFile(rel, "r.k"));

  // One that no longer exists is read as empty and stays due for a read
  // (its listing failed); a frozen one is read too and is no longer frozen.
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "gone"), 1u);
  // The directory keeps its position and its handle though it is gone. Only its contents are
  // dropped.
  EXPECT_EQ(childCount(gone), 0u);
  EXPECT_EQ(gone.get()->refreshState, DirStale);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "frz"), 1u);
  EXPECT_FALSE(kpIsFrozen(frz));
  // These two were listed successfully, so no further read is due for them.
  for (const kpDir& dir : {rel, frz}) EXPECT_EQ(dir.get()->refreshState, DirCurrent);
  EXPECT_EQ(listOf(path), (std::vector<std::string>{"/new", "rel", "gone", "frz"}));
}

// ---- Hiding.

TEST_F(CurrentDirTest, HidingEmptiesTheCurrentDirectoryUntilItIsReadAgain) {
  kpPath path = makeSecond();
  host().addTree({"/x/f.k", "/x/@Q/Q.k", "/x/private/p.k", "/x/sub/", "/a/g.k"});
  ASSERT_EQ(kpSetCWDName(path, "/x"), nullptr);
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  kpDir cwd = kpGetCWD(path);
  // Counts f.k, @Q, private and sub, so the drop to 0 below shows that every kind of child is
  // cleared.
  ASSERT_EQ(childCount(cwd), 4u);
  kpRegisterPathInterest(path, FakeHost::listener());
  host().resetCalls();

  kpHideCWD(path, true);
  EXPECT_EQ(childCount(cwd), 0u);
  // Only the class directory and the private directory are announced. The file and the plain
  // subdirectory go without an event, and so does /x, which stays on the path.
  EXPECT_EQ(described(host().events()),
            (std::vector<std::string>{"DirRemoved /x/@Q", "DirRemoved /x/private"}));
  EXPECT_TRUE(host().callLog().empty());

  // Read again while hidden: an empty listing, the host is not asked.
  kpRefreshAllDirectories(path, kpRefreshForce);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/x"), 0u);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a"), 1u);
  EXPECT_EQ(childCount(cwd), 0u);
  EXPECT_TRUE(holdsFile(a, "g.k"));

  // Showing it again reads nothing by itself.
  kpHideCWD(path, false);
  EXPECT_EQ(childCount(cwd), 0u);
  // The read has to be asked for explicitly. A caller that only ends the hiding keeps an empty
  // directory.
  kpRefreshDirectory(cwd, kpRefreshForce);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/x"), 1u);
  EXPECT_EQ(childCount(cwd), 4u);
  EXPECT_TRUE(holdsFile(cwd, "f.k"));
}

TEST_F(CurrentDirTest, HidingLastsAcrossChangesAndCoversTheSameDirectoryElsewhereOnThePath) {
  kpPath path = makeSecond();
  host().addTree({"/x/f.k", "/y/g.k", "/z/h.k"});
  // Set while /start is current, to show that hiding belongs to the path and not to the directory
  // that was current at the time.
  kpHideCWD(path, true);

  ASSERT_EQ(kpSetCWDName(path, "/y"), nullptr);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/y"), 0u);
  EXPECT_EQ(childCount(kpGetCWD(path)), 0u);

  // The same directory at a later position reads as empty too; others not.
  kpDir y = kpAddDir(path, "/y", kpAddAtEnd);
  kpDir z = kpAddDir(path, "/z", kpAddAtEnd);
  ASSERT_EQ(kpGetDirType(y), kpDirPath);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/y"), 0u);
  EXPECT_EQ(childCount(y), 0u);
  EXPECT_TRUE(holdsFile(z, "h.k"));

  kpHideCWD(path, false);
  // Ending the hiding leaves both entries for /y empty, so all directories are read again before
  // their contents are checked.
  kpRefreshAllDirectories(path, kpRefreshForce);
  EXPECT_TRUE(holdsFile(kpGetCWD(path), "g.k"));
  EXPECT_TRUE(holdsFile(y, "g.k"));
}

// ---- A slot that was never filled.

TEST_F(CurrentDirTest, ASlotNeverFilledGivesNeutralAnswersUntilAChangeFillsIt) {
  // The slot can stay empty for two reasons: the host does not know the working directory, or it
  // knows it and denies access. Both must behave alike.
  for (bool known : {false, true}) {
    SCOPED_TRACE(known ? "working directory refused" : "working directory unknown");
    // Starts again without paths, so that the first one created in each round is the owner once
    // more.
    kpTerminate();
    host().reset();
    host().install();
    if (known) {
      host().setAccessibility(host().addProcessCwd(), kpDirPermissionDenied);
    }
    kpPath owner = kpCreatePathWithPreFrozen(0, "owner", nullptr, kpCaseSensitive, false);
    kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCaseSensitive, false);
    host().addTree({"/x/f.k"});
    // Drops the messages of the setup, so the check for no diagnostics covers only the calls in
    // the loop below.
    host().clearMessages();
    for (const kpPath& p : {owner, path}) {
      EXPECT_EQ(kpGetNumPathDirs(p), 0);
      kpDir cwd = kpGetCWD(p);
      EXPECT_EQ(kpGetDirType(cwd), kpDirNone);
      // The answer is the path's own null directory, so a caller can pass it on, for instance to
      // start a walk.
      EXPECT_TRUE(kpIsSameDir(cwd, kpGetNullDir(p)));
      kpHideCWD(p, true);
      EXPECT_FALSE(kpIsCWDOnPath(p));
      char buffer[64];
      EXPECT_EQ(kpGetCWDName(p, buffer, sizeof buffer), nullptr);
      EXPECT_EQ(kpGetDirType(kpGetNextPathDir(kpGetNullDir(p))), kpDirNone);
    }
    // An empty slot is a normal state and is not reported, unlike a null or removed path, for
    // which the same calls give a diagnostic.
    EXPECT_TRUE(host().diagnostics().empty());

    // The first change appends the slot; hiding asked for earlier did
    // nothing, so the new directory is read.
    EXPECT_EQ(kpSetCWDName(path, "/x"), nullptr);
    EXPECT_EQ(kpGetNumPathDirs(path), 1);
    EXPECT_EQ(cwdNameOf(path), "/x");
    EXPECT_EQ(kpGetDirType(kpGetCWD(path)), kpDirCurrent);
    EXPECT_TRUE(holdsFile(kpGetCWD(path), "f.k"));
  }
}

// ---- The current directory and the rest of the path.

TEST_F(CurrentDirTest, TheCurrentDirectoryCanAlsoStandElsewhereOnThePath) {
  kpPath path = makeSecond();
  host().addTree({"/x/f.k", "/y/g.k"});
  ASSERT_EQ(kpSetCWDName(path, "/x"), nullptr);
  kpDir cwd = kpGetCWD(path);
  // The slot itself does not count: the answer turns true only when the same directory also stands
  // at another position.
  EXPECT_FALSE(kpIsCWDOnPath(path));

  kpDir x = kpAddDir(path, "/x", kpAddAtEnd);
  ASSERT_EQ(kpGetDirType(x), kpDirPath);
  // Two separate items share one name. The slot and the added directory keep their own handles.
  EXPECT_FALSE(kpIsSameDir(x, cwd));
  EXPECT_TRUE(kpIsCWDOnPath(path));
  EXPECT_TRUE(kpIsPathDirAlsoCWD(x));
  EXPECT_FALSE(kpIsPathDirAlsoCWD(cwd));
  // With both in place, the lookup by full name gives the current directory and not the added one.
  EXPECT_TRUE(kpIsSameDir(kpFindDirFullName(path, "/x"), cwd));

  ASSERT_EQ(kpSetCWDName(path, "/y"), nullptr);
  EXPECT_FALSE(kpIsCWDOnPath(path));
  EXPECT_FALSE(kpIsPathDirAlsoCWD(x));
  // Once the slot has moved on to /y, the name /x leads to the added directory again.
  EXPECT_TRUE(kpIsSameDir(kpFindDirFullName(path, "/x"), x));

  ASSERT_EQ(kpSetCWDName(path, "/x"), nullptr);
  // Returning to /x makes the answer true again without adding anything, so it follows the current
  // directory and not the moment of adding.
  EXPECT_TRUE(kpIsCWDOnPath(path));
  kpRemoveDir(x);
  EXPECT_FALSE(kpIsCWDOnPath(path));
  EXPECT_EQ(listOf(path), (std::vector<std::string>{"/x"}));
}

// The root directory is filed and looked up under the one key "/", as the
// current directory and as a directory added to the path alike.
TEST_F(CurrentDirTest, TheRootAsCurrentDirectoryIsNamedLikeAnAddedRoot) {
  kpPath path = makeSecond();
  ASSERT_EQ(kpSetCWDName(path, "/"), nullptr);
  kpDir cwd = kpGetCWD(path);
  // Dropping trailing slashes must spare the root, whose whole name is one slash.
  EXPECT_EQ(cwdNameOf(path), "/");
  EXPECT_STREQ(kpGetBaseDirName(cwd), "/");
  EXPECT_TRUE(kpIsSameDir(kpFindDirFullName(path, "/"), cwd));
  EXPECT_FALSE(kpIsCWDOnPath(path));
  kpDir root = kpAddDir(path, "/", kpAddAtEnd);
  ASSERT_EQ(kpGetDirType(root), kpDirPath);
  EXPECT_TRUE(kpIsCWDOnPath(path));
  EXPECT_TRUE(kpIsPathDirAlsoCWD(root));
  // The current directory wins the lookup for the root too, as it does for other names.
  EXPECT_TRUE(kpIsSameDir(kpFindDirFullName(path, "/"), cwd));
}

// The size counts the terminator, so 4 leaves room for "/ab" and the full five characters of
// "/abcd" need 6. A longer name is cut without any sign in the return value.
TEST_F(CurrentDirTest, TheNameIsCopiedIntoTheCallersBufferUpToItsSize) {
  kpPath path = makeSecond();
  host().addTree({"/abcd/"});
  ASSERT_EQ(kpSetCWDName(path, "/abcd"), nullptr);
  struct Case {
    unsigned int size;
    const char* expected;
  };
  const Case cases[] = {{1, ""}, {4, "/ab"}, {5, "/abc"}, {6, "/abcd"}, {64, "/abcd"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    char buffer[80];
    // The filler makes a write past the given size visible at buffer[size]. The array has 80
    // bytes, so that index is valid for the largest size, 64, as well.
    memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(kpGetCWDName(path, buffer, c.size), buffer);
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(buffer[c.size], 'Z');
  }
  char buffer[8] = "keep";
  // With size 0 not even a terminator fits, so the call returns null and leaves the buffer alone.
  EXPECT_EQ(kpGetCWDName(path, buffer, 0), nullptr);
  EXPECT_STREQ(buffer, "keep");
}

}  // namespace

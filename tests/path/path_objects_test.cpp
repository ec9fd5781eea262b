// Path objects: default and per-path callbacks, message functions, creation
// and its refusals, the registry, handle counting, removal and termination,
// and the settings that are accepted without effect.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dir/items.h"
#include "dir/items_test_helpers.h"
#include "host/messages.h"
#include "path/path_mgr.h"
#include "support/fake_host.h"

namespace {

using bxtest::blocksInUse;
using bxtest::Callback;
using bxtest::dirName;
using bxtest::FakeHost;
using Names = std::vector<std::string>;

// Collects what went wrong in a process whose failures gtest cannot see.
class Checks {
 public:
  // Adds to the list and carries on after a failure, so one run reports every broken check. An
  // empty list means that all checks held.
  void expect(bool ok, const std::string& what) {
    if (!ok) failures_ += what + "; ";
  }
  const std::string& failures() const { return failures_; }

 private:
  std::string failures_;
};

// Runs body in a newly started copy of this test program, where the library
// is as loaded: no callbacks, no message functions, no paths.
void expectInFreshProcess(std::string (*body)()) {
  // The threadsafe style starts the test binary again instead of forking it, so the child does not
  // inherit callbacks or paths that earlier tests set up in this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child passes with exit code 0 and the ok text on stderr. On failure the collected text is
  // printed instead, so gtest shows it along with the mismatch. _exit skips the exit handlers and
  // static destructors, hence the explicit flush before it.
  EXPECT_EXIT(
      {
        std::string failures = body();
        fprintf(stderr, "%s", failures.empty() ? "fresh process ok" : failures.c_str());
        fflush(stderr);
        _exit(failures.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "fresh process ok");
}

const char kNotAllSet[] = "Cannot construct a Path until all default I/O functions have been set";

// Returns the failed checks as text, empty on success. The steps build on each other: callbacks
// accumulate and the error list is not cleared, so later counts include the earlier refusals.
std::string defaultsMustAllBeSet() {
  Checks check;
  FakeHost& host = FakeHost::current();
  host.reset();
  host.addProcessCwd();

  kpEnvironmentFcns* atLoad = kpGetEnvironmentFcns();
  check.expect(atLoad != nullptr && atLoad->errorFcn == nullptr && atLoad->warningFcn == nullptr &&
                   atLoad->infoFcn == nullptr,
               "message functions are not all null at load");
  // Returning the record also reinstates the functions it holds, here three nulls, so the next
  // refusal still has nowhere to go.
  kpReturnEnvironmentFcns(atLoad);

  // Without an error function the refusal is dropped.
  check.expect(kpCreatePath(0, "early").get() == nullptr, "a path was made before any default");
  check.expect(host.errors().empty(), "a message reached an uninstalled function");

  kpSetMessageFcns(FakeHost::errorFcn, FakeHost::warningFcn, FakeHost::infoFcn);
  check.expect(kpCreatePath(0, "p").get() == nullptr, "a path was made before any default");
  check.expect(host.errors() == Names{kNotAllSet}, "first refusal text");

  // The call reports false because isDirectory is missing, yet the four given callbacks are kept.
  // The later call that supplies just the fifth depends on that.
  check.expect(!kpSetDefaultIOFcns(FakeHost::readDirectory, FakeHost::dirAccessibility,
                                   FakeHost::isReadable, nullptr, FakeHost::modificationTime),
               "four callbacks reported as complete");
  check.expect(kpCreatePath(0, "p").get() == nullptr, "a path was made with four callbacks");
  // The same text twice: one refusal from before any callback was set and one from this incomplete
  // set.
  check.expect(host.errors() == (Names{kNotAllSet, kNotAllSet}), "one text per refusal");
  check.expect(host.calls(Callback::ReadDirectory) == 0, "a refused creation read something");

  // Supplying only the missing one completes the set: nulls keep defaults.
  check.expect(kpSetDefaultIOFcns(nullptr, nullptr, nullptr, FakeHost::isDirectory, nullptr),
               "the missing callback did not complete the set");
  kpPath made = kpCreatePath(0, "p");
  check.expect(made.get() != nullptr, "no path once all defaults are set");
  check.expect(kpLookupPathname(made) != nullptr && std::string(kpLookupPathname(made)) == "p",
               "the new path's name");
  // The two entries are the earlier refusals, so the successful creation added nothing.
  check.expect(host.errors().size() == 2, "a message for a successful creation");
  // No change-directory callback was ever passed, and creation still succeeded: it is not among
  // the five required ones, because a built-in function stands in for it.
  check.expect(made.get() != nullptr && made.get()->ioFcns.changeDirectory != nullptr &&
                   made.get()->ioFcns.changeDirectory != FakeHost::changeDirectory,
               "the built-in change-directory callback is not the default");
  return check.failures();
}

// Uses no fixture and a separate process, because a null argument leaves a default callback as it
// is. Once defaults are set in a process, these calls cannot bring back the state at load.
TEST(PathDefaults, AllFiveCallbacksMustBeSetBeforeAPathCanBeMade) {
  expectInFreshProcess(defaultsMustAllBeSet);
}

// Fixture for tests that need a fake host with a usable working directory. Path creation reads
// that directory, so it has to exist before the first path is made.
class PathObjects : public bxtest::FakeHostTest {
 protected:
  void SetUp() override {
    FakeHostTest::SetUp();
    cwd_ = host().addProcessCwd();
  }
  // Makes a path with one listener, then wipes the events, calls and messages that creation
  // caused, so that a test sees just what it triggers itself. The wipe is host-wide: making a
  // second path also discards what was recorded for the first.
  kpPath makePath(const char* name, kpCaseSensitivity caseSensitivity = kpCaseSensitive,
                  int listener = 0) {
    // A null prefix leaves directories unfrozen, whereas kpCreatePath starts them frozen. Tests
    // that go through this helper therefore work on directories that are not frozen.
    kpPath path = kpCreatePathWithPreFrozen(0, name, nullptr, caseSensitivity, false);
    EXPECT_NE(path.get(), nullptr) << name;
    kpRegisterPathInterest(path, FakeHost::listener(listener));
    host().clearEvents();
    host().resetCalls();
    host().clearMessages();
    return path;
  }
  // Creates and drops one path so that one-time growth (registry buckets)
  // is behind us before blocks are counted.
  void warmUp() {
    { kpPath warm = makePath("warm-up"); }
    // The path went away with its handle at the closing brace, which sent its listener a removal
    // event that must not leak into the test.
    host().clearEvents();
  }
  std::string cwd_;
};

// ---- Callbacks.

int customReads = 0;
// Counts the call and forwards it, so the fake host logs the read as well. A read through this
// function raises both counts, a read through the default raises just the host's.
char* countingRead(kpPath path, const char* dirName, unsigned short** attributes) {
  ++customReads;
  return FakeHost::readDirectory(path, dirName, attributes);
}
int customChangeDirectory(const char*) { return 0; }

// Compares all six pointers with the defaults as they are now, not as they were when the path was
// made. Changing a default can thus turn the answer to false without touching the path.
bool usesDefaults(const PathMgr* path) {
  const IoFcns& d = defaultIoFcns();
  const IoFcns& f = path->ioFcns;
  return f.readDirectory == d.readDirectory && f.dirAccessibility == d.dirAccessibility &&
         f.isReadable == d.isReadable && f.isDirectory == d.isDirectory &&
         f.modificationTime == d.modificationTime && f.changeDirectory == d.changeDirectory;
}

// In the default setters null has two meanings: for the five required callbacks it keeps the
// current one, for changeDirectory it selects the built-in one.
TEST_F(PathObjects, TheFiveCallbackFormResetsTheChangeDirectoryDefault) {
  EXPECT_TRUE(
      kpSetDefaultIOFcnsNew(nullptr, nullptr, nullptr, nullptr, nullptr, customChangeDirectory));
  EXPECT_EQ(defaultIoFcns().changeDirectory, customChangeDirectory);
  EXPECT_TRUE(kpSetDefaultIOFcnsNew(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_NE(defaultIoFcns().changeDirectory, customChangeDirectory);
  EXPECT_NE(defaultIoFcns().changeDirectory, nullptr);

  // Installs the fake's function first, so that the reset by the five-callback form shows as a
  // change.
  kpSetDefaultIOFcnsNew(nullptr, nullptr, nullptr, nullptr, nullptr, FakeHost::changeDirectory);
  EXPECT_TRUE(kpSetDefaultIOFcns(nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_NE(defaultIoFcns().changeDirectory, FakeHost::changeDirectory);

  // The built-in one goes to the system: the fake is never asked, and a
  // directory the system does not have cannot be entered.
  kpPath path = makePath("owner");
  // The change-directory callback is used for the path that owns the process directory. Without
  // this flag, the count of zero below would prove nothing about which function was called.
  ASSERT_TRUE(path.get()->hasFlag(kOwnsProcessCwd));
  // kpSetCWDName returns null on success and a message text on failure.
  EXPECT_STREQ(kpSetCWDName(path, "/bxkpath-no-such-directory"),
               "Name is nonexistent or not a directory");
  EXPECT_EQ(host().calls(Callback::ChangeDirectory), 0u);
  EXPECT_EQ(FakeHost::processCwd(), cwd_);
}

TEST_F(PathObjects, PerPathCallbacksReplaceTheDefaultsOfOnePathOnly) {
  // The counter is a global that outlives a test, so each test that reads it starts it again at
  // zero.
  customReads = 0;
  host().addTree({"/a/", "/b/", "/c/"});
  kpPath one = makePath("one");
  kpPath two = makePath("two");
  EXPECT_TRUE(usesDefaults(one.get()));

  // In the per-path setters null means the current default, which is why isDirectory is still the
  // fake's function afterwards.
  EXPECT_TRUE(
      kpSetIOFcnsNew(one, countingRead, nullptr, nullptr, nullptr, nullptr, customChangeDirectory));
  EXPECT_EQ(one.get()->ioFcns.readDirectory, countingRead);
  EXPECT_EQ(one.get()->ioFcns.changeDirectory, customChangeDirectory);
  EXPECT_EQ(one.get()->ioFcns.isDirectory, FakeHost::isDirectory);
  kpAddDir(one, "/a", kpAddAtEnd);
  kpAddDir(two, "/a", kpAddAtEnd);
  // Path one reads /a through countingRead, which forwards to the fake; path two reads it through
  // the default. That gives one custom read but two reads of /a at the host.
  EXPECT_EQ(customReads, 1);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a"), 2u);

  // The five-callback form always resets changeDirectory to the default.
  EXPECT_TRUE(kpSetIOFcns(one, countingRead, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(one.get()->ioFcns.readDirectory, countingRead);
  EXPECT_EQ(one.get()->ioFcns.changeDirectory, FakeHost::changeDirectory);

  // Five nulls put the whole table back to the defaults, so the read of /b below bypasses
  // countingRead and the counter stays at 1.
  EXPECT_TRUE(kpSetIOFcns(one, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(usesDefaults(one.get()));
  kpAddDir(one, "/b", kpAddAtEnd);
  EXPECT_EQ(customReads, 1);
}

TEST_F(PathObjects, UpdatingFromTheDefaultsOverwritesEveryRegisteredPath) {
  customReads = 0;
  host().addTree({"/a/", "/b/"});
  kpPath one = makePath("one");
  kpPath two = makePath("two");
  // Gives path one a callback of its own, so that the update has something other than defaults to
  // overwrite.
  kpSetIOFcnsNew(one, nullptr, nullptr, nullptr, nullptr, nullptr, customChangeDirectory);
  kpSetDefaultIOFcnsNew(countingRead, nullptr, nullptr, nullptr, nullptr,
                        FakeHost::changeDirectory);
  // Existing paths keep their own tables until told.
  kpAddDir(two, "/a", kpAddAtEnd);
  EXPECT_EQ(customReads, 0);

  // Copies the present defaults into both paths: path one loses its own changeDirectory and path
  // two starts to read through countingRead.
  kpUpdatePathArrayDefaultIOFcns();
  EXPECT_TRUE(usesDefaults(one.get()));
  EXPECT_TRUE(usesDefaults(two.get()));
  kpAddDir(two, "/b", kpAddAtEnd);
  EXPECT_EQ(customReads, 1);
}

TEST_F(PathObjects, SettingCallbacksOnARemovedPathAsserts) {
  kpPath path = makePath("p");
  kpRemovePath(path);
  // The handle still refers to the removed path. Clearing here leaves exactly one diagnostic for
  // each setter call below, although both calls return true.
  host().clearMessages();
  EXPECT_TRUE(kpSetIOFcns(path, countingRead, nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(kpSetIOFcnsNew(path, countingRead, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(host().diagnostics(), (Names{"asserted here\n", "asserted here\n"}));
}

// ---- Creation, names and the registry.

TEST_F(PathObjects, CreationReadsTheWorkingDirectoryIntoPositionZero) {
  host().addFile(cwd_ + "/here.k");
  kpPath path = kpCreatePath(0, "p");
  ASSERT_NE(path.get(), nullptr);
  // One listing and one accessibility query are enough to fill position 0. The process directory
  // is not changed, since it is already the current one.
  EXPECT_EQ(host().callArguments(Callback::ReadDirectory), Names{cwd_});
  EXPECT_EQ(host().calls(Callback::DirAccessibility, cwd_), 1u);
  EXPECT_EQ(host().calls(Callback::ChangeDirectory), 0u);
  EXPECT_EQ(kpGetNumPathDirs(path), 1);
  kpDir cwd = kpGetCWD(path);
  EXPECT_EQ(kpGetDirType(cwd), kpDirCurrent);
  EXPECT_EQ(dirName(cwd), cwd_);
  EXPECT_EQ(bxtest::fileEntries(cwd), Names{"here.k"});
  EXPECT_TRUE(host().errors().empty());
  EXPECT_TRUE(host().warnings().empty());
}

TEST_F(PathObjects, AnUnusableWorkingDirectoryLeavesTheListEmptyAndTheFailureUnsaid) {
  // With the directory gone, creation still returns a registered path. It has no position 0, so a
  // caller cannot assume that a new path contains a current directory.
  host().remove(cwd_);
  kpPath path = kpCreatePath(0, "p");
  ASSERT_NE(path.get(), nullptr);
  EXPECT_EQ(kpGetNumPathDirs(path), 0);
  EXPECT_EQ(host().calls(Callback::ReadDirectory), 0u);
  EXPECT_TRUE(host().errors().empty());
  EXPECT_TRUE(host().warnings().empty());
  EXPECT_STREQ(kpLookupPathname(path), "p");
}

TEST_F(PathObjects, PathNamesAreUniqueExactlyAsGiven) {
  kpPath first = makePath("p");
  EXPECT_EQ(kpCreatePath(0, "p").get(), nullptr);
  EXPECT_EQ(host().errors(), Names{"Duplicate path name p specified, cannot construct path"});

  // Path names are compared by exact case, whatever the case setting for file names, so P does not
  // collide with p.
  kpPath upper = kpCreatePath(0, "P");
  ASSERT_NE(upper.get(), nullptr);
  EXPECT_NE(upper.get(), first.get());

  // Removal frees the name at once, even though the handle named first keeps the old object alive.
  kpRemovePath(first);
  kpPath again = kpCreatePath(0, "p");
  ASSERT_NE(again.get(), nullptr);
  EXPECT_EQ(kpLookupPath("p").get(), again.get());
  EXPECT_EQ(host().errors().size(), 1u);
}

TEST_F(PathObjects, APathMadeWithoutANameIsRegisteredUnderTheEmptyName) {
  kpPath unnamed = kpCreatePath(0, nullptr);
  ASSERT_NE(unnamed.get(), nullptr);
  EXPECT_EQ(kpLookupPath("").get(), unnamed.get());
  // Lookup by name and the stored name differ here: the registry treats null as the empty string,
  // but the path itself does not.
  EXPECT_EQ(kpLookupPathname(unnamed), nullptr);  // its name stays null
  // Both the empty and the null name collide with the unnamed path, because both map to the same
  // registry entry.
  EXPECT_EQ(kpCreatePath(0, "").get(), nullptr);
  EXPECT_EQ(kpCreatePath(0, nullptr).get(), nullptr);
  // A null argument is passed on unformatted.
  EXPECT_EQ(host().errors(), (Names{"Duplicate path name  specified, cannot construct path",
                                    "Duplicate path name %s specified, cannot construct path"}));
}

TEST_F(PathObjects, AVeryLongDuplicateNameIsCutInItsMessage) {
  std::string name(20000, 'n');
  kpPath first = makePath(name.c_str());
  EXPECT_STREQ(kpLookupPathname(first), name.c_str());
  EXPECT_EQ(kpCreatePath(0, name.c_str()).get(), nullptr);
  ASSERT_EQ(host().errors().size(), 1u);
  const std::string full = "Duplicate path name " + name + " specified, cannot construct path";
  const std::string& text = host().errors()[0];
  // A search limited to position 0 is a test for how the text starts.
  EXPECT_EQ(text.rfind("Duplicate path name nnnn", 0), 0u);
  EXPECT_LT(text.size(), full.size());
  // The message is an exact leading part of the full text, so it is cut off at the end with no
  // dots added, unlike a shortened warning. The length of the cut is deliberately not pinned down.
  EXPECT_EQ(full.compare(0, text.size(), text), 0);
}

TEST_F(PathObjects, LookupFindsRegisteredPathsByExactName) {
  kpPath path = makePath("Main");
  kpPath found = kpLookupPath("Main");
  EXPECT_EQ(found.get(), path.get());
  // A lookup hands out a counted handle of its own: one reference for path and one for found.
  EXPECT_EQ(path.get()->refCount, 2u);
  EXPECT_EQ(kpLookupPath("main").get(), nullptr);
  EXPECT_EQ(kpLookupPath("other").get(), nullptr);
  EXPECT_TRUE(host().errors().empty());
  // The path's own name, not a copy.
  EXPECT_EQ(kpLookupPathname(path), path.get()->name);
}

// Ownership is decided once, at creation, and depends on whether another path is registered at
// that moment. It does not pass to another path when the owner is removed.
TEST_F(PathObjects, OnlyThePathCreatedWhileNoOtherExistsOwnsTheWorkingDirectory) {
  host().addTree({"/w/"});
  kpPath one = makePath("one");
  kpPath two = makePath("two");
  EXPECT_TRUE(one.get()->hasFlag(kOwnsProcessCwd));
  EXPECT_FALSE(two.get()->hasFlag(kOwnsProcessCwd));
  kpRemovePath(one);
  // Path two is still registered, so path three gets no ownership, and from here on no path owns
  // the process directory.
  kpPath three = makePath("three");
  EXPECT_FALSE(three.get()->hasFlag(kOwnsProcessCwd));
  EXPECT_FALSE(two.get()->hasFlag(kOwnsProcessCwd));

  host().resetCalls();
  // For a path without ownership the change is recorded in the path alone: the call succeeds and
  // position 0 moves, but the host is not asked to change directory.
  EXPECT_EQ(kpSetCWDName(two, "/w"), nullptr);
  EXPECT_EQ(host().calls(Callback::ChangeDirectory), 0u);
  EXPECT_EQ(dirName(kpGetCWD(two)), "/w");

  kpRemovePath(two);
  kpRemovePath(three);
  // The handles to the three removed paths are still in scope, so it is registration that counts
  // here, not whether the objects still exist.
  kpPath four = makePath("four");
  EXPECT_TRUE(four.get()->hasFlag(kOwnsProcessCwd));
  EXPECT_EQ(kpSetCWDName(four, "/w"), nullptr);
  EXPECT_EQ(host().callArguments(Callback::ChangeDirectory), Names{"/w"});
}

// ---- Handles, removal and termination.

TEST_F(PathObjects, ReleasingTheLastHandleRemovesThePathAndFreesIt) {
  // The tree has a class directory and a private directory below /a, so the block count also
  // covers directories nested in the added one.
  host().addTree({"/a/f.k", "/a/@Q/Q.k", "/a/private/p.k"});
  warmUp();
  const int64_t before = blocksInUse();
  {
    kpPath path = makePath("p");
    kpAddDir(path, "/a", kpAddAtEnd);
    // Adding a directory does not raise the path's count. If it did, dropping the last handle
    // would not bring the count to zero and the path would never be removed.
    EXPECT_EQ(path.get()->refCount, 1u);
    host().clearEvents();
  }
  // The removal is announced as a single event with no directory attached; the directories that go
  // with the path get no events of their own.
  EXPECT_EQ(host().eventTypes(), std::vector<kpEventType>{kpEventPathRemoved});
  EXPECT_EQ(host().events()[0].dirType, kpDirNone);
  EXPECT_EQ(host().events()[0].dirName, "");
  EXPECT_EQ(kpLookupPath("p").get(), nullptr);
  EXPECT_EQ(blocksInUse(), before);
}

TEST_F(PathObjects, ADirectoryHandleOutlivesItsPath) {
  host().addTree({"/a/@Q/Q.k"});
  warmUp();
  const int64_t before = blocksInUse();
  // Declared outside the block so that it is still held when the path's last handle goes.
  kpDir q;
  {
    kpPath path = makePath("p");
    kpAddDir(path, "/a", kpAddAtEnd);
    q = kpFindDirFullName(path, "/a/@Q");
    host().clearEvents();
  }
  EXPECT_EQ(host().eventTypes(), std::vector<kpEventType>{kpEventPathRemoved});
  // The handle turns invalid, but its name, its base name and its parents can still be read. The
  // link to the path is gone.
  EXPECT_FALSE(kpIsDirHandleValid(q));
  EXPECT_EQ(dirName(q), "/a/@Q");
  EXPECT_STREQ(kpGetBaseDirName(q), "Q");
  EXPECT_EQ(kpGetPathOfDir(q).get(), nullptr);
  EXPECT_EQ(dirName(kpGetParentDir(q)), "/a");
  EXPECT_EQ(dirName(kpGetPathDir(q)), "/a");
  // The held directory keeps its parent /a alive too, so memory stays in use until the handle is
  // cleared. Clearing it frees all of it and sends no further event.
  EXPECT_GT(blocksInUse(), before);
  q = nullptr;
  EXPECT_EQ(blocksInUse(), before);
  EXPECT_EQ(host().events().size(), 1u);
}

TEST_F(PathObjects, ARemovedPathStaysAnInvalidObjectForItsOtherHandles) {
  host().addTree({"/a/@Q/"});
  kpPath path = makePath("p");
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  kpPath other = path;
  EXPECT_EQ(path.get()->refCount, 2u);
  host().clearEvents();

  kpRemovePath(path);
  EXPECT_EQ(host().eventTypes(), std::vector<kpEventType>{kpEventPathRemoved});
  // Removing a path does not clear the handles to it, not even the one passed in, so a non-null
  // handle is no proof of a usable path.
  EXPECT_TRUE(other == path.get());
  EXPECT_EQ(kpPath(other.get()).get(), nullptr);  // no new handles on a removed path
  kpPath assigned;
  assigned = other.get();  // assignment does not test validity
  EXPECT_EQ(assigned.get(), other.get());
  EXPECT_EQ(kpLookupPathname(other), nullptr);
  EXPECT_FALSE(kpGetPathCaseSensitivity(other));
  EXPECT_EQ(kpLookupPath("p").get(), nullptr);
  EXPECT_FALSE(kpIsDirHandleValid(a));
  EXPECT_EQ(dirName(a), "/a");
  EXPECT_TRUE(host().diagnostics().empty());

  // Changing the case setting and removing the path a second time are silently ignored, while
  // asking for the number of directories reports a diagnostic.
  kpSetCaseSensitivity(other, false);
  kpRemovePath(other);
  EXPECT_TRUE(host().diagnostics().empty());
  EXPECT_EQ(kpGetNumPathDirs(other), 0);
  EXPECT_EQ(host().diagnostics(), Names{"asserted here\n"});

  a = nullptr;
  EXPECT_EQ(host().events().size(), 1u);  // nothing after the removal
  kpPath reborn = kpCreatePath(0, "p");
  EXPECT_NE(reborn.get(), nullptr);
  // The handle named other still holds the old object, so its address cannot be reused and the
  // comparison is reliable.
  EXPECT_NE(reborn.get(), other.get());
}

// The return value tells whether the registry was already empty: true before any path is made,
// false when two had to be removed, and true again afterwards.
TEST_F(PathObjects, TerminateRemovesEveryRegisteredPath) {
  host().addTree({"/a/"});
  EXPECT_TRUE(kpTerminate());
  kpPath one = makePath("one", kpCaseSensitive, 0);
  kpPath two = makePath("two", kpCaseSensitive, 1);
  kpAddDir(one, "/a", kpAddAtEnd);
  host().clearEvents();

  EXPECT_FALSE(kpTerminate());
  std::vector<int> listeners;
  for (const bxtest::EventRecord& e : host().events()) {
    EXPECT_EQ(e.event, kpEventPathRemoved);
    listeners.push_back(e.listener);
  }
  // Sorted because the order in which terminate visits the paths is not part of what is tested.
  std::sort(listeners.begin(), listeners.end());
  EXPECT_EQ(listeners, (std::vector<int>{0, 1}));
  EXPECT_EQ(kpLookupPathname(one), nullptr);
  EXPECT_EQ(kpLookupPathname(two), nullptr);
  // Terminate unregisters and invalidates the paths, but the objects live on while handles refer
  // to them.
  EXPECT_NE(one.get(), nullptr);
  EXPECT_EQ(kpLookupPath("one").get(), nullptr);

  EXPECT_TRUE(kpTerminate());
  kpPath fresh = makePath("one");
  EXPECT_TRUE(fresh.get()->hasFlag(kOwnsProcessCwd));
}

// ---- Listeners during a notification.

TEST_F(PathObjects, ListenersRegisteredOrCancelledDuringACallTakeEffectAsDescribed) {
  host().addTree({"/a/", "/b/", "/c/"});
  kpPath path = makePath("p");
  // An index of -1 marks the second listener as not yet registered; the callback below tests it so
  // that it registers just once.
  kpRegisteredInterest second{kpPath(), -1};
  host().onEvent(kpEventDirAdded, [&](const bxtest::EventRecord& r, const kpDir&) {
    if (r.listener == 0 && second.index < 0) {
      second = kpRegisterPathInterest(path, FakeHost::listener(1));
    }
  });
  kpAddDir(path, "/a", kpAddAtEnd);
  // The listener added while this event was being delivered does not receive it, and first hears
  // about /b.
  ASSERT_EQ(host().events().size(), 1u);
  EXPECT_EQ(host().events()[0].listener, 0);

  host().clearEvents();
  kpAddDir(path, "/b", kpAddAtEnd);
  ASSERT_EQ(host().events().size(), 2u);
  EXPECT_EQ(host().events()[1].listener, 1);

  host().onEvent(kpEventDirAdded, [&](const bxtest::EventRecord& r, const kpDir&) {
    // Listener 0 is called before listener 1, so the cancellation comes in before the other one's
    // turn. It takes effect for the same event, and /c reaches one listener.
    if (r.listener == 0) kpCancelPathInterest(second);
  });
  host().clearEvents();
  kpAddDir(path, "/c", kpAddAtEnd);
  ASSERT_EQ(host().events().size(), 1u);
  EXPECT_EQ(host().events()[0].listener, 0);
}

// ---- Case sensitivity, pre-frozen directories and ignored settings.

TEST_F(PathObjects, CaseSensitivityFollowsTheCreationArgument) {
  const struct {
    kpCaseSensitivity given;
    bool exact;
  } cases[] = {{kpCaseSensitive, true},
               {kpCaseInsensitive, false},
               {kpCaseSensitiveStrict, true},
               {kpCasePathSetting, false}};
  int n = 0;
  for (const auto& c : cases) {
    std::string name = "case" + std::to_string(n++);
    kpPath path = kpCreatePathWithPreFrozen(0, name.c_str(), nullptr, c.given, false);
    EXPECT_EQ(kpGetPathCaseSensitivity(path), c.exact) << c.given;
    // The setter is tried with the opposite value each time, so it has to work in both directions
    // and whatever the creation argument was.
    kpSetCaseSensitivity(path, !c.exact);
    EXPECT_EQ(kpGetPathCaseSensitivity(path), !c.exact) << c.given;
  }
  EXPECT_TRUE(kpGetPathCaseSensitivity(kpCreatePath(0, "plain")));
  // A null path answers false without a diagnostic.
  EXPECT_FALSE(kpGetPathCaseSensitivity(kpPath()));
  EXPECT_TRUE(host().diagnostics().empty());
}

// The prefix is compared as plain text, not by path component, so /a also covers /ab. The
// comparison follows the case setting of the path: /a covers /A if case is ignored. Null freezes
// nothing, and the empty prefix matches every directory.
TEST_F(PathObjects, ThePreFrozenPrefixDecidesWhichDirectoriesStartFrozen) {
  host().addTree({"/a/@Q/", "/ab/", "/b/", "/A/"});
  struct Case {
    const char* prefix;
    kpCaseSensitivity caseSensitivity;
    std::vector<bool> frozen;  // /a, /a/@Q, /ab, /b, /A
  };
  const std::vector<Case> cases = {
      {nullptr, kpCaseSensitive, {false, false, false, false, false}},
      {"", kpCaseSensitive, {true, true, true, true, true}},
      {"/a", kpCaseSensitive, {true, true, true, false, false}},
      {"/a", kpCaseInsensitive, {true, true, true, false, true}},
      {"/A", kpCaseSensitive, {false, false, false, false, true}},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "frozen" + std::to_string(n++);
    kpPath path = kpCreatePathWithPreFrozen(0, name.c_str(), c.prefix, c.caseSensitivity, false);
    kpAddDirsString(path, "/a:/ab:/b:/A", kpAddAtEnd);
    std::vector<bool> frozen;
    for (const char* dir : {"/a", "/a/@Q", "/ab", "/b", "/A"}) {
      frozen.push_back(kpIsFrozen(kpFindDirFullName(path, dir)));
    }
    EXPECT_EQ(frozen, c.frozen) << "prefix " << (c.prefix ? c.prefix : "(null)") << " case "
                                << c.caseSensitivity;
    kpRemovePath(path);
  }
  // kpCreatePath behaves as if it were given the empty prefix: an added directory and the current
  // one both start frozen.
  kpPath made = kpCreatePath(0, "made");
  kpAddDir(made, "/b", kpAddAtEnd);
  EXPECT_TRUE(kpIsFrozen(kpFindDirFullName(made, "/b")));
  EXPECT_TRUE(kpIsFrozen(kpGetCWD(made)));
}

TEST_F(PathObjects, SettingsWithoutEffectReturnTheirFixedValues) {
  host().addTree({"/a/"});
  kpPath path = makePath("p");
  // A snapshot of all flags, so that a setting which changed some unrelated flag would be noticed
  // as well.
  const uint32_t flags = path.get()->flags;
  EXPECT_EQ(kpNonNotifiedRemoteCWDRefreshPolicy(path, static_cast<kpRefreshPolicy>(3)), 1);
  EXPECT_EQ(kpNonNotifiedRemotePathRefreshPolicy(path, static_cast<kpRefreshPolicy>(0)), 1);
  EXPECT_EQ(kpSetNotificationHandleWarnings(path, static_cast<kpWarnInvalidCNH>(1)), 0);
  EXPECT_EQ(kpSetFreezeAllAddedDirectories(path, true), 0);
  kpDiagnostics(7);
  EXPECT_EQ(path.get()->flags, flags);
  // The request to freeze added directories was accepted above, yet a directory added afterwards
  // is not frozen.
  EXPECT_FALSE(kpIsFrozen(kpAddDir(path, "/a", kpAddAtEnd)));
  EXPECT_EQ(kpNonNotifiedRemoteCWDRefreshPolicy(kpPath(), static_cast<kpRefreshPolicy>(0)), 1);
  EXPECT_EQ(kpSetFreezeAllAddedDirectories(kpPath(), false), 0);
  EXPECT_TRUE(host().diagnostics().empty());
}

// ---- Messages.

TEST_F(PathObjects, WarningsShortenArgumentsLongerThan1280Bytes) {
  // The lengths lie on both sides of the limit: 1280 bytes pass whole, while 1281 are cut to 1276
  // plus three dots, 1279 in all. The limit applies to the argument, not to the finished message.
  const struct {
    size_t length;
    bool shortened;
  } cases[] = {{1, false}, {1279, false}, {1280, false}, {1281, true}, {2000, true}};
  for (const auto& c : cases) {
    host().clearMessages();
    std::string argument(c.length, 'w');
    // A different first byte shows that the beginning of the argument is kept and the end is cut.
    argument[0] = 'A';
    sendWarning("W<%s>", argument.c_str());
    std::string expected = "W<" + (c.shortened ? argument.substr(0, 1276) + "..." : argument) + ">";
    EXPECT_EQ(host().warnings(), Names{expected}) << c.length;
  }
}

TEST_F(PathObjects, ErrorsAndInformationAreNotShortenedAndANullArgumentIsNotFormatted) {
  std::string argument(2000, 'e');
  sendError("E<%s>", argument.c_str());
  sendInfo("%s reloaded.", argument.c_str());
  // With a null argument the format text itself is sent, including its %s, so nothing is read
  // through the null pointer.
  sendWarning("100%s sure", nullptr);
  sendError("50%s", nullptr);
  EXPECT_EQ(host().errors(), (Names{"E<" + argument + ">", "50%s"}));
  EXPECT_EQ(host().infos(), Names{argument + " reloaded."});
  EXPECT_EQ(host().warnings(), Names{"100%s sure"});
}

TEST_F(PathObjects, AnOverLongListElementIsQuotedShortened) {
  kpPath path = makePath("p");
  // The over-long element reaches the user through the warning function, so it is cut by the same
  // rule, to 1276 bytes and three dots.
  std::string list(2000, 'x');
  kpAddDirsString(path, list.c_str(), kpAddAtEnd);
  EXPECT_EQ(host().warnings(), Names{"Directory name too long: " + list.substr(0, 1276) + "..."});
}

TEST_F(PathObjects, AMessageFunctionLeftNullDropsItsMessages) {
  kpPath path = makePath("p");
  // Nulls here do clear the functions, in contrast to the default callbacks, where null keeps what
  // is set.
  kpSetMessageFcns(nullptr, nullptr, nullptr);
  // The duplicate name and the missing directory would normally give an error and a warning. Both
  // calls still report failure through their results, so dropping the messages does not change the
  // outcome.
  EXPECT_EQ(kpCreatePath(0, "p").get(), nullptr);
  EXPECT_EQ(kpGetDirType(kpAddDir(path, "/missing", kpAddAtEnd)), kpDirNone);
  sendInfo("%s", "x");
  kpEnvironmentFcns* now = kpGetEnvironmentFcns();
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->errorFcn, nullptr);
  EXPECT_EQ(now->warningFcn, nullptr);
  kpReturnEnvironmentFcns(now);
  EXPECT_TRUE(host().errors().empty());
  EXPECT_TRUE(host().warnings().empty());
  EXPECT_TRUE(host().infos().empty());
  EXPECT_EQ(kpGetNumPathDirs(path), 1);
}

TEST_F(PathObjects, SavingTheMessageFunctionsWithoutMemoryChangesNothing) {
  hostFailAllocationAt(1);
  kpEnvironmentFcns* saved = kpGetEnvironmentFcns();
  // Switched off before the checks, so that no allocation made by the test itself is affected.
  hostFailAllocationAt(0);
  EXPECT_EQ(saved, nullptr);
  sendWarning("%s", "still here");
  EXPECT_EQ(host().warnings(), Names{"still here"});
}

// One list for all three functions, with a letter for the kind, so that a swapped function and a
// wrong order both show.
Names otherTexts;
void otherError(const char* text) { otherTexts.push_back(std::string("E:") + text); }
void otherWarning(const char* text) { otherTexts.push_back(std::string("W:") + text); }
void otherInfo(const char* text) { otherTexts.push_back(std::string("I:") + text); }

TEST_F(PathObjects, SavedMessageFunctionsComeBackAndTheirRecordIsFreed) {
  otherTexts.clear();
  const int64_t before = blocksInUse();
  kpEnvironmentFcns* saved = kpGetEnvironmentFcns();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->errorFcn, FakeHost::errorFcn);
  EXPECT_EQ(saved->warningFcn, FakeHost::warningFcn);
  EXPECT_EQ(saved->infoFcn, FakeHost::infoFcn);
  // The saved record is one allocated block, held by the caller until it is given back.
  EXPECT_EQ(blocksInUse(), before + 1);

  kpSetMessageFcns(otherError, otherWarning, otherInfo);
  sendError("%s", "1");
  sendWarning("%s", "2");
  sendInfo("%s", "3");
  EXPECT_EQ(otherTexts, (Names{"E:1", "W:2", "I:3"}));

  // Reinstalls the three saved functions and frees the record, so saved must not be used after
  // this call.
  kpReturnEnvironmentFcns(saved);
  EXPECT_EQ(blocksInUse(), before);
  sendError("%s", "4");
  sendWarning("%s", "5");
  sendInfo("%s", "6");
  // Still three texts: the replaced functions receive nothing after the restore.
  EXPECT_EQ(otherTexts.size(), 3u);
  EXPECT_EQ(host().errors(), Names{"4"});
  EXPECT_EQ(host().warnings(), Names{"5"});
  EXPECT_EQ(host().infos(), Names{"6"});
}

}  // namespace

// Listener registration and notification order, the host's change reports
// and the whole-path refresh, and listeners that edit the path while they
// are being called.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "bxkpath.h"
#include "dir/items.h"
#include "path/path_mgr.h"
#include "support/fake_host.h"

namespace {

using bxtest::Callback;
using bxtest::EventRecord;
using bxtest::FakeHost;

// Drives the path library through a fake host and checks the events that numbered listeners
// record, the calls made to the host and the refresh state of directories. ListenerTest builds a
// path "p" on the host's process directory for the single tests. Two tables feed the parameterised
// ones: kReports pairs a change report with the directories it marks, and kEditsDuringEvents pairs
// a running operation with an edit that a listener makes in the middle of it. Setup causes events
// too, so tests register their listeners after it or clear the record before the step they check.
std::string nameOf(const kpDir& dir) {
  char buffer[1281] = {0};
  kpGetDirName(dir, buffer);
  return buffer;
}

// Reads the state straight from the item behind the handle, since the tests compare internal
// states. A null handle gives -1 instead of being dereferenced.
int stateOf(const kpDir& dir) { return dir.get() != nullptr ? dir.get()->refreshState : -1; }

// Walks the path in order: the entry after the null directory is the first one, and a directory of
// type kpDirNone ends the walk. The current directory comes first, and class, package and private
// directories do not appear because they are not path entries themselves.
std::vector<std::string> listOf(const kpPath& path) {
  std::vector<std::string> names;
  for (kpDir dir = kpGetNextPathDir(kpGetNullDir(path)); kpGetDirType(dir) != kpDirNone;
       dir = kpGetNextPathDir(dir)) {
    names.push_back(nameOf(dir));
  }
  return names;
}

// "Event name" or "Event name #listener" for each record.
std::vector<std::string> described(const std::vector<EventRecord>& events, bool withListener) {
  std::vector<std::string> out;
  for (const EventRecord& r : events) {
    // Events without a directory have an empty name, which leaves the space at the end:
    // "PathRemoved ", or "PathRemoved  #0" with two spaces once the listener is added. The
    // expected lists depend on this exact spacing.
    std::string text = std::string(bxtest::eventName(r.event)) + " " + r.dirName;
    if (withListener) text += " #" + std::to_string(r.listener);
    out.push_back(text);
  }
  return out;
}

class ListenerTest : public bxtest::FakeHostTest {
 protected:
  // The host gets its process directory before the path is created, because the path takes its
  // current directory from there. The name is kept in cwdName_ for tests that list or refresh the
  // whole path.
  kpPath makePath(kpCaseSensitivity sensitivity = kpCaseSensitive) {
    cwdName_ = host().addProcessCwd();
    kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, sensitivity, false);
    // Later expectations put cwdName_ first on the list, which holds only if the path really took
    // over the process directory.
    EXPECT_EQ(kpGetDirType(kpGetCWD(path)), kpDirCurrent);
    return path;
  }
  std::string cwdName_;
};

// ---- Registration and notification order.

TEST_F(ListenerTest, SlotsAreTakenInOrderReusedAfterCancellingAndCalledInSlotOrder) {
  kpPath path = makePath();
  host().addTree({"/a/", "/b/", "/c/", "/d/", "/e/"});
  // The number given to listener() is what "#n" shows in the record. It identifies the function,
  // not the slot, so the two can drift apart as slots are reused.
  kpRegisteredInterest first = kpRegisterPathInterest(path, FakeHost::listener(0));
  kpRegisteredInterest second = kpRegisterPathInterest(path, FakeHost::listener(1));
  EXPECT_EQ(first.index, 0);
  EXPECT_EQ(second.index, 1);
  EXPECT_TRUE(first.path == path.get());

  kpAddDir(path, "/a", kpAddAtEnd);
  EXPECT_EQ(described(host().events(), true),
            (std::vector<std::string>{"DirAdded /a #0", "DirAdded /a #1"}));

  // Empties slot 0 while listener 1 stays in slot 1. The next registration fills the gap, so
  // listener 2 is called before the older listener 1.
  kpCancelPathInterest(first);
  kpRegisteredInterest third = kpRegisterPathInterest(path, FakeHost::listener(2));
  EXPECT_EQ(third.index, 0);
  host().clearEvents();
  kpAddDir(path, "/b", kpAddAtEnd);
  EXPECT_EQ(described(host().events(), true),
            (std::vector<std::string>{"DirAdded /b #2", "DirAdded /b #1"}));

  // Indexes outside the slots change nothing; a registration cancelled
  // again empties the slot it names, whatever that holds now.
  kpCancelPathInterest(kpRegisteredInterest{path, 7});
  kpCancelPathInterest(kpRegisteredInterest{path, -1});
  host().clearEvents();
  kpAddDir(path, "/c", kpAddAtEnd);
  EXPECT_EQ(described(host().events(), true),
            (std::vector<std::string>{"DirAdded /c #2", "DirAdded /c #1"}));
  // `first` still names slot 0, which listener 2 has held since the cancellation above. This
  // second cancel therefore removes listener 2, and "/d" is reported to #1 alone.
  kpCancelPathInterest(first);
  host().clearEvents();
  kpAddDir(path, "/d", kpAddAtEnd);
  EXPECT_EQ(described(host().events(), true), (std::vector<std::string>{"DirAdded /d #1"}));

  kpCancelPathInterest(second);
  host().clearEvents();
  kpAddDir(path, "/e", kpAddAtEnd);
  EXPECT_TRUE(host().events().empty());
  // Both slots are empty again, so numbering restarts: 0 and 1 are refilled, and the third
  // registration needs a new slot 2.
  EXPECT_EQ(kpRegisterPathInterest(path, FakeHost::listener(3)).index, 0);
  EXPECT_EQ(kpRegisterPathInterest(path, FakeHost::listener(0)).index, 1);
  EXPECT_EQ(kpRegisterPathInterest(path, FakeHost::listener(1)).index, 2);
}

// Registers listener 1 from inside listener 0's first kpEventDirAdded call;
// with freeSlotFirst the registration lands in a slot freed beforehand,
// after the caller's own.
void registerDuringACall(bool freeSlotFirst) {
  // A free function has no fixture to ask for the host, so it fetches the current one itself.
  FakeHost& host = FakeHost::current();
  host.addProcessCwd();
  kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCaseSensitive, false);
  host.addTree({"/a/", "/b/"});
  kpRegisterPathInterest(path, FakeHost::listener(0));
  // Registering and cancelling at once leaves slot 1 in existence but empty. The later
  // registration gets index 1 in both variants; what differs is whether that slot was there when
  // the notification began.
  if (freeSlotFirst) kpCancelPathInterest(kpRegisterPathInterest(path, FakeHost::listener(3)));
  // -2 means that the hook has not registered anything yet. The hook tests it so that it registers
  // once, and the check after the call would show -2 if the hook had not run.
  int registeredAt = -2;
  host.onEvent(kpEventDirAdded, [&](const EventRecord& r, const kpDir& dir) {
    if (registeredAt != -2 || r.listener != 0) return;
    registeredAt = kpRegisterPathInterest(kpGetPathOfDir(dir), FakeHost::listener(1)).index;
  });
  kpAddDir(path, "/a", kpAddAtEnd);
  EXPECT_EQ(registeredAt, 1);
  EXPECT_EQ(described(host.events(), true), (std::vector<std::string>{"DirAdded /a #0"}));

  host.clearEvents();
  kpAddDir(path, "/b", kpAddAtEnd);
  EXPECT_EQ(described(host.events(), true),
            (std::vector<std::string>{"DirAdded /b #0", "DirAdded /b #1"}));
}

// Slot 1 does not exist when the notification starts. A loop that read the number of slots afresh
// at each step would run on into it and report "/a" to listener 1 as well.
TEST_F(ListenerTest, AListenerRegisteredDuringACallIsFirstCalledForTheNextEvent) {
  registerDuringACall(false);
}

// Slot 1 already exists here, so fixing the number of slots at the start is not enough: the loop
// still passes the slot after listener 1 has moved in. The notification must also tell that this
// listener came later than the event.
TEST_F(ListenerTest, AListenerRegisteredDuringACallInAFreedSlotWaitsForTheNextEvent) {
  registerDuringACall(true);
}

TEST_F(ListenerTest, ASlotCancelledDuringACallIsSkippedWhenItsTurnComes) {
  kpPath path = makePath();
  host().addTree({"/a/", "/b/"});
  kpRegisteredInterest first = kpRegisterPathInterest(path, FakeHost::listener(0));
  kpRegisteredInterest second = kpRegisterPathInterest(path, FakeHost::listener(1));
  kpRegisteredInterest third = kpRegisterPathInterest(path, FakeHost::listener(2));
  bool done = false;
  host().onEvent(kpEventDirAdded, [&](const EventRecord& r, const kpDir&) {
    if (done || r.listener != 0) return;
    // Set before the cancels, so the hook acts for the first event alone and leaves the "/b" event
    // untouched.
    done = true;
    // Slot 2 has not had its turn yet, while slot 0 is the one being called. Cancelling both
    // covers a later slot and the caller's own; listener 1 between them must still hear "/a".
    kpCancelPathInterest(third);
    kpCancelPathInterest(first);
  });
  kpAddDir(path, "/a", kpAddAtEnd);
  EXPECT_EQ(described(host().events(), true),
            (std::vector<std::string>{"DirAdded /a #0", "DirAdded /a #1"}));
  host().clearEvents();
  kpAddDir(path, "/b", kpAddAtEnd);
  EXPECT_EQ(described(host().events(), true), (std::vector<std::string>{"DirAdded /b #1"}));
  (void)second;
}

TEST_F(ListenerTest, AnAddedDirectoryIsAnnouncedOnceToEachListenerWithAUsableHandle) {
  kpPath path = makePath();
  host().addTree({"/a/f.k"});
  kpRegisterPathInterest(path, FakeHost::listener(0));
  kpRegisterPathInterest(path, FakeHost::listener(1));
  int checked = 0;
  // The hook runs once for each listener that is called, so two listeners make `checked` 2 for one
  // added directory.
  host().onEvent(kpEventDirAdded, [&](const EventRecord&, const kpDir& dir) {
    ++checked;
    EXPECT_TRUE(kpIsDirHandleValid(dir));
    EXPECT_EQ(kpGetDirType(dir), kpDirPath);
    EXPECT_EQ(nameOf(dir), "/a");
    // The directory's contents have been read before the announcement, so a listener can look up
    // files at once.
    EXPECT_NE(dir.get()->findFile("f.k"), nullptr);
    kpPath owner = kpGetPathOfDir(dir);
    // The current directory and "/a": the new entry is already counted when its event is sent.
    EXPECT_EQ(kpGetNumPathDirs(owner), 2);
  });
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  EXPECT_EQ(checked, 2);
  EXPECT_EQ(described(host().events(), true),
            (std::vector<std::string>{"DirAdded /a #0", "DirAdded /a #1"}));
  EXPECT_EQ(host().events()[0].dirType, kpDirPath);
}

TEST_F(ListenerTest, RegistrationOnANullOrRemovedPathGivesANullRegistration) {
  kpRegisteredInterest none = kpRegisterPathInterest(kpPath(), FakeHost::listener());
  EXPECT_TRUE(none.path == nullptr);
  // Cancelling a record without a path has to be a silent no-op; the empty diagnostics at the end
  // of the test cover this call and the one on `late`.
  kpCancelPathInterest(none);

  kpPath path = makePath();
  kpPath removed = path;
  kpRemovePath(path);
  kpRegisteredInterest late = kpRegisterPathInterest(removed, FakeHost::listener());
  EXPECT_TRUE(late.path == nullptr);
  kpCancelPathInterest(late);
  EXPECT_TRUE(host().diagnostics().empty());
  EXPECT_TRUE(host().events().empty());
}

// ---- Removal of the path.

TEST_F(ListenerTest, RemovalIsTheLastEventEachListenerGets) {
  kpPath path = makePath();
  host().addTree({"/a/f.k", "/a/@Q/Q.k", "/b/"});
  kpAddDir(path, "/a", kpAddAtEnd);
  kpAddDir(path, "/b", kpAddAtEnd);
  // Registered after the directories were added, so the record holds nothing but what the removal
  // sends.
  kpRegisterPathInterest(path, FakeHost::listener(0));
  kpRegisterPathInterest(path, FakeHost::listener(1));

  kpRemovePath(path);
  std::vector<EventRecord> events = host().events();
  // One event for each listener. The directories that go away with the path, "/a", "/a/@Q" and
  // "/b", are not announced one by one with kpEventDirRemoved.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(described(events, true),
            (std::vector<std::string>{"PathRemoved  #0", "PathRemoved  #1"}));
  EXPECT_EQ(events[0].dirType, kpDirNone);
  EXPECT_TRUE(kpLookupPath("p") == nullptr);

  // Nothing reaches a listener of the removed path afterwards.
  host().clearEvents();
  host().clearMessages();
  // `path` is still a non-null handle to the removed path. The six calls from here on give three
  // assertion messages between them, send no event, and those that return a value report no error
  // or no change.
  kpRemovePath(path);
  kpRefreshAllDirectories(path, kpRefreshForceFrozen);
  kpSetAllChanged(path);
  kpAddDir(path, "/c", kpAddAtEnd);
  EXPECT_EQ(kpSetCWDName(path, "/a"), nullptr);
  EXPECT_FALSE(kpReplacePath(path, "/a"));
  EXPECT_TRUE(host().events().empty());
  EXPECT_EQ(host().diagnostics(),
            (std::vector<std::string>{"asserted here\n", "asserted here\n", "asserted here\n"}));
}

TEST_F(ListenerTest, ARegistrationKeepsThePathAliveAndReleasingItLastRemovesThePath) {
  host().addProcessCwd();
  std::unique_ptr<kpRegisteredInterest> interest;
  {
    kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCaseSensitive, false);
    // Held through a pointer so that the test can destroy the registration at a chosen moment. The
    // record carries its own handle to the path, which outlives `path` at the end of this scope.
    interest.reset(new kpRegisteredInterest(kpRegisterPathInterest(path, FakeHost::listener())));
  }
  // Only the registration holds the path now; it is still registered and
  // its listener still hears from it.
  kpPath found = kpLookupPath("p");
  ASSERT_TRUE(found != nullptr);
  host().addTree({"/a/"});
  kpAddDir(found, "/a", kpAddAtEnd);
  // The lookup gave a second handle. It has to go first, or destroying the registration below
  // would not release the last one and the path would stay.
  found = kpPath();
  EXPECT_EQ(described(host().events(), false), (std::vector<std::string>{"DirAdded /a"}));

  // Destroying a registration does not cancel it: the listener hears the
  // removal that releasing the last handle causes.
  host().clearEvents();
  interest.reset();
  EXPECT_TRUE(kpLookupPath("p") == nullptr);
  EXPECT_EQ(described(host().events(), false), (std::vector<std::string>{"PathRemoved "}));
}

// ---- Change reports.

enum class Report { DirChanged, FullnameChanged, DirRemoved };

// One row: the report to send, the handle expected back, and the state expected afterwards for
// each directory the test follows.
struct ChangeReport {
  const char* label;
  Report report;
  const char* name;  // may be null
  bool caseSensitive;
  const char* marked;  // the directory returned; "" for the null directory
  // Matched by exact name against the list in the test; a name missing from that list would be
  // left unchecked.
  std::vector<std::string> stale;
  // Rows set this only where `stale` is empty: a change that cannot be placed puts every directory
  // in doubt. An empty `stale` with false here means that the report has no effect at all.
  bool othersUnverified;  // every other directory went from current to unverified
};

// An unknown class or private directory falls back to its nearest known owner: "/p/@Nope" marks
// "/p", "/p/+pk/@Nope" marks "/p/+pk". A known "private" matches in any case, but on a
// case-sensitive path "/o/Private" does not fall back to "/o". A plain subdirectory such as "/p/r"
// marks nothing and leaves everything unverified. Removals go by the directory holding the name,
// without fallback: "/p/@Nope" marks "/p", while "/p/@Nope/x.k" has no effect.
const ChangeReport kReports[] = {
    {"DirOnThePath", Report::DirChanged, "/p", true, "/p", {"/p"}, false},
    {"DirWithTrailingSlash", Report::DirChanged, "/p/", true, "/p", {"/p"}, false},
    {"DirInOtherCase", Report::DirChanged, "/P", false, "/p", {"/p"}, false},
    {"DirInOtherCaseOnExactPath", Report::DirChanged, "/P", true, "", {}, true},
    {"KnownClassDir", Report::DirChanged, "/p/@Q", true, "/p/@Q", {"/p/@Q"}, false},
    {"UnknownClassDir", Report::DirChanged, "/p/@Nope", true, "/p", {"/p"}, false},
    {"NestedKnownClassDir",
     Report::DirChanged,
     "/p/+pk/@R",
     true,
     "/p/+pk/@R",
     {"/p/+pk/@R"},
     false},
    {"UnknownClassInKnownPackage",
     Report::DirChanged,
     "/p/+pk/@Nope",
     true,
     "/p/+pk",
     {"/p/+pk"},
     false},
    {"UnknownClassInUnknownPackage",
     Report::DirChanged,
     "/p/+nope/@Nope",
     true,
     "/p",
     {"/p"},
     false},
    {"KnownPrivateDir",
     Report::DirChanged,
     "/p/private",
     true,
     "/p/private",
     {"/p/private"},
     false},
    {"PrivateDirInAnyCase",
     Report::DirChanged,
     "/p/PRIVATE",
     true,
     "/p/private",
     {"/p/private"},
     false},
    {"UnknownPrivateDir", Report::DirChanged, "/o/private", true, "/o", {"/o"}, false},
    {"UnknownPrivateDirOtherCaseIgnoringCase",
     Report::DirChanged,
     "/o/Private",
     false,
     "/o",
     {"/o"},
     false},
    {"UnknownPrivateDirOtherCaseExact", Report::DirChanged, "/o/Private", true, "", {}, true},
    {"PlainSubdirectory", Report::DirChanged, "/p/r", true, "", {}, true},
    {"UnknownDirectory", Report::DirChanged, "/nowhere/@Q", true, "", {}, true},
    {"NoName", Report::DirChanged, nullptr, true, "", {}, true},
    {"FileInPathDir", Report::FullnameChanged, "/p/f.k", true, "/p", {"/p"}, false},
    {"FileInClassDir", Report::FullnameChanged, "/p/@Q/Q.k", true, "/p/@Q", {"/p/@Q"}, false},
    {"FileInPackageDir", Report::FullnameChanged, "/p/+pk/g.k", true, "/p/+pk", {"/p/+pk"}, false},
    {"FileInPrivateDir",
     Report::FullnameChanged,
     "/p/private/h.k",
     true,
     "/p/private",
     {"/p/private"},
     false},
    {"FileInUnknownClassDir", Report::FullnameChanged, "/p/@Nope/x.k", true, "/p", {"/p"}, false},
    {"FileInPlainSubdirectory", Report::FullnameChanged, "/p/r/x.k", true, "", {}, true},
    {"NoFullName", Report::FullnameChanged, nullptr, true, "", {}, false},
    {"RemovedFile", Report::DirRemoved, "/p/gone.k", true, "/p", {"/p"}, false},
    {"RemovedFromClassDir", Report::DirRemoved, "/p/@Q/gone.k", true, "/p/@Q", {"/p/@Q"}, false},
    {"RemovedClassDir", Report::DirRemoved, "/p/@Nope", true, "/p", {"/p"}, false},
    {"RemovedFromUnknownDir", Report::DirRemoved, "/p/@Nope/x.k", true, "", {}, false},
    {"RemovedElsewhere", Report::DirRemoved, "/nowhere/x", true, "", {}, false},
    {"RemovedWithoutDirectory", Report::DirRemoved, "gone", true, "", {}, false},
};

// GoogleTest finds this overload through the argument's namespace and prints the label for a
// failing row; otherwise it would dump the bytes of the struct.
void PrintTo(const ChangeReport& c, std::ostream* os) { *os << c.label; }

// WithParamInterface adds the parameter to a fixture that already derives from testing::Test;
// TestWithParam would bring in a second Test base.
class ChangeReportTest : public ListenerTest, public ::testing::WithParamInterface<ChangeReport> {};

TEST_P(ChangeReportTest, MarksExactlyTheDirectoriesDescribed) {
  const ChangeReport& c = GetParam();
  kpPath path = makePath(c.caseSensitive ? kpCaseSensitive : kpCaseInsensitive);
  host().addTree(
      {"/p/f.k", "/p/@Q/Q.k", "/p/+pk/g.k", "/p/+pk/@R/R.k", "/p/private/h.k", "/p/r/", "/o/i.k"});
  kpAddDir(path, "/p", kpAddAtEnd);
  kpAddDir(path, "/o", kpAddAtEnd);
  std::vector<std::string> names = {cwdName_,    "/p",         "/p/@Q", "/p/+pk",
                                    "/p/+pk/@R", "/p/private", "/o"};
  std::vector<kpDir> dirs;
  for (const std::string& name : names) {
    // The handles are taken before the report and each directory is checked to be current, so that
    // a different state afterwards can come from the report alone.
    dirs.push_back(kpFindDirFullName(path, name.c_str()));
    ASSERT_NE(kpGetDirType(dirs.back()), kpDirNone) << name;
    ASSERT_EQ(stateOf(dirs.back()), DirCurrent) << name;
  }
  kpRegisterPathInterest(path, FakeHost::listener());
  // Adding the directories called the host; from here the log has to stay empty.
  host().resetCalls();

  kpDir marked;
  switch (c.report) {
    case Report::DirChanged:
      marked = kpSetDirChanged(path, c.name);
      break;
    case Report::FullnameChanged:
      marked = kpSetFullnameChanged(path, c.name);
      break;
    case Report::DirRemoved:
      marked = kpSetDirRemoved(path, c.name);
      break;
  }

  if (c.marked[0] == '\0') {
    EXPECT_EQ(kpGetDirType(marked), kpDirNone);
  } else {
    EXPECT_EQ(nameOf(marked), c.marked);
    EXPECT_NE(kpGetDirType(marked), kpDirNone);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    bool stale = std::find(c.stale.begin(), c.stale.end(), names[i]) != c.stale.end();
    // A stale name wins, then the row's flag decides for the rest. For "UnknownClassDir", "/p"
    // must be stale and the other six current; for "PlainSubdirectory" nothing is stale and all
    // seven must be unverified.
    int32_t expected = stale ? DirStale : c.othersUnverified ? DirUnverified : DirCurrent;
    EXPECT_EQ(stateOf(dirs[i]), expected) << names[i];
  }
  // Reports only mark: nothing is read or sent now.
  EXPECT_TRUE(host().callLog().empty());
  EXPECT_TRUE(host().events().empty());
  EXPECT_TRUE(host().diagnostics().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, ChangeReportTest, ::testing::ValuesIn(kReports),
                         [](const ::testing::TestParamInfo<ChangeReport>& info) {
                           // GoogleTest builds the test name from this, so labels must be unique
                           // within the table and use only letters, digits and underscores.
                           return std::string(info.param.label);
                         });

TEST_F(ListenerTest, AReportedRemovalIsDroppedByTheNextRefresh) {
  kpPath path = makePath();
  host().addTree({"/p/f.k", "/p/gone.k", "/o/g.k"});
  kpDir p = kpAddDir(path, "/p", kpAddAtEnd);
  kpAddDir(path, "/o", kpAddAtEnd);
  host().remove("/p/gone.k");
  // The host has lost the file but the library still lists it: a removal goes unnoticed until it
  // is reported and a refresh runs.
  ASSERT_NE(p.get()->findFile("gone.k"), nullptr);

  EXPECT_TRUE(kpIsSameDir(kpSetDirRemoved(path, "/p/gone.k"), p));
  host().resetCalls();
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  // Only the marked directory is read again; the current directory and "/o" are left alone.
  EXPECT_EQ(host().callArguments(Callback::ReadDirectory), (std::vector<std::string>{"/p"}));
  EXPECT_EQ(p.get()->findFile("gone.k"), nullptr);
  EXPECT_NE(p.get()->findFile("f.k"), nullptr);
  EXPECT_EQ(stateOf(p), DirCurrent);

  // A path directory that vanished altogether stays on the list.
  host().remove("/o");
  kpSetDirRemoved(path, "/o");
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  EXPECT_EQ(listOf(path), (std::vector<std::string>{cwdName_, "/p", "/o"}));
}

TEST_F(ListenerTest, EverythingChangedMakesEveryUnfrozenDirectoryStale) {
  kpPath path = makePath();
  host().addTree({"/p/f.k", "/p/@Q/Q.k", "/p/+pk/@R/R.k", "/p/private/h.k", "/o/g.k"});
  kpAddDir(path, "/p", kpAddAtEnd);
  kpDir o = kpAddDir(path, "/o", kpAddAtEnd);
  kpFreeze(o);
  // Puts the unfrozen directories into the unverified state first, so the test shows that
  // kpSetAllChanged also turns unverified ones stale, not just current ones.
  kpChangedUnknownDir(path);
  // The order matters, because it is compared with the order of the reads below: the current
  // directory, then "/p" followed by its package, the class inside that package, its own class and
  // its private directory. The frozen "/o" is left out on purpose.
  std::vector<std::string> names = {cwdName_, "/p", "/p/+pk", "/p/+pk/@R", "/p/@Q", "/p/private"};
  std::vector<kpDir> dirs;
  for (const std::string& name : names) dirs.push_back(kpFindDirFullName(path, name.c_str()));

  kpSetAllChanged(path);
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(stateOf(dirs[i]), DirStale) << names[i];
  EXPECT_EQ(stateOf(o), DirFrozen);

  kpRegisterPathInterest(path, FakeHost::listener());
  host().resetCalls();
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  // Each stale directory is read once and in path order; "/o" is frozen and must not be read.
  EXPECT_EQ(host().callArguments(Callback::ReadDirectory), names);
  // The reload events follow the order of the reads, between one begin and one end event for the
  // whole refresh.
  std::vector<std::string> expected = {"RefreshBegin "};
  for (const std::string& name : names) expected.push_back("DirReloaded " + name);
  expected.push_back("RefreshEnd ");
  EXPECT_EQ(described(host().events(), false), expected);
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(stateOf(dirs[i]), DirCurrent) << names[i];
}

TEST_F(ListenerTest, AnUnknownChangeMakesTheNextRefreshCheckEveryStampOnce) {
  kpPath path = makePath();
  host().addTree({"/p/f.k", "/p/@Q/Q.k", "/o/g.k", "/s/h.k"});
  kpDir p = kpAddDir(path, "/p", kpAddAtEnd);
  kpDir o = kpAddDir(path, "/o", kpAddAtEnd);
  kpDir s = kpAddDir(path, "/s", kpAddAtEnd);
  kpDir q = kpFindDirFullName(path, "/p/@Q");
  kpFreeze(o);
  // Marked before the unknown change, to show that a stale directory stays stale and is not
  // weakened to unverified.
  kpSetDirChanged(s);

  kpChangedUnknownDir(path);
  EXPECT_EQ(stateOf(kpGetCWD(path)), DirUnverified);
  EXPECT_EQ(stateOf(p), DirUnverified);
  EXPECT_EQ(stateOf(q), DirUnverified);
  EXPECT_EQ(stateOf(o), DirFrozen);
  EXPECT_EQ(stateOf(s), DirStale);

  host().resetCalls();
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  // Each unfrozen directory has its stamp checked once, including the stale "/s"; the frozen "/o"
  // is passed over.
  EXPECT_EQ(host().callArguments(Callback::ModificationTime),
            (std::vector<std::string>{cwdName_, "/p", "/p/@Q", "/s"}));
  // The stamps of the other three have not moved, so they become current again without a read.
  // "/s" is read because it was marked stale, although its stamp has not moved either.
  EXPECT_EQ(host().callArguments(Callback::ReadDirectory), (std::vector<std::string>{"/s"}));
  for (const kpDir& dir : {kpGetCWD(path), p, q, s}) EXPECT_EQ(stateOf(dir), DirCurrent);
}

TEST_F(ListenerTest, AWholePathRefreshIsBracketedOnceAroundItsReloads) {
  kpPath path = makePath();
  host().addTree({"/a/f.k", "/a/@Q/Q.k", "/b/g.k"});
  kpAddDir(path, "/a", kpAddAtEnd);
  kpAddDir(path, "/b", kpAddAtEnd);
  kpRegisterPathInterest(path, FakeHost::listener(0));
  kpRegisterPathInterest(path, FakeHost::listener(1));

  // Nothing has changed, so there are no reloads, yet the begin and end events are still sent.
  // Both listeners hear the begin before either hears the end.
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  EXPECT_EQ(described(host().events(), true),
            (std::vector<std::string>{"RefreshBegin  #0", "RefreshBegin  #1", "RefreshEnd  #0",
                                      "RefreshEnd  #1"}));

  host().clearEvents();
  // Gives "/b" alone a change to find, so a single reload lies between the brackets. Each event
  // appears twice because two listeners are registered.
  host().touch("/b");
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  EXPECT_EQ(described(host().events(), false),
            (std::vector<std::string>{"RefreshBegin ", "RefreshBegin ", "DirReloaded /b",
                                      "DirReloaded /b", "RefreshEnd ", "RefreshEnd "}));

  host().clearEvents();
  // Slot 1 is named by a record built on the spot, since the one from the registration was not
  // kept. With one listener left, each event of the forced refresh appears once.
  kpCancelPathInterest(kpRegisteredInterest{path, 1});
  kpRefreshAllDirectories(path, kpRefreshForce);
  EXPECT_EQ(described(host().events(), false),
            (std::vector<std::string>{"RefreshBegin ", "DirReloaded " + cwdName_, "DirReloaded /a",
                                      "DirReloaded /a/@Q", "DirReloaded /b", "RefreshEnd "}));
  // The bracket events concern the whole path, so they carry no directory.
  for (const EventRecord& r : host().eventsOf(kpEventRefreshBegin)) {
    EXPECT_EQ(r.dirType, kpDirNone);
  }
  for (const EventRecord& r : host().eventsOf(kpEventRefreshEnd)) EXPECT_EQ(r.dirType, kpDirNone);
}

// ---- Listeners that edit the path while they are called.

enum class Trigger {
  AddDir,
  RemoveDir,
  RefreshAll,
  RefreshDir,
  SetCwd,
  ReplacePath,
  HideCwd,
  Freeze
};
enum class Action {
  AddAtBeginning,
  AddAtEnd,
  // Acts on the path entry that owns the event's directory: for an event on "/new/@N" it removes
  // "/new".
  RemovePathDirOfEvent,
  // Removes "/d", the last of the original entries, whichever directory the event is about.
  RemoveOtherDir,
  ChangeCwd,
  CancelAll,
  RemovePath,
  // Unlike RemovePath, this makes no removal call; the path goes away because nothing holds it any
  // more, while the library is still inside the operation that sent the event.
  DropLastHandle,
  // Replaces the path with an empty list, which leaves just the current directory.
  ReplaceWithNothing,
};

// One row: an operation, the event during it that fires the edit, and the edit. The list shows the
// outcome of both together, so it also fixes which of two conflicting changes stands.
struct EditDuringEvent {
  const char* label;
  Trigger trigger;
  kpEventType event;
  // Empty for events that concern the whole path, such as kpEventCWDChanging and
  // kpEventReplaceBegin.
  const char* eventDir;  // the event's directory that fires the action
  Action action;
  // The list afterwards, when the path is still there; empty: not checked.
  std::vector<std::string> list;
};

// The path: current directory /c, then /a, /b, rel, /d.
const EditDuringEvent kEditsDuringEvents[] = {
    {"AddedThenAddAtBeginning",
     Trigger::AddDir,
     kpEventDirAdded,
     "/new",
     Action::AddAtBeginning,
     {"/c", "/x", "/a", "/b", "rel", "/d", "/new"}},
    {"AddedThenAddAtEnd",
     Trigger::AddDir,
     kpEventDirAdded,
     "/new",
     Action::AddAtEnd,
     {"/c", "/a", "/b", "rel", "/d", "/new", "/x"}},
    {"AddedThenRemoveIt",
     Trigger::AddDir,
     kpEventDirAdded,
     "/new",
     Action::RemovePathDirOfEvent,
     {"/c", "/a", "/b", "rel", "/d"}},
    {"AddedThenRemoveAnother",
     Trigger::AddDir,
     kpEventDirAdded,
     "/new",
     Action::RemoveOtherDir,
     {"/c", "/a", "/b", "rel", "/new"}},
    {"AddedThenChangeCwd",
     Trigger::AddDir,
     kpEventDirAdded,
     "/new",
     Action::ChangeCwd,
     {"/y", "/a", "/b", "rel", "/d", "/new"}},
    {"AddedThenCancel",
     Trigger::AddDir,
     kpEventDirAdded,
     "/new",
     Action::CancelAll,
     {"/c", "/a", "/b", "rel", "/d", "/new"}},
    {"AddedThenRemovePath", Trigger::AddDir, kpEventDirAdded, "/new", Action::RemovePath, {}},
    {"AddedThenDropPath", Trigger::AddDir, kpEventDirAdded, "/new", Action::DropLastHandle, {}},
    {"ClassFoundThenRemoveItsDir",
     Trigger::AddDir,
     kpEventDirAdded,
     "/new/@N",
     Action::RemovePathDirOfEvent,
     {"/c", "/a", "/b", "rel", "/d"}},
    {"ClassFoundThenAddAtBeginning",
     Trigger::AddDir,
     kpEventDirAdded,
     "/new/@N",
     Action::AddAtBeginning,
     {"/c", "/x", "/a", "/b", "rel", "/d", "/new"}},
    {"ClassFoundThenRemovePath",
     Trigger::AddDir,
     kpEventDirAdded,
     "/new/@N",
     Action::RemovePath,
     {}},

    {"RemovedThenAddAtBeginning",
     Trigger::RemoveDir,
     kpEventDirRemoved,
     "/b",
     Action::AddAtBeginning,
     {"/c", "/x", "/a", "rel", "/d"}},
    {"RemovedThenAddAtEnd",
     Trigger::RemoveDir,
     kpEventDirRemoved,
     "/b",
     Action::AddAtEnd,
     {"/c", "/a", "rel", "/d", "/x"}},
    {"RemovedThenRemoveItAgain",
     Trigger::RemoveDir,
     kpEventDirRemoved,
     "/b",
     Action::RemovePathDirOfEvent,
     {"/c", "/a", "rel", "/d"}},
    {"RemovedThenRemoveAnother",
     Trigger::RemoveDir,
     kpEventDirRemoved,
     "/b",
     Action::RemoveOtherDir,
     {"/c", "/a", "rel"}},
    {"RemovedThenChangeCwd",
     Trigger::RemoveDir,
     kpEventDirRemoved,
     "/b",
     Action::ChangeCwd,
     {"/y", "/a", "rel", "/d"}},
    {"RemovedThenCancel",
     Trigger::RemoveDir,
     kpEventDirRemoved,
     "/b",
     Action::CancelAll,
     {"/c", "/a", "rel", "/d"}},
    {"RemovedThenRemovePath", Trigger::RemoveDir, kpEventDirRemoved, "/b", Action::RemovePath, {}},
    {"RemovedThenDropPath",
     Trigger::RemoveDir,
     kpEventDirRemoved,
     "/b",
     Action::DropLastHandle,
     {}},
    {"RemovedClassThenRemovePath",
     Trigger::RemoveDir,
     kpEventDirRemoved,
     "/b/@B",
     Action::RemovePath,
     {}},

    {"ReloadedThenAddAtBeginning",
     Trigger::RefreshAll,
     kpEventDirReloaded,
     "/a",
     Action::AddAtBeginning,
     {"/c", "/x", "/a", "/b", "rel", "/d"}},
    {"ReloadedThenAddAtEnd",
     Trigger::RefreshAll,
     kpEventDirReloaded,
     "/a",
     Action::AddAtEnd,
     {"/c", "/a", "/b", "rel", "/d", "/x"}},
    {"ReloadedThenRemoveIt",
     Trigger::RefreshAll,
     kpEventDirReloaded,
     "/a",
     Action::RemovePathDirOfEvent,
     {"/c", "/b", "rel", "/d"}},
    {"ReloadedThenRemoveAnother",
     Trigger::RefreshAll,
     kpEventDirReloaded,
     "/a",
     Action::RemoveOtherDir,
     {"/c", "/a", "/b", "rel"}},
    {"ReloadedThenRemoveEverything",
     Trigger::RefreshAll,
     kpEventDirReloaded,
     "/a",
     Action::ReplaceWithNothing,
     {"/c"}},
    {"ReloadedThenChangeCwd",
     Trigger::RefreshAll,
     kpEventDirReloaded,
     "/a",
     Action::ChangeCwd,
     {"/y", "/a", "/b", "rel", "/d"}},
    {"ReloadedThenCancel",
     Trigger::RefreshAll,
     kpEventDirReloaded,
     "/a",
     Action::CancelAll,
     {"/c", "/a", "/b", "rel", "/d"}},
    {"ReloadedThenRemovePath",
     Trigger::RefreshAll,
     kpEventDirReloaded,
     "/a",
     Action::RemovePath,
     {}},
    {"ReloadedClassThenRemoveItsDir",
     Trigger::RefreshAll,
     kpEventDirReloaded,
     "/a/@Q",
     Action::RemovePathDirOfEvent,
     {"/c", "/b", "rel", "/d"}},
    {"ReloadedClassThenRemovePath",
     Trigger::RefreshAll,
     kpEventDirReloaded,
     "/a/@Q",
     Action::RemovePath,
     {}},
    {"OneReloadedThenRemoveIt",
     Trigger::RefreshDir,
     kpEventDirReloaded,
     "/a",
     Action::RemovePathDirOfEvent,
     {"/c", "/b", "rel", "/d"}},
    {"OneReloadedThenChangeCwd",
     Trigger::RefreshDir,
     kpEventDirReloaded,
     "/a",
     Action::ChangeCwd,
     {"/y", "/a", "/b", "rel", "/d"}},
    {"OneReloadedThenRemovePath",
     Trigger::RefreshDir,
     kpEventDirReloaded,
     "/a",
     Action::RemovePath,
     {}},
    {"OneReloadedThenDropPath",
     Trigger::RefreshDir,
     kpEventDirReloaded,
     "/a",
     Action::DropLastHandle,
     {}},
    {"FreezingThenRemoveItsDir",
     Trigger::Freeze,
     kpEventDirReloaded,
     "/a/@Q",
     Action::RemovePathDirOfEvent,
     {"/c", "/b", "rel", "/d"}},
    {"FreezingThenRemovePath",
     Trigger::Freeze,
     kpEventDirReloaded,
     "/a/@Q",
     Action::RemovePath,
     {}},
    {"FreezingThenDropPath",
     Trigger::Freeze,
     kpEventDirReloaded,
     "/a/@Q",
     Action::DropLastHandle,
     {}},

    {"CwdChangingThenAddAtEnd",
     Trigger::SetCwd,
     kpEventCWDChanging,
     "",
     Action::AddAtEnd,
     {"/z", "/a", "/b", "rel", "/d", "/x"}},
    {"CwdChangingThenRemoveAnother",
     Trigger::SetCwd,
     kpEventCWDChanging,
     "",
     Action::RemoveOtherDir,
     {"/z", "/a", "/b", "rel"}},
    {"CwdChangingThenChangeCwd",
     Trigger::SetCwd,
     kpEventCWDChanging,
     "",
     Action::ChangeCwd,
     {"/z", "/a", "/b", "rel", "/d"}},
    {"CwdChangingThenCancel",
     Trigger::SetCwd,
     kpEventCWDChanging,
     "",
     Action::CancelAll,
     {"/z", "/a", "/b", "rel", "/d"}},
    {"CwdChangingThenRemovePath", Trigger::SetCwd, kpEventCWDChanging, "", Action::RemovePath, {}},
    {"CwdChangingThenDropPath",
     Trigger::SetCwd,
     kpEventCWDChanging,
     "",
     Action::DropLastHandle,
     {}},
    {"OldCwdRemovedThenAddAtEnd",
     Trigger::SetCwd,
     kpEventDirRemoved,
     "/c",
     Action::AddAtEnd,
     {"/z", "/a", "/b", "rel", "/d", "/x"}},
    // The change made while the old directory was leaving comes last, so it
    // stands.
    {"OldCwdRemovedThenChangeCwd",
     Trigger::SetCwd,
     kpEventDirRemoved,
     "/c",
     Action::ChangeCwd,
     {"/y", "/a", "/b", "rel", "/d"}},
    {"OldCwdRemovedThenRemovePath",
     Trigger::SetCwd,
     kpEventDirRemoved,
     "/c",
     Action::RemovePath,
     {}},
    {"NewCwdAddedThenChangeCwd",
     Trigger::SetCwd,
     kpEventDirAdded,
     "/z",
     Action::ChangeCwd,
     {"/y", "/a", "/b", "rel", "/d"}},
    {"NewCwdAddedThenRemoveAnother",
     Trigger::SetCwd,
     kpEventDirAdded,
     "/z",
     Action::RemoveOtherDir,
     {"/z", "/a", "/b", "rel"}},
    {"NewCwdAddedThenRemovePath", Trigger::SetCwd, kpEventDirAdded, "/z", Action::RemovePath, {}},
    {"RelativeReloadedThenRemoveIt",
     Trigger::SetCwd,
     kpEventDirReloaded,
     "rel",
     Action::RemovePathDirOfEvent,
     {"/z", "/a", "/b", "/d"}},
    {"RelativeReloadedThenRemovePath",
     Trigger::SetCwd,
     kpEventDirReloaded,
     "rel",
     Action::RemovePath,
     {}},

    {"ReplaceBeginThenAddAtEnd",
     Trigger::ReplacePath,
     kpEventReplaceBegin,
     "",
     Action::AddAtEnd,
     {"/c", "/d", "/a", "/new"}},
    {"ReplaceBeginThenRemovePath",
     Trigger::ReplacePath,
     kpEventReplaceBegin,
     "",
     Action::RemovePath,
     {}},
    {"ReplaceAddedThenRemovePath",
     Trigger::ReplacePath,
     kpEventDirAdded,
     "/new",
     Action::RemovePath,
     {}},
    {"ReplaceRemovedThenRemoveAnother",
     Trigger::ReplacePath,
     kpEventDirRemoved,
     "/b",
     Action::RemoveOtherDir,
     {"/c", "/a", "/new"}},
    {"ReplaceRemovedThenRemovePath",
     Trigger::ReplacePath,
     kpEventDirRemoved,
     "/b",
     Action::RemovePath,
     {}},

    {"HidingThenChangeCwd",
     Trigger::HideCwd,
     kpEventDirRemoved,
     "/c/@K",
     Action::ChangeCwd,
     {"/y", "/a", "/b", "rel", "/d"}},
    {"HidingThenRemovePath", Trigger::HideCwd, kpEventDirRemoved, "/c/@K", Action::RemovePath, {}},
};

void PrintTo(const EditDuringEvent& m, std::ostream* os) { *os << m.label; }

class ListenerEdits : public ListenerTest, public ::testing::WithParamInterface<EditDuringEvent> {};

// Runs one operation and lets listener 0 edit the path in the middle of it. The operation then has
// to carry on, or stop, without using items that the edit took away. Afterwards either the path is
// gone and its listeners have fallen silent, or the list, the positions and the path's own record
// of its directories must agree.
TEST_P(ListenerEdits, LeaveTheLibraryOnLiveItems) {
  const EditDuringEvent& m = GetParam();
  // Another path owns the process's directory, so "p" only records names.
  host().addProcessCwd();
  kpPath owner = kpCreatePathWithPreFrozen(0, "owner", nullptr, kpCaseSensitive, false);
  host().addTree({"/c/c.k", "/c/@K/K.k", "/a/f.k", "/a/@Q/Q.k", "/b/g.k", "/b/@B/B.k", "rel/r.k",
                  "/d/h.k", "/new/n.k", "/new/@N/N.k", "/x/x.k", "/y/y.k", "/z/z.k"});
  // A pointer to the handle lets the hook destroy it during the call, which the DropLastHandle
  // rows need.
  std::unique_ptr<kpPath> held(
      new kpPath(kpCreatePathWithPreFrozen(0, "p", nullptr, kpCaseSensitive, false)));
  ASSERT_EQ(kpSetCWDName(*held, "/c"), nullptr);
  for (const char* dir : {"/a", "/b", "rel", "/d"}) kpAddDir(*held, dir, kpAddAtEnd);
  ASSERT_EQ(listOf(*held), (std::vector<std::string>{"/c", "/a", "/b", "rel", "/d"}));
  // The registrations do not hold the path: only `held` does.
  int slots[2];
  // Only the index is kept. The returned record carries a handle to the path, which ends with this
  // statement; keeping the record would keep the path alive in the DropLastHandle rows.
  for (int i = 0; i < 2; ++i) slots[i] = kpRegisterPathInterest(*held, FakeHost::listener(i)).index;
  // Looked up before the operation for the triggers that act on a directory. They stay open
  // throughout, and the path is still expected to go in the DropLastHandle rows, so a directory
  // handle must not keep its path alive.
  kpDir a = kpFindDirFullName(*held, "/a");
  kpDir b = kpFindDirFullName(*held, "/b");
  // Gives the freeze something to reload: the Freeze rows wait for kpEventDirReloaded on "/a/@Q",
  // which is otherwise current.
  if (m.trigger == Trigger::Freeze) kpSetDirChanged(kpFindDirFullName(*held, "/a/@Q"));
  host().clearEvents();

  bool fired = false;
  size_t eventsAtAction = 0;
  host().onEvent(m.event, [&](const EventRecord& r, const kpDir& dir) {
    // Fires once, and from listener 0, so that listener 1 is still waiting for the same event when
    // the path changes under the loop.
    if (fired || r.listener != 0 || r.dirName != m.eventDir) return;
    // Set before the action, because the action can send events of its own that come back into
    // this hook.
    fired = true;
    kpPath path = kpGetPathOfDir(dir);
    switch (m.action) {
      case Action::AddAtBeginning:
        kpAddDir(path, "/x", kpAddAtBeginning);
        break;
      case Action::AddAtEnd:
        kpAddDir(path, "/x", kpAddAtEnd);
        break;
      case Action::RemovePathDirOfEvent:
        kpRemoveDir(kpGetPathDir(dir));
        break;
      case Action::RemoveOtherDir:
        kpRemoveDir(kpFindDirFullName(path, "/d"));
        break;
      case Action::ChangeCwd:
        EXPECT_EQ(kpSetCWDName(path, "/y"), nullptr);
        break;
      case Action::CancelAll:
        // No records were kept, so they are rebuilt from the path and the slot. This cancels the
        // listener being called as well as the one still to come.
        for (int slot : slots) kpCancelPathInterest(kpRegisteredInterest{path, slot});
        break;
      case Action::RemovePath:
        kpRemovePath(path);
        break;
      case Action::DropLastHandle:
        // The hook's own handle goes first, so that `held` is the last one the test has on the
        // path.
        path = kpPath();
        held.reset();
        break;
      case Action::ReplaceWithNothing:
        kpReplacePath(path, "");
        break;
    }
    // Counted after the action, so events the action itself caused are included. Anything beyond
    // this number was sent once the interrupted operation resumed.
    eventsAtAction = host().events().size();
  });

  switch (m.trigger) {
    case Trigger::AddDir:
      kpAddDir(*held, "/new", kpAddAtEnd);
      break;
    case Trigger::RemoveDir:
      kpRemoveDir(b);
      break;
    case Trigger::RefreshAll:
      kpRefreshAllDirectories(*held, kpRefreshForce);
      break;
    case Trigger::RefreshDir:
      kpRefreshDirectory(a, kpRefreshForce);
      break;
    case Trigger::SetCwd:
      // No error is expected in any SetCwd row, including those where a listener removes the path
      // or changes the directory again.
      EXPECT_EQ(kpSetCWDName(*held, "/z"), nullptr);
      break;
    case Trigger::ReplacePath:
      // Against "/a", "/b", "rel", "/d" this reorders two entries, drops "/b" and "rel" and adds
      // "/new", which provides both the added and the removed event that the rows wait for.
      kpReplacePath(*held, "/d:/a:/new");
      break;
    case Trigger::HideCwd:
      // Hiding takes the class directory "/c/@K" out, and that removal is the event the HideCwd
      // rows wait for.
      kpHideCWD(*held, true);
      break;
    case Trigger::Freeze:
      kpFreeze(a);
      break;
  }
  // Without this, a row whose event never comes would skip its edit and could still pass the
  // checks below.
  ASSERT_TRUE(fired) << "the listener never saw " << bxtest::eventName(m.event) << " "
                     << m.eventDir;
  // The checks below refresh and remove the path, which causes more events; the hook refers to
  // local variables and has done its work.
  host().clearHooks();

  const std::vector<EventRecord>& events = host().events();
  kpPath found = kpLookupPath("p");
  if (m.action == Action::RemovePath || m.action == Action::DropLastHandle) {
    EXPECT_TRUE(found == nullptr);
    // Each listener heard the removal once, and nothing after it.
    size_t removals = 0;
    size_t lastRemoval = 0;
    for (size_t i = 0; i < events.size(); ++i) {
      if (events[i].event == kpEventPathRemoved) {
        ++removals;
        lastRemoval = i;
      }
    }
    // One for each listener, even where the removal started in the middle of a notification.
    EXPECT_EQ(removals, 2u);
    EXPECT_EQ(lastRemoval + 1, events.size()) << ::testing::PrintToString(events);
    // An explicit removal tells both listeners before the action returns, so the count must not
    // grow at all. After a dropped handle the removal may follow later, when the operation lets go
    // of the path, so that case is left to the order check above.
    if (m.action == Action::RemovePath) {
      EXPECT_EQ(events.size(), eventsAtAction) << ::testing::PrintToString(events);
    }
    return;
  }

  ASSERT_TRUE(found != nullptr);
  // Both slots were emptied by listener 0, so listener 1 must not hear even the event that was
  // under way.
  if (m.action == Action::CancelAll) {
    EXPECT_EQ(events.size(), eventsAtAction) << ::testing::PrintToString(events);
  }
  if (!m.list.empty()) {
    // The rows tell which change comes last. In "CwdChangingThenChangeCwd" the listener's "/y" is
    // overwritten by the outer "/z"; in "NewCwdAddedThenChangeCwd" the outer change is already in
    // place, so "/y" stands. In "ReplaceBeginThenAddAtEnd" the "/x" added at the start is dropped
    // again by the replacement.
    EXPECT_EQ(listOf(found), m.list);
  }
  // Every directory on the list is a live member of the tree, and the
  // path's own record of its directories is the list itself.
  std::set<const void*> onList;
  int count = 0;
  for (kpDir dir = kpGetNextPathDir(kpGetNullDir(found)); kpGetDirType(dir) != kpDirNone;
       dir = kpGetNextPathDir(dir)) {
    EXPECT_TRUE(kpIsDirHandleValid(dir)) << nameOf(dir);
    // Positions count from 0 at the current directory without gaps. The cast relies on each entry
    // of this walk being a path directory, not a class or package directory.
    EXPECT_EQ(static_cast<PathDirItemInfo*>(dir.get())->position, count) << nameOf(dir);
    onList.insert(dir.get());
    ++count;
  }
  EXPECT_EQ(kpGetNumPathDirs(found), count);
  const PathMgr* mgr = found.get();
  std::set<const void*> recorded;
  // Starts at 1 because the first element does not stand for a directory on the list; the size
  // check below allows for it with + 1. The pointers are compared but not followed, so an entry
  // left over from a removed directory shows up as a difference.
  for (size_t i = 1; i < mgr->dirItems.size(); ++i) recorded.insert(mgr->dirItems[i]);
  EXPECT_EQ(recorded, onList);
  // A set hides duplicates, so the size is compared too: a directory recorded twice would pass the
  // check above and fail here.
  EXPECT_EQ(mgr->dirItems.size(), onList.size() + 1);

  // The path still works as a whole.
  kpRefreshAllDirectories(found, kpRefreshForceFrozen);
  kpSetAllChanged(found);
  kpRefreshAllDirectories(found, kpRefreshIfChanged);
  kpRemovePath(found);
  EXPECT_TRUE(kpLookupPath("p") == nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, ListenerEdits, ::testing::ValuesIn(kEditsDuringEvents),
                         [](const ::testing::TestParamInfo<EditDuringEvent>& info) {
                           return std::string(info.param.label);
                         });

TEST_F(ListenerTest, RemovingThePathFromInsideItsRemovalEventHappensOnce) {
  kpPath path = makePath();
  host().addTree({"/a/f.k", "/a/@Q/Q.k"});
  kpAddDir(path, "/a", kpAddAtEnd);
  kpRegisterPathInterest(path, FakeHost::listener(0));
  kpRegisterPathInterest(path, FakeHost::listener(1));
  int calls = 0;
  host().onEvent(kpEventPathRemoved, [&](const EventRecord& r, const kpDir& dir) {
    // `calls` counts listener 0 alone, because the first test ends the condition for others. A
    // second call for it would return here instead of recursing, and would show in the record.
    if (r.listener != 0 || ++calls > 1) return;
    // The removal is under way and listener 1 has not been told yet. Two more attempts, one
    // through the event's directory and one through the name, must neither repeat the event for #0
    // nor cost #1 its own.
    kpRemovePath(kpGetPathOfDir(dir));
    kpRemovePath(kpLookupPath("p"));
  });
  kpRemovePath(path);
  EXPECT_TRUE(kpLookupPath("p") == nullptr);
  EXPECT_EQ(described(host().events(), true),
            (std::vector<std::string>{"PathRemoved  #0", "PathRemoved  #1"}));
}

}  // namespace

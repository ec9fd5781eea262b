// Refresh, freezing and time stamps of directory items: the refresh state
// machine, the same-second rule, what each refresh costs in host calls,
// the reload messages and the file time-stamp records.
#include <gtest/gtest.h>
#include <time.h>

#include <ostream>
#include <string>
#include <vector>

#include "bxkpath.h"
#include "dir/items.h"
#include "dir/name_info.h"
#include "path/path_mgr.h"
#include "support/fake_host.h"

namespace {

using bxtest::Callback;
using bxtest::EventRecord;
using bxtest::FakeHost;

// Whole seconds, the unit of the host's stamps. Two calls may straddle a tick, so tests that
// compare exact stamps keep one result in a variable.
long now() { return static_cast<long>(time(nullptr)); }

std::string nameOf(const kpDir& dir) {
  // Zeroed so that the result is a terminated string even if nothing is written to it.
  char buffer[1281] = {0};
  kpGetDirName(dir, buffer);
  return buffer;
}

// Reads the state from the item behind the handle, because kpIsFrozen alone can't tell Current,
// Unverified and Stale apart. A handle without an item gives -1.
int stateOf(const kpDir& dir) { return dir.get() != nullptr ? dir.get()->refreshState : -1; }

// False for a handle without an item as well as for a missing entry, so a test expecting false
// should first know that its directory was found.
bool holdsFile(const kpDir& dir, const char* entry) {
  return dir.get() != nullptr && dir.get()->findFile(entry) != nullptr;
}

// Takes the class name without the @, as in "Q" for /a/@Q.
bool holdsClassDir(const kpDir& dir, const char* name) {
  return dir.get() != nullptr && dir.get()->findClassDir(name) != nullptr;
}

// Fixture for the refresh tests. Tests look at three things together: the state in the directory
// item, the host's call counts, and the events or messages sent.
class RefreshTest : public bxtest::FakeHostTest {
 protected:
  // A path whose directories start unfrozen (no pre-frozen prefix), with
  // the process's directory in position 0.
  kpPath makePath(const char* prefix = nullptr, kpCaseSensitivity sensitivity = kpCaseSensitive) {
    // The process's directory has to exist on the host before the path is created, since the path
    // looks it up for position 0.
    cwdName_ = host().addProcessCwd();
    kpPath path = kpCreatePathWithPreFrozen(0, "p", prefix, sensitivity, false);
    EXPECT_EQ(kpGetDirType(kpGetCWD(path)), kpDirCurrent);
    return path;
  }

  // A fresh start inside one case: no paths, an empty host.
  static void restart() {
    // The order matters: the library lets go of its paths first, then the host is emptied and its
    // callbacks are installed for the next round. Handles obtained before this call must not be
    // used after it.
    kpTerminate();
    host().reset();
    host().install();
  }

  // Set by makePath only. Tests that create their path directly leave it empty and can't use it in
  // expected call lists.
  std::string cwdName_;
};

// ---- The refresh state table.

enum class Start { Current, Unverified, Stale, Frozen };
// Each value stands for one library call in the test's second switch. Only Refresh looks at the
// row's refreshType; the other rows put 0 there.
enum class Op { Refresh, SetDirChanged, SetAllChanged, ChangedUnknownDir, Freeze, UnFreeze };

// One row of the table: bring a directory to start, optionally change it on the host, apply op,
// then compare the state, the two call counts and the result.
struct Transition {
  const char* name;
  Start start;
  bool touched;  // the directory's stamp moves (far from the clock) before the operation
  Op op;
  int refreshType;
  int32_t after;
  size_t listings;  // readDirectory calls for the directory
  size_t stamps;    // modificationTime calls for the directory
  int result;       // the operation's bool result; -1 when it has none
};

// Differs from both 0 and 1, so the result can be compared in each row, also for operations that
// return nothing.
constexpr int kNoResult = -1;
// A value outside the named refresh types. The rows show that it leaves Current, Unverified and
// Frozen directories alone without a host call, while a Stale one is still read.
constexpr int kOtherRefreshType = 9;

// In each row a listing comes with exactly one stamp, since a read also records a new baseline.
// Freezing settles an open doubt first: UnverifiedChangedFreeze costs one stamp and one listing,
// because a frozen directory is not checked later. CurrentFreeze costs nothing even though the
// directory was touched, because a Current directory is taken at its word.
const Transition kTransitions[] = {
    // A directory that was read and is trusted.
    {"CurrentUnchangedIfChanged", Start::Current, false, Op::Refresh, kpRefreshIfChanged,
     DirCurrent, 0, 1, kNoResult},
    {"CurrentUnchangedDefault", Start::Current, false, Op::Refresh, kpRefreshDefault, DirCurrent, 0,
     1, kNoResult},
    {"CurrentChangedIfChanged", Start::Current, true, Op::Refresh, kpRefreshIfChanged, DirCurrent,
     1, 1, kNoResult},
    {"CurrentForce", Start::Current, false, Op::Refresh, kpRefreshForce, DirCurrent, 1, 1,
     kNoResult},
    {"CurrentForceFrozen", Start::Current, false, Op::Refresh, kpRefreshForceFrozen, DirCurrent, 1,
     1, kNoResult},
    {"CurrentOtherType", Start::Current, true, Op::Refresh, kOtherRefreshType, DirCurrent, 0, 0,
     kNoResult},
    {"CurrentSetDirChanged", Start::Current, false, Op::SetDirChanged, 0, DirStale, 0, 0, 1},
    {"CurrentSetAllChanged", Start::Current, false, Op::SetAllChanged, 0, DirStale, 0, 0,
     kNoResult},
    {"CurrentChangedUnknownDir", Start::Current, false, Op::ChangedUnknownDir, 0, DirUnverified, 0,
     0, kNoResult},
    {"CurrentFreeze", Start::Current, true, Op::Freeze, 0, DirFrozen, 0, 0, 0},
    {"CurrentUnFreeze", Start::Current, false, Op::UnFreeze, 0, DirCurrent, 0, 0, 0},
    // Declared possibly changed: one stamp check decides.
    {"UnverifiedUnchangedIfChanged", Start::Unverified, false, Op::Refresh, kpRefreshIfChanged,
     DirCurrent, 0, 1, kNoResult},
    {"UnverifiedChangedIfChanged", Start::Unverified, true, Op::Refresh, kpRefreshIfChanged,
     DirCurrent, 1, 1, kNoResult},
    {"UnverifiedForce", Start::Unverified, false, Op::Refresh, kpRefreshForce, DirCurrent, 1, 1,
     kNoResult},
    {"UnverifiedOtherType", Start::Unverified, false, Op::Refresh, kOtherRefreshType, DirUnverified,
     0, 0, kNoResult},
    {"UnverifiedSetDirChanged", Start::Unverified, false, Op::SetDirChanged, 0, DirStale, 0, 0, 1},
    {"UnverifiedSetAllChanged", Start::Unverified, false, Op::SetAllChanged, 0, DirStale, 0, 0,
     kNoResult},
    {"UnverifiedChangedUnknownDir", Start::Unverified, false, Op::ChangedUnknownDir, 0,
     DirUnverified, 0, 0, kNoResult},
    {"UnverifiedUnchangedFreeze", Start::Unverified, false, Op::Freeze, 0, DirFrozen, 0, 1, 0},
    {"UnverifiedChangedFreeze", Start::Unverified, true, Op::Freeze, 0, DirFrozen, 1, 1, 0},
    {"UnverifiedUnFreeze", Start::Unverified, false, Op::UnFreeze, 0, DirUnverified, 0, 0, 0},
    // Must be read again at the next refresh, whatever its type.
    {"StaleIfChanged", Start::Stale, false, Op::Refresh, kpRefreshIfChanged, DirCurrent, 1, 1,
     kNoResult},
    {"StaleDefault", Start::Stale, false, Op::Refresh, kpRefreshDefault, DirCurrent, 1, 1,
     kNoResult},
    {"StaleForce", Start::Stale, false, Op::Refresh, kpRefreshForce, DirCurrent, 1, 1, kNoResult},
    {"StaleForceFrozen", Start::Stale, false, Op::Refresh, kpRefreshForceFrozen, DirCurrent, 1, 1,
     kNoResult},
    {"StaleOtherType", Start::Stale, false, Op::Refresh, kOtherRefreshType, DirCurrent, 1, 1,
     kNoResult},
    {"StaleSetDirChanged", Start::Stale, false, Op::SetDirChanged, 0, DirStale, 0, 0, 0},
    {"StaleChangedUnknownDir", Start::Stale, false, Op::ChangedUnknownDir, 0, DirStale, 0, 0,
     kNoResult},
    {"StaleFreeze", Start::Stale, false, Op::Freeze, 0, DirFrozen, 1, 1, 0},
    {"StaleUnFreeze", Start::Stale, false, Op::UnFreeze, 0, DirStale, 0, 0, 0},
    // Nobody asks a frozen directory for its stamp; only a forced-frozen
    // refresh reads it, and it stays frozen.
    {"FrozenChangedIfChanged", Start::Frozen, true, Op::Refresh, kpRefreshIfChanged, DirFrozen, 0,
     0, kNoResult},
    {"FrozenChangedDefault", Start::Frozen, true, Op::Refresh, kpRefreshDefault, DirFrozen, 0, 0,
     kNoResult},
    {"FrozenChangedForce", Start::Frozen, true, Op::Refresh, kpRefreshForce, DirFrozen, 0, 0,
     kNoResult},
    {"FrozenForceFrozen", Start::Frozen, false, Op::Refresh, kpRefreshForceFrozen, DirFrozen, 1, 1,
     kNoResult},
    {"FrozenOtherType", Start::Frozen, true, Op::Refresh, kOtherRefreshType, DirFrozen, 0, 0,
     kNoResult},
    {"FrozenSetDirChanged", Start::Frozen, false, Op::SetDirChanged, 0, DirFrozen, 0, 0, 0},
    {"FrozenSetAllChanged", Start::Frozen, false, Op::SetAllChanged, 0, DirFrozen, 0, 0, kNoResult},
    {"FrozenChangedUnknownDir", Start::Frozen, false, Op::ChangedUnknownDir, 0, DirFrozen, 0, 0,
     kNoResult},
    {"FrozenFreeze", Start::Frozen, false, Op::Freeze, 0, DirFrozen, 0, 0, 1},
    {"FrozenUnFreeze", Start::Frozen, false, Op::UnFreeze, 0, DirUnverified, 0, 1, 1},
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in failures instead
// of the bytes of the struct.
void PrintTo(const Transition& t, std::ostream* os) { *os << t.name; }

// WithParamInterface rather than TestWithParam, because RefreshTest already brings the test base
// class and a second one would be ambiguous.
class RefreshTransition : public RefreshTest, public ::testing::WithParamInterface<Transition> {};

TEST_P(RefreshTransition, MovesTheDirectoryAndCostsWhatItShould) {
  const Transition& t = GetParam();
  kpPath path = makePath();
  host().addTree({"/a/f.k", "/a/g.p"});
  // 100 seconds back lies outside the same-second rule, so the first read records the stamp as it
  // is and later checks find it unchanged.
  host().setModificationTime("/a", now() - 100);
  kpDir dir = kpAddDir(path, "/a", kpAddAtEnd);
  ASSERT_EQ(stateOf(dir), DirCurrent);

  switch (t.start) {
    case Start::Current:
      break;
    case Start::Unverified:
      // Acts on the whole path, not only on /a; a Current directory becomes Unverified.
      kpChangedUnknownDir(path);
      break;
    case Start::Stale:
      ASSERT_TRUE(kpSetDirChanged(dir));
      break;
    case Start::Frozen:
      // The result tells whether the directory was frozen before, so false is the expected answer
      // here.
      ASSERT_FALSE(kpFreeze(dir));
      break;
  }
  if (t.touched) {
    // Moves the stamp from 100 to 50 seconds ago: different from the baseline, yet old enough to
    // be recorded by the check that sees it.
    host().setModificationTime("/a", now() - 50);
    host().addFile("/a/h.k");
  }
  // From here on only the operation's own calls count, not those of the first read or of reaching
  // the start state.
  host().resetCalls();

  int result = kNoResult;
  switch (t.op) {
    case Op::Refresh:
      // The table keeps the type as an int so that it can also hold kOtherRefreshType, hence the
      // cast.
      kpRefreshDirectory(dir, static_cast<kpDirRefreshType>(t.refreshType));
      break;
    case Op::SetDirChanged:
      result = kpSetDirChanged(dir) ? 1 : 0;
      break;
    case Op::SetAllChanged:
      kpSetAllChanged(path);
      break;
    case Op::ChangedUnknownDir:
      kpChangedUnknownDir(path);
      break;
    case Op::Freeze:
      result = kpFreeze(dir) ? 1 : 0;
      break;
    case Op::UnFreeze:
      result = kpUnFreeze(dir) ? 1 : 0;
      break;
  }

  EXPECT_EQ(stateOf(dir), t.after);
  // The public answer has to agree with the state field in each row.
  EXPECT_EQ(kpIsFrozen(dir), t.after == DirFrozen);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a"), t.listings);
  EXPECT_EQ(host().calls(Callback::ModificationTime, "/a"), t.stamps);
  EXPECT_EQ(result, t.result);
  // A listing that was read shows what the disk holds now.
  if (t.listings > 0) {
    // h.k exists only in touched rows. An untouched row that lists must therefore not show it, and
    // a touched one must.
    EXPECT_EQ(holdsFile(dir, "h.k"), t.touched);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RefreshTransition, ::testing::ValuesIn(kTransitions),
                         [](const ::testing::TestParamInfo<Transition>& info) {
                           // GoogleTest builds the test name from this, so row names have to be
                           // unique and made of letters, digits and underscores.
                           return std::string(info.param.name);
                         });

// ---- First reads and pre-frozen paths.

TEST_F(RefreshTest, AFirstReadLeavesDirectoriesCurrentOrFrozenAsThePathPrefixSays) {
  struct Case {
    const char* prefix;
    kpCaseSensitivity sensitivity;
    bool frozenFro;    // /fro/x and its class directory
    bool frozenOther;  // /other
  };
  // The prefix has to match the start of the directory's name: "/fro" covers /fro/x and /fro/x/@Q
  // but not /other. "/FRO" matches only when case is ignored, and "/fro/x/more" is longer than
  // /fro/x and so does not cover it.
  const Case cases[] = {
      {nullptr, kpCaseSensitive, false, false}, {"", kpCaseSensitive, true, true},
      {"/fro", kpCaseSensitive, true, false},   {"/FRO", kpCaseSensitive, false, false},
      {"/FRO", kpCaseInsensitive, true, false}, {"/fro/x/more", kpCaseSensitive, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix == nullptr ? "(null prefix)" : c.prefix);
    // The prefix is fixed when a path is created, so each case needs a new path and a newly filled
    // host.
    restart();
    host().addTree({"/fro/x/f.k", "/fro/x/@Q/Q.k", "/other/g.k"});
    host().addProcessCwd();
    kpPath path = kpCreatePathWithPreFrozen(0, "p", c.prefix, c.sensitivity, false);
    kpDir fro = kpAddDir(path, "/fro/x", kpAddAtEnd);
    kpDir other = kpAddDir(path, "/other", kpAddAtEnd);
    kpDir cls = kpFindDirFullName(path, "/fro/x/@Q");
    // Stops the case if the lookup failed, as the checks on cls below would then describe no
    // directory.
    ASSERT_EQ(kpGetDirType(cls), kpDirClass);
    EXPECT_EQ(stateOf(fro), c.frozenFro ? DirFrozen : DirCurrent);
    EXPECT_EQ(stateOf(cls), c.frozenFro ? DirFrozen : DirCurrent);
    EXPECT_EQ(stateOf(other), c.frozenOther ? DirFrozen : DirCurrent);
    // Either way the first read listed the directory once.
    EXPECT_TRUE(holdsFile(fro, "f.k"));
    // Adding /fro/x also read the class directory below it, even where both ended frozen.
    EXPECT_TRUE(holdsFile(cls, "Q.k"));
  }
}

TEST_F(RefreshTest, ADirectoryOfAPreFrozenPathEndsFrozenWheneverItIsReadAgain) {
  host().addProcessCwd();
  host().addTree({"/a/f.k"});
  host().setModificationTime("/a", now() - 100);
  kpPath path = kpCreatePath(0, "p");
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  // Shows that kpCreatePath, which takes no prefix, makes a path whose directories start frozen.
  ASSERT_TRUE(kpIsFrozen(a));

  // Forced read: the class directory found on the way starts frozen too.
  host().addFile("/a/@N/N.k");
  // Of the refresh types used here, this is the one that reads a frozen directory.
  kpRefreshDirectory(a, kpRefreshForceFrozen);
  EXPECT_EQ(stateOf(a), DirFrozen);
  kpDir found = kpFindDirFullName(path, "/a/@N");
  ASSERT_EQ(kpGetDirType(found), kpDirClass);
  EXPECT_EQ(stateOf(found), DirFrozen);
  EXPECT_TRUE(holdsFile(found, "N.k"));

  // Unfrozen, then read again because it changed: frozen again.
  EXPECT_TRUE(kpUnFreeze(a));
  EXPECT_EQ(stateOf(a), DirUnverified);
  // Differs from the baseline that unfreezing just took, so the next check sees a change.
  host().setModificationTime("/a", now() - 50);
  kpRefreshDirectory(a, kpRefreshIfChanged);
  // Counted from the start of the test: the read on adding, the forced one, and the one after
  // unfreezing.
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a"), 3u);
  // The read applies the path's prefix again, which undoes the earlier kpUnFreeze.
  EXPECT_EQ(stateOf(a), DirFrozen);
}

// ---- The same-second rule.

TEST_F(RefreshTest, AChangeInTheSecondOfTheReadIsSeenByTheNextRefreshIfChanged) {
  // Stamps have whole seconds, so a change later in the second of the read would leave the stamp
  // as it was. The read therefore records a stamp of this or the previous second as two seconds
  // old. With the clock at 1000, stamps 1000 and 999 are both recorded as 998 and differ at the
  // next check; a stamp of 998 is recorded as it is and matches.
  struct Case {
    long offset;  // the directory's stamp, relative to the clock at the read
    bool recordedAsTwoSecondsOld;
    bool seen;
  };
  const Case cases[] = {
      {0, true, true},
      {-1, true, true},
      {-2, false, false},
      {-100, false, false},
  };
  // The read must lie within one second of the clock; a case whose read
  // the clock's second ended during is run again, the others are not lost.
  const int kAttempts = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE("stamp offset " + std::to_string(c.offset));
    // Declared outside the attempts because the checks below use the handles of the attempt that
    // succeeded.
    kpPath path;
    kpDir a;
    long before = 0;
    int attempt = 0;
    for (; attempt < kAttempts; ++attempt) {
      // A repeated attempt has to be a first read again, so the earlier path and host contents go.
      restart();
      path = makePath();
      host().addTree({"/a/f.k"});
      before = now();
      host().setModificationTime("/a", before + c.offset);
      a = kpAddDir(path, "/a", kpAddAtEnd);
      // The clock shows the same second before and after the read, so the offset held while it
      // ran.
      if (now() == before) break;
    }
    // Reaches kAttempts only if no attempt broke out of the loop.
    ASSERT_LT(attempt, kAttempts) << "the clock moved on during every read";
    EXPECT_EQ(a.get()->dirTimeStamp, c.recordedAsTwoSecondsOld ? before - 2 : before + c.offset);

    // A file arrives without the directory's stamp moving on.
    host().addFile("/a/g.k");
    host().resetCalls();
    kpRefreshDirectory(a, kpRefreshIfChanged);
    // For the two recent offsets the host still reports the same stamp; only the recorded value,
    // set back at the read, makes them differ.
    EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a"), c.seen ? 1u : 0u);
    EXPECT_EQ(holdsFile(a, "g.k"), c.seen);
    EXPECT_EQ(stateOf(a), DirCurrent);
  }
}

// Covers checks where the test above covers first reads. A check that meets a recent stamp reads
// the directory but keeps the old baseline, so the next check differs again and no change in that
// second is lost.
TEST_F(RefreshTest, AStampOfThisOrThePreviousSecondIsReportedAgainAtEveryCheck) {
  kpPath path = makePath();
  host().addTree({"/a/f.k"});
  long old = now() - 100;
  host().setModificationTime("/a", old);
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  ASSERT_EQ(a.get()->dirTimeStamp, old);

  long before = now();
  host().setModificationTime("/a", before);
  host().resetCalls();
  kpRefreshDirectory(a, kpRefreshIfChanged);
  kpRefreshDirectory(a, kpRefreshIfChanged);
  // Once the clock passes before + 1 the stamp is two seconds old and a check may record it, which
  // would make the counts below wrong for a reason that is no failure.
  if (now() > before + 1) GTEST_SKIP() << "the clock moved on during the checks";
  // Each check saw a change; none recorded the new stamp.
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a"), 2u);
  EXPECT_EQ(a.get()->dirTimeStamp, old);

  // An older stamp is recorded by the check that sees it: read once only.
  host().setModificationTime("/a", old + 50);
  // The stamp is now about 50 seconds old, so the first of the two checks stores it and the second
  // finds it unchanged.
  host().resetCalls();
  kpRefreshDirectory(a, kpRefreshIfChanged);
  kpRefreshDirectory(a, kpRefreshIfChanged);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a"), 1u);
  EXPECT_EQ(a.get()->dirTimeStamp, old + 50);
}

// ---- What refreshes cost.

TEST_F(RefreshTest, AnUnchangedDirectoryCostsOneStampAndNoListing) {
  kpPath path = makePath();
  host().addTree(
      {"/a/f.k", "/a/@Q/Q.k", "/a/+pk/g.k", "/a/+pk/@R/R.k", "/a/private/h.k", "/b/i.k"});
  long stamp = now() - 100;
  // Class, package and private directories are checked on their own stamps, so each of them needs
  // an old one too.
  for (const char* dir : {"/a", "/a/@Q", "/a/+pk", "/a/+pk/@R", "/a/private", "/b"}) {
    host().setModificationTime(dir, stamp);
  }
  kpAddDir(path, "/a", kpAddAtEnd);
  kpAddDir(path, "/b", kpAddAtEnd);

  for (kpDirRefreshType type : {kpRefreshIfChanged, kpRefreshDefault}) {
    SCOPED_TRACE(static_cast<int>(type));
    host().resetCalls();
    kpRefreshAllDirectories(path, type);
    EXPECT_EQ(host().calls(Callback::ReadDirectory), 0u);
    // The order in which a refresh visits directories: path order, and below a directory its
    // packages, then classes, then the private directory. What lies in a package follows it
    // directly, as /a/+pk/@R does.
    std::vector<std::string> expected = {cwdName_, "/a",         "/a/+pk", "/a/+pk/@R",
                                         "/a/@Q",  "/a/private", "/b"};
    EXPECT_EQ(host().callArguments(Callback::ModificationTime), expected);
    // The log has no entries besides these stamps, so no other kind of callback was made either.
    EXPECT_EQ(host().callLog().size(), expected.size());
  }
}

TEST_F(RefreshTest, FrozenDirectoriesCostNoCallbackAtAll) {
  host().addProcessCwd();
  host().addTree({"/a/f.k", "/a/@Q/Q.k", "/a/private/h.k"});
  kpPath path = kpCreatePath(0, "p");
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  ASSERT_TRUE(kpIsFrozen(a));
  ASSERT_TRUE(kpIsFrozen(kpGetCWD(path)));
  // Both stamps move so that a check, if one were made, would have something to find.
  host().setModificationTime("/a", now() - 10);
  host().setModificationTime("/a/f.k", 12345);
  host().resetCalls();

  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  kpRefreshAllDirectories(path, kpRefreshDefault);
  kpRefreshAllDirectories(path, kpRefreshForce);
  kpRefreshDirectory(a, kpRefreshIfChanged);
  kpRefreshDirectory(a, kpRefreshForce);
  // Finding a directory by name is part of the claim as well: it adds no host call.
  kpDir cls = kpFindDirFullName(path, "/a/@Q");
  kpRefreshDirectory(cls, kpRefreshForce);

  kpTimeStamp_tag* ts = kpCreateTimeStamp();
  ASSERT_NE(ts, nullptr);
  // A file asked about through a frozen directory is reported unchanged, and the record stays
  // without a stamp.
  EXPECT_FALSE(kpHasFileChanged(a, "/a/f.k", ts, kpUpdateTimeStamp));
  EXPECT_EQ(ts->stamp, -1);
  // Values the call has to overwrite. Finding -1 and 0 afterwards shows that the record was reset,
  // not left alone.
  ts->stamp = 7;
  ts->dirCheckCount = 3;
  EXPECT_TRUE(kpGetTimeStampFromDir(a, "/a/f.k", ts));
  EXPECT_EQ(ts->stamp, -1);
  EXPECT_EQ(ts->dirCheckCount, 0u);
  kpDestroyTimeStamp(ts);

  EXPECT_TRUE(host().callLog().empty()) << host().callLog().size() << " host calls";
  EXPECT_TRUE(kpIsFrozen(a));
}

TEST_F(RefreshTest, ForceSkipsFrozenDirectoriesAndForceFrozenReadsThemKeepingThemFrozen) {
  kpPath path = makePath();
  host().addTree({"/a/f.k", "/b/g.k"});
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  kpDir b = kpAddDir(path, "/b", kpAddAtEnd);
  ASSERT_FALSE(kpFreeze(a));
  host().addTree({"/a/new.k", "/b/new.k"});
  // Registered after the directories were added, so events of the first reads are not recorded.
  kpRegisterPathInterest(path, FakeHost::listener());

  host().resetCalls();
  kpRefreshAllDirectories(path, kpRefreshForce);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a"), 0u);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/b"), 1u);
  // The file is on the host, but the frozen directory still shows its earlier listing.
  EXPECT_FALSE(holdsFile(a, "new.k"));
  EXPECT_TRUE(holdsFile(b, "new.k"));

  host().resetCalls();
  host().clearEvents();
  kpRefreshDirectory(a, kpRefreshForce);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a"), 0u);
  // Begin and end are sent even when the directory is passed over; only the reload event depends
  // on a read.
  EXPECT_EQ(host().eventTypes(),
            (std::vector<kpEventType>{kpEventRefreshBegin, kpEventRefreshEnd}));

  host().clearEvents();
  kpRefreshDirectory(a, kpRefreshForceFrozen);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a"), 1u);
  EXPECT_TRUE(holdsFile(a, "new.k"));
  EXPECT_TRUE(kpIsFrozen(a));
  EXPECT_EQ(host().eventTypes(),
            (std::vector<kpEventType>{kpEventRefreshBegin, kpEventDirReloaded, kpEventRefreshEnd}));

  host().resetCalls();
  kpRefreshAllDirectories(path, kpRefreshForceFrozen);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a"), 1u);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/b"), 1u);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, cwdName_), 1u);
  EXPECT_TRUE(kpIsFrozen(a));
  // A forced-frozen refresh reads an unfrozen directory as well but does not freeze it.
  EXPECT_EQ(stateOf(b), DirCurrent);
}

// Sets up a frozen directory with an unfrozen one below it, which takes two steps because freezing
// /a also freezes /a/@Q.
TEST_F(RefreshTest, ARefreshThatPassesAFrozenDirectoryByPassesWhatLiesBelowUnlessForced) {
  kpPath path = makePath();
  host().addTree({"/a/f.k", "/a/@Q/Q.k"});
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  kpDir q = kpFindDirFullName(path, "/a/@Q");
  kpFreeze(a);
  EXPECT_TRUE(kpUnFreeze(q));
  host().addFile("/a/@Q/new.k");
  // Gives the class directory a change to find, so that zero calls below mean it was not visited,
  // rather than visited and found unchanged.
  host().touch("/a/@Q");

  host().resetCalls();
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  EXPECT_EQ(host().calls(Callback::ModificationTime, "/a/@Q"), 0u);
  EXPECT_EQ(host().calls(Callback::ReadDirectory), 0u);
  // Still waiting for its stamp check, since the refresh did not get past /a.
  EXPECT_EQ(stateOf(q), DirUnverified);

  kpRefreshAllDirectories(path, kpRefreshForce);
  // The forced refresh goes on below /a without reading /a itself.
  EXPECT_EQ(host().callArguments(Callback::ReadDirectory),
            (std::vector<std::string>{cwdName_, "/a/@Q"}));
  EXPECT_TRUE(holdsFile(q, "new.k"));
  EXPECT_EQ(stateOf(q), DirCurrent);
  EXPECT_TRUE(kpIsFrozen(a));
}

// ---- Freezing.

TEST_F(RefreshTest, FreezeAndUnfreezeReportWhetherTheDirectoryWasFrozen) {
  kpPath path = makePath();
  host().addTree({"/a/f.k"});
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  // Both calls return the state from before them, which gives false, true, true, false for freeze,
  // freeze, unfreeze, unfreeze.
  EXPECT_FALSE(kpFreeze(a));
  EXPECT_TRUE(kpFreeze(a));
  EXPECT_TRUE(kpIsFrozen(a));
  EXPECT_TRUE(kpUnFreeze(a));
  EXPECT_FALSE(kpUnFreeze(a));
  EXPECT_FALSE(kpIsFrozen(a));

  // The current directory is never frozen by request; nothing else changes.
  kpDir cwd = kpGetCWD(path);
  host().resetCalls();
  EXPECT_FALSE(kpFreeze(cwd));
  EXPECT_EQ(stateOf(cwd), DirCurrent);
  // False a second time: had the first call frozen the directory, this one would return true.
  EXPECT_FALSE(kpFreeze(cwd));
  EXPECT_TRUE(host().callLog().empty());

  // The null directory is never frozen.
  kpDir none = kpGetNullDir(path);
  // The null directory accepts these calls and answers false to each, so callers need no check for
  // it.
  EXPECT_FALSE(kpFreeze(none));
  EXPECT_FALSE(kpUnFreeze(none));
  EXPECT_FALSE(kpIsFrozen(none));
  EXPECT_FALSE(kpSetDirChanged(none));
}

TEST_F(RefreshTest, TheCurrentDirectoryOfAPreFrozenPathCanBeUnfrozen) {
  host().addProcessCwd();
  kpPath path = kpCreatePath(0, "p");
  kpDir cwd = kpGetCWD(path);
  // The path's prefix freezes the current directory at its first read, although a request can't.
  ASSERT_TRUE(kpIsFrozen(cwd));
  EXPECT_TRUE(kpUnFreeze(cwd));
  EXPECT_EQ(stateOf(cwd), DirUnverified);
  // The way back is closed: after unfreezing, kpFreeze refuses the current directory and leaves it
  // Unverified.
  EXPECT_FALSE(kpFreeze(cwd));
  EXPECT_EQ(stateOf(cwd), DirUnverified);
}

TEST_F(RefreshTest, FreezingReachesPackageClassAndPrivateDirectoriesBelow) {
  kpPath path = makePath();
  host().addTree({"/a/f.k", "/a/@Q/Q.k", "/a/+pk/g.k", "/a/+pk/@R/R.k", "/a/+pk/private/p.k",
                  "/a/private/h.k", "/b/i.k"});
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  kpDir b = kpAddDir(path, "/b", kpAddAtEnd);
  // Keeps the order of the names in the loop, so below[1] is /a/+pk, and below[2] and below[3] are
  // the class and private directories inside it.
  std::vector<kpDir> below;
  for (const char* name : {"/a/@Q", "/a/+pk", "/a/+pk/@R", "/a/+pk/private", "/a/private"}) {
    below.push_back(kpFindDirFullName(path, name));
    ASSERT_NE(kpGetDirType(below.back()), kpDirNone) << name;
  }

  // Freezing a subdirectory alone leaves its parent alone.
  EXPECT_FALSE(kpFreeze(below[1]));
  EXPECT_TRUE(kpIsFrozen(below[1]));
  EXPECT_TRUE(kpIsFrozen(below[2]));
  EXPECT_TRUE(kpIsFrozen(below[3]));
  EXPECT_FALSE(kpIsFrozen(a));
  // Also unfreezes what lies in the package, so that the freeze of /a starts from a tree with
  // nothing frozen.
  EXPECT_TRUE(kpUnFreeze(below[1]));

  EXPECT_FALSE(kpFreeze(a));
  for (const kpDir& dir : below) EXPECT_TRUE(kpIsFrozen(dir)) << nameOf(dir);
  EXPECT_FALSE(kpIsFrozen(b));

  EXPECT_TRUE(kpUnFreeze(a));
  EXPECT_EQ(stateOf(a), DirUnverified);
  // Unfreezing reaches just as far down as freezing did and leaves each directory to be checked at
  // the next refresh.
  for (const kpDir& dir : below) EXPECT_EQ(stateOf(dir), DirUnverified) << nameOf(dir);
}

TEST_F(RefreshTest, UnfreezingTakesANewBaselineThatTheNextRefreshChecks) {
  kpPath path = makePath();
  host().addTree({"/a/f.k"});
  host().setModificationTime("/a", now() - 100);
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  kpFreeze(a);

  // Changed while frozen: the baseline taken on unfreezing is the new stamp.
  long changed = now() - 50;
  host().setModificationTime("/a", changed);
  host().addFile("/a/g.k");
  host().resetCalls();
  EXPECT_TRUE(kpUnFreeze(a));
  EXPECT_EQ(host().calls(Callback::ModificationTime, "/a"), 1u);
  // The old baseline of 100 seconds ago is gone; from now on changes are measured against the
  // stamp read at this point.
  EXPECT_EQ(a.get()->dirTimeStamp, changed);

  host().resetCalls();
  kpRefreshDirectory(a, kpRefreshIfChanged);
  EXPECT_EQ(host().calls(Callback::ModificationTime, "/a"), 1u);
  // The stamp equals the new baseline, so g.k, which arrived while the directory was frozen, is
  // not picked up by this refresh. It shows once the stamp moves again.
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a"), 0u);
  EXPECT_EQ(stateOf(a), DirCurrent);

  // A change after unfreezing is seen.
  host().setModificationTime("/a", changed + 10);
  kpRefreshDirectory(a, kpRefreshIfChanged);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a"), 1u);
  EXPECT_TRUE(holdsFile(a, "g.k"));
}

// ---- Same-name order after a read.

// The path directories of the entries named name, in same-name list order.
std::vector<std::string> topFileOwners(const kpPath& path, const char* name) {
  std::vector<std::string> owners;
  // The record is filed under the name without its extension, so x.k is looked up as "x". No
  // record means no entries, and the result is empty.
  PathNameInfo* record = PathNameInfo::lookup(path.get(), name);
  if (record == nullptr) return owners;
  char buffer[1281];
  for (PathItemInfo* item = record->head(NameCategoryTopFiles); item != nullptr;
       item = item->nextSameName) {
    // An item without a path directory shows up as "?", so it spoils the comparison visibly
    // instead of being left out.
    owners.push_back(item->pathDir() != nullptr ? item->pathDir()->fullName(buffer) : "?");
  }
  return owners;
}

// An entry found late must not simply join the end of its same-name list: /a comes first on the
// path, so its x.k has to stand ahead of those read earlier from /b and /c. Both ways of
// refreshing have to bring this about.
TEST_F(RefreshTest, EntriesFoundByAReadAgainTakeTheirPlaceInPathOrder) {
  for (bool wholePath : {true, false}) {
    SCOPED_TRACE(wholePath ? "whole path" : "one directory");
    restart();
    kpPath path = makePath();
    host().addTree({"/a/f.k", "/b/x.k", "/c/x.k"});
    long stamp = now() - 100;
    for (const char* dir : {"/a", "/b", "/c"}) host().setModificationTime(dir, stamp);
    kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
    kpAddDir(path, "/b", kpAddAtEnd);
    kpAddDir(path, "/c", kpAddAtEnd);
    ASSERT_EQ(topFileOwners(path, "x"), (std::vector<std::string>{"/b", "/c"}));

    host().addFile("/a/x.k");
    // 90 seconds ago: a change against the baseline, and outside the same-second rule.
    host().setModificationTime("/a", stamp + 10);
    if (wholePath) {
      kpRefreshAllDirectories(path, kpRefreshIfChanged);
    } else {
      kpRefreshDirectory(a, kpRefreshIfChanged);
    }
    EXPECT_EQ(topFileOwners(path, "x"), (std::vector<std::string>{"/a", "/b", "/c"}));
  }
}

// ---- Events and reload messages.

TEST_F(RefreshTest, ARefreshOfOneDirectorySendsBeginAndEndAroundItsReload) {
  kpPath path = makePath();
  host().addTree({"/a/f.k", "/a/@Q/Q.k"});
  host().setModificationTime("/a", now() - 100);
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  // Two listeners, to show that each event goes to both, in the order they registered, before the
  // next event is sent.
  kpRegisterPathInterest(path, FakeHost::listener(0));
  kpRegisterPathInterest(path, FakeHost::listener(1));

  kpRefreshDirectory(a, kpRefreshIfChanged);
  std::vector<EventRecord> expected = {
      {kpEventRefreshBegin, "/a", kpDirPath, 0},
      {kpEventRefreshBegin, "/a", kpDirPath, 1},
      {kpEventRefreshEnd, "/a", kpDirPath, 0},
      {kpEventRefreshEnd, "/a", kpDirPath, 1},
  };
  // Compares event, name, type and listener, in order; lists of different length are unequal.
  auto same = [](const std::vector<EventRecord>& x, const std::vector<EventRecord>& y) {
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
      if (x[i].event != y[i].event || x[i].dirName != y[i].dirName ||
          x[i].dirType != y[i].dirType || x[i].listener != y[i].listener) {
        return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(same(host().events(), expected)) << ::testing::PrintToString(host().events());

  // Read again: one reload event per listener, for the directory only (the
  // class directory below is not refreshed by a one-directory refresh).
  host().clearEvents();
  host().resetCalls();
  // The first refresh found nothing changed and so sent only begin and end. With a new stamp this
  // one reads the directory.
  host().setModificationTime("/a", now() - 50);
  kpRefreshDirectory(a, kpRefreshIfChanged);
  expected = {
      {kpEventRefreshBegin, "/a", kpDirPath, 0}, {kpEventRefreshBegin, "/a", kpDirPath, 1},
      {kpEventDirReloaded, "/a", kpDirPath, 0},  {kpEventDirReloaded, "/a", kpDirPath, 1},
      {kpEventRefreshEnd, "/a", kpDirPath, 0},   {kpEventRefreshEnd, "/a", kpDirPath, 1},
  };
  EXPECT_TRUE(same(host().events(), expected)) << ::testing::PrintToString(host().events());
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a/@Q"), 0u);
  EXPECT_EQ(host().calls(Callback::ModificationTime, "/a/@Q"), 0u);

  // The null directory: begin and end, nothing else.
  host().clearEvents();
  host().resetCalls();
  // The strongest refresh type, yet without a directory there is nothing to ask the host. The
  // events carry an empty name and kpDirNone.
  kpRefreshDirectory(kpGetNullDir(path), kpRefreshForceFrozen);
  expected = {
      {kpEventRefreshBegin, "", kpDirNone, 0},
      {kpEventRefreshBegin, "", kpDirNone, 1},
      {kpEventRefreshEnd, "", kpDirNone, 0},
      {kpEventRefreshEnd, "", kpDirNone, 1},
  };
  EXPECT_TRUE(same(host().events(), expected)) << ::testing::PrintToString(host().events());
  EXPECT_TRUE(host().callLog().empty());
}

TEST_F(RefreshTest, AReadAgainAnnouncesClassDirectoriesThatCameAndWent) {
  kpPath path = makePath();
  host().addTree({"/a/f.k", "/a/@Gone/G.k"});
  host().setModificationTime("/a", now() - 100);
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  kpRegisterPathInterest(path, FakeHost::listener());
  // One class directory goes and another comes before the same read, which fixes the order of the
  // two kinds of event.
  host().remove("/a/@Gone");
  host().addTree({"/a/@New/N.k"});
  host().setModificationTime("/a", now() - 50);

  kpRefreshDirectory(a, kpRefreshIfChanged);
  std::vector<std::string> seen;
  for (const EventRecord& r : host().events()) {
    seen.push_back(std::string(bxtest::eventName(r.event)) + " " + r.dirName);
  }
  // Additions are announced before removals, and both before the reload event, so a listener told
  // of the reload already knows the new set of class directories.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"RefreshBegin /a", "DirAdded /a/@New", "DirRemoved /a/@Gone",
                                      "DirReloaded /a", "RefreshEnd /a"}));
  EXPECT_TRUE(holdsClassDir(a, "New"));
  EXPECT_FALSE(holdsClassDir(a, "Gone"));
  // The new class directory was read within the same refresh, not just noted by name.
  EXPECT_TRUE(holdsFile(kpFindDirFullName(path, "/a/@New"), "N.k"));
}

// A listing the host could not give is read as empty, but the directory is
// not trusted afterwards: refreshes list it again, with an unchanged time
// stamp, until a listing comes back, and listeners hear of what returns.
struct FailedListing {
  const char* name;
  bool failsAtFirstRead;  // else the listing fails at a read again
};

void PrintTo(const FailedListing& c, std::ostream* os) { *os << c.name; }

// Runs the same sequence from two starting points, as the state after a failed listing should not
// depend on whether the directory was ever read.
class FailedListingIsRetried : public RefreshTest,
                               public ::testing::WithParamInterface<FailedListing> {};

TEST_P(FailedListingIsRetried, UntilTheHostListsTheDirectoryAgain) {
  kpPath path = makePath();
  host().addTree({"/a/f.k", "/a/@Q/Q.k"});
  const long stamp = now() - 100;
  host().setModificationTime("/a", stamp);
  host().setModificationTime("/a/@Q", stamp);
  // Set before kpAddDir, so the very first listing fails; the directory still joins the path as
  // kpDirPath.
  if (GetParam().failsAtFirstRead) host().setListingFails("/a", true);
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  ASSERT_EQ(kpGetDirType(a), kpDirPath);
  if (!GetParam().failsAtFirstRead) {
    EXPECT_TRUE(holdsFile(a, "f.k"));
    host().setListingFails("/a", true);
    // Forced, because the stamp has not moved and a refresh-if-changed would not ask for a
    // listing.
    kpRefreshDirectory(a, kpRefreshForce);
  }
  // The failed listing replaced what an earlier read had found, so entries known before are gone
  // too.
  EXPECT_FALSE(holdsFile(a, "f.k"));
  EXPECT_FALSE(holdsClassDir(a, "Q"));
  EXPECT_EQ(stateOf(a), DirStale);

  // Still failing: every refresh asks for the listing again.
  host().resetCalls();
  kpRefreshDirectory(a, kpRefreshIfChanged);
  kpRefreshDirectory(a, kpRefreshIfChanged);
  // Stale makes each refresh read again, whatever the stamp says, and a failing read leaves the
  // directory Stale.
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a"), 2u);
  EXPECT_FALSE(holdsFile(a, "f.k"));

  // Restored with the same time stamp (permissions changed back).
  host().setListingFails("/a", false);
  // With the same stamp as at the start, only the Stale state can cause the listing below.
  host().setModificationTime("/a", stamp);
  kpRegisterPathInterest(path, FakeHost::listener());
  host().clearEvents();
  host().resetCalls();
  kpRefreshDirectory(a, kpRefreshIfChanged);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a"), 1u);
  EXPECT_TRUE(holdsFile(a, "f.k"));
  EXPECT_TRUE(holdsClassDir(a, "Q"));
  EXPECT_EQ(stateOf(a), DirCurrent);
  std::vector<std::string> seen;
  for (const EventRecord& r : host().events()) {
    seen.push_back(std::string(bxtest::eventName(r.event)) + " " + r.dirName);
  }
  // The failed listing left the directory without class directories, so @Q is announced as added,
  // also in the case where it was known before.
  EXPECT_EQ(seen, (std::vector<std::string>{"RefreshBegin /a", "DirAdded /a/@Q", "DirReloaded /a",
                                            "RefreshEnd /a"}));

  // Once listed, the directory is trusted again while its stamp stays.
  host().resetCalls();
  kpRefreshDirectory(a, kpRefreshIfChanged);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a"), 0u);
}

INSTANTIATE_TEST_SUITE_P(AtFirstReadOrReadAgain, FailedListingIsRetried,
                         ::testing::Values(FailedListing{"AtFirstRead", true},
                                           FailedListing{"AtReadAgain", false}),
                         [](const ::testing::TestParamInfo<FailedListing>& info) {
                           // Gives the tests the readable endings AtFirstRead and AtReadAgain.
                           return std::string(info.param.name);
                         });

TEST_F(RefreshTest, ReloadMessagesNameEachDirectoryReadAgainOnlyWhileEnabled) {
  kpPath path = makePath();
  host().addTree({"/a/f.k", "/a/@Q/Q.k", "/b/g.k", "/c/h.k"});
  long stamp = now() - 100;
  for (const char* dir : {"/a", "/a/@Q", "/b", "/c"}) host().setModificationTime(dir, stamp);
  kpAddDir(path, "/a", kpAddAtEnd);
  kpAddDir(path, "/b", kpAddAtEnd);
  kpDir c = kpAddDir(path, "/c", kpAddAtEnd);
  kpFreeze(c);
  // The process's directory depends on where the host places it, so its message is built from the
  // name the path reports.
  std::string cwdBase = kpGetBaseDirName(kpGetCWD(path));

  // Off at creation.
  kpRefreshAllDirectories(path, kpRefreshForce);
  EXPECT_TRUE(host().infos().empty());

  // Returns the earlier setting, so the first call gives false and the repeated one true.
  EXPECT_FALSE(kpSetDirectoryReloadMessages(path, true));
  EXPECT_TRUE(kpSetDirectoryReloadMessages(path, true));

  // Only /b moves, by ten seconds, so one message is expected although the refresh checks several
  // directories.
  host().setModificationTime("/b", stamp + 10);
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  EXPECT_EQ(host().infos(), (std::vector<std::string>{"b reloaded."}));

  // Every directory actually read, in refresh order; the frozen one is not.
  host().clearMessages();
  kpRefreshAllDirectories(path, kpRefreshForce);
  // Messages use the base name without the @, so /a/@Q appears as "Q", directly after the
  // directory it lies in.
  EXPECT_EQ(host().infos(), (std::vector<std::string>{cwdBase + " reloaded.", "a reloaded.",
                                                      "Q reloaded.", "b reloaded."}));

  host().clearMessages();
  kpRefreshDirectory(c, kpRefreshForceFrozen);
  // The message follows the read, not the state: a frozen directory that a forced-frozen refresh
  // reads is named as well.
  EXPECT_EQ(host().infos(), (std::vector<std::string>{"c reloaded."}));

  // Unchanged: nothing read, nothing said.
  host().clearMessages();
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  EXPECT_TRUE(host().infos().empty());

  EXPECT_TRUE(kpSetDirectoryReloadMessages(path, false));
  EXPECT_FALSE(kpSetDirectoryReloadMessages(path, false));
  kpRefreshAllDirectories(path, kpRefreshForce);
  // The forced refresh did read directories, so the silence comes from the setting.
  EXPECT_TRUE(host().infos().empty());
}

// ---- File time stamps.

TEST_F(RefreshTest, FileTimeStampRecordsFollowTheHostsStamps) {
  kpPath path = makePath();
  host().addTree({"/a/f.k"});
  host().setModificationTime("/a", now() - 100);
  // A file's stamp is taken as given; 500 is far from the clock, and the test steps through exact
  // values from here.
  host().setModificationTime("/a/f.k", 500);
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);

  kpTimeStamp_tag* ts = kpCreateTimeStamp();
  kpTimeStamp_tag* other = kpCreateTimeStamp();
  ASSERT_NE(ts, nullptr);
  ASSERT_NE(other, nullptr);
  // A new record holds -1, meaning no stamp, so the first comparison with a file that has one
  // reports a change.
  EXPECT_EQ(ts->stamp, -1);
  EXPECT_EQ(ts->dirCheckCount, 0u);

  // Keeping the record: the change is reported until the caller stores it.
  EXPECT_TRUE(kpHasFileChanged(a, "/a/f.k", ts, kpKeepTimeStamp));
  EXPECT_TRUE(kpHasFileChanged(a, "/a/f.k", ts, kpKeepTimeStamp));
  EXPECT_EQ(ts->stamp, -1);
  EXPECT_TRUE(kpHasFileChanged(a, "/a/f.k", ts, kpUpdateTimeStamp));
  EXPECT_EQ(ts->stamp, 500);
  // The call before stored 500, so the same question now gets the opposite answer.
  EXPECT_FALSE(kpHasFileChanged(a, "/a/f.k", ts, kpUpdateTimeStamp));
  host().resetCalls();
  host().setModificationTime("/a/f.k", 501);
  EXPECT_TRUE(kpHasFileChanged(a, "/a/f.k", ts, kpUpdateTimeStamp));
  // Only the file was asked about; the directory's own stamp is not checked on the way.
  EXPECT_EQ(host().callArguments(Callback::ModificationTime), (std::vector<std::string>{"/a/f.k"}));

  // The record taken through a directory carries its check count, which
  // every stamp check of the directory raises.
  EXPECT_TRUE(kpGetTimeStampFromDir(a, "/a/f.k", other));
  EXPECT_EQ(other->stamp, 501);
  // One check so far, made when the directory was added. The file queries above did not raise the
  // count.
  EXPECT_EQ(other->dirCheckCount, 1u);
  kpRefreshDirectory(a, kpRefreshIfChanged);
  // Finds the directory from the file's full name, and so gives the same record as asking through
  // the directory. The count is 2 after the refresh.
  EXPECT_TRUE(kpGetTimeStamp(path, "/a/f.k", other));
  EXPECT_EQ(other->stamp, 501);
  EXPECT_EQ(other->dirCheckCount, 2u);

  // Equal stamps are equal whatever the check counts.
  EXPECT_FALSE(kpIsFileTimeStampDifferent(ts, other));
  // The destination comes first: ts takes over both the stamp and the check count of other.
  kpCopyTimeStamp(ts, other);
  EXPECT_EQ(ts->stamp, 501);
  EXPECT_EQ(ts->dirCheckCount, 2u);
  // Makes the counts 9 and 2 while both stamps stay 501, so only a comparison that ignores the
  // counts answers false.
  other->dirCheckCount = 9;
  EXPECT_FALSE(kpIsFileTimeStampDifferent(ts, other));
  other->stamp = 502;
  EXPECT_TRUE(kpIsFileTimeStampDifferent(ts, other));

  // No stamp from the host: a record without a stamp. A name outside the
  // path's directories: no record at all.
  host().setModificationTime("/a/f.k", 0);
  // Still true, because the directory is known; the missing stamp shows in the record as -1 with a
  // count of 0.
  EXPECT_TRUE(kpGetTimeStampFromDir(a, "/a/f.k", other));
  EXPECT_EQ(other->stamp, -1);
  EXPECT_EQ(other->dirCheckCount, 0u);
  // A marker value: finding 77 after the two failing calls shows that they left the record
  // untouched.
  other->stamp = 77;
  EXPECT_FALSE(kpGetTimeStamp(path, "/elsewhere/f.k", other));
  EXPECT_FALSE(kpGetTimeStampFromDir(kpGetNullDir(path), "/a/f.k", other));
  EXPECT_EQ(other->stamp, 77);

  // The caller owns records from kpCreateTimeStamp and has to give each of them back.
  kpDestroyTimeStamp(ts);
  kpDestroyTimeStamp(other);
}

}  // namespace

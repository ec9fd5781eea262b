// Live paths on real directories: after every change the live path, which
// reads the change events, holds what a path built afresh holds.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../host/posix/src/live_fs_kind.h"
#include "../../host/posix/src/live_host.h"
#include "posix_live_support.h"
#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

using bxtools::differenceFromFresh;

// Runs in a shell of its own, so the cd does not move the test process. A failing ASSERT here
// returns from sh alone; the calling test records the failure and carries on with its next line.
void sh(const std::string& root, const std::string& command) {
  std::string full = "cd '" + root + "' && " + command;
  ASSERT_EQ(system(full.c_str()), 0) << command;
}

std::vector<std::string> under(const std::string& root, const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& n : names) out.push_back(root + "/" + n);
  return out;
}

// A path made live before its directories are added, so that each is
// watched before it is first read.
kpPath makeLivePath(const std::vector<std::string>& dirs, unsigned flags = 0) {
  kpPath path = kpCreatePathWithPreFrozen(0, "live", nullptr, kpCasePathSetting, false);
  EXPECT_TRUE(kpPosixLiveStart(path, flags));
  for (const std::string& d : dirs) kpAddDir(path, d.c_str(), kpAddAtEnd);
  return path;
}

kpPosixLiveStatus liveStatus() {
  kpPosixLiveStatus s;
  kpPosixLiveGetStatus(&s);
  return s;
}

// Gives each test a scratch tree and a current directory of its own below it. Tests change the
// tree through sh and compare the live path with a fresh one.
class LiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bxtools::installAdapter();
    bxtools::collectedMessages().clear();
    // The current directory is part of each snapshot, so it is an empty directory apart from those
    // the tests change.
    cwd_.reset(new bxtest::ScopedChdir(t_.makeDir("cwd")));
  }
  // Leaves nothing for the next test when all run in one process (as under
  // valgrind): no path, no live host.
  void TearDown() override {
    // Paths go first, then the sync lets the live host catch up with their removal. The live host
    // is a single shared instance, so the refusals set up by LiveRefusals are reset here too;
    // otherwise they could reach the next test in the same process.
    kpTerminate();
    kpPosixLiveSync();
    bxposix::LiveHost::instance().failWatchesFrom(0, 0);
    cwd_.reset();
  }
  std::string root() const { return t_.path(); }

  bxtest::TempDir t_;
  // Declared after t_ and therefore destroyed before it, so the process has left the directory by
  // the time the tree goes.
  std::unique_ptr<bxtest::ScopedChdir> cwd_;
};

// One case: the tree it starts from, the path directories, and the changes
// made one after the other, each followed by a comparison.
struct ChangeCase {
  // Used as the test's name suffix, so it must be unique and made of letters and digits, as
  // googletest demands.
  const char* name;
  const char* setup;
  std::vector<std::string> pathDirs;
  // Each string is one shell command line and gets one comparison. Changes joined with &&
  // therefore reach the live path together, with no refresh between them.
  std::vector<std::string> steps;
};

// With -h a symbolic link gets the old time itself, not its target. The find starts at the root of
// the tree, so directories are set back as well as files.
const char* const kStampsBack = "find . -exec touch -h -d '1 hour ago' {} +";

// RENAME_EXCHANGE swaps both names in one step, so at no moment is either of them missing, unlike
// a swap made of three moves through a spare name.
void exchange(const std::string& a, const std::string& b) {
  ASSERT_EQ(renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE), 0)
      << strerror(errno);
}

// Several steps end with the same names they began with: "rm -rf a/@C && mkdir a/@C" leaves a new
// directory under the old name, and "touch a/x.lock && rm a/x.lock" leaves nothing. "mv -T n a/@C"
// needs x.k removed first, since a rename cannot replace a directory that still holds something.
// Where a path directory itself disappears, as after "mv x y", the live path must show it empty,
// which matches the bare header freshSnapshot adds.
const ChangeCase kChangeCases[] = {
    {"FilesComeAndGo",
     "mkdir a b && touch a/f.k",
     {"a", "b"},
     {"touch a/g.k", "rm a/f.k", "touch a/f.k && rm a/g.k", "touch b/f.k"}},
    {"ClassDirectoryReplaced",
     "mkdir -p a/@C b && touch a/@C/C.k",
     {"a", "b"},
     {"touch a/@C/m.k", "rm -rf a/@C && mkdir a/@C && touch a/@C/other.k",
      "rm -rf a/@C && mkdir a/@C"}},
    {"PackageTreeMadeAtOnce",
     "mkdir a",
     {"a"},
     {"mkdir -p a/+p/+q/+r/@C && touch a/+p/f.k a/+p/+q/g.k a/+p/+q/+r/h.k a/+p/+q/+r/@C/m.k",
      "touch a/+p/+q/+r/late.k", "rm -rf a/+p/+q", "mkdir -p a/+p/+q && touch a/+p/+q/back.k"}},
    {"SaveByRename",
     "mkdir a && echo old > a/f.k",
     {"a"},
     {"echo new > a/.f.k.swp && mv a/.f.k.swp a/f.k", "echo v3 > a/f.k~ && mv a/f.k~ a/f.k",
      "mv a/f.k a/f.k.bak && echo v4 > a/f.k && rm a/f.k.bak"}},
    {"LockFilesComeAndGo",
     "mkdir a && touch a/f.k",
     {"a"},
     {"touch a/.#f.k a/f.k.lock", "rm a/.#f.k a/f.k.lock", "touch a/x.lock && rm a/x.lock"}},
    {"DirectoryMovedOver",
     "mkdir -p a/@C n && touch a/@C/x.k n/y.k",
     {"a"},
     {"rm a/@C/x.k && mv -T n a/@C", "mkdir m && touch m/z.k && mv -T m a/+pkg"}},
    {"MovedOutAndIn",
     "mkdir -p a/@C b out && touch a/@C/x.k",
     {"a", "b"},
     {"mv a/@C out/@C", "touch out/@C/while_out.k", "mv out/@C a/@D", "mv a/@D b/@D",
      "touch b/@D/in_b.k"}},
    {"PrivateDirectory",
     "mkdir a",
     {"a"},
     {"mkdir a/private && touch a/private/p.k", "touch a/private/q.k", "rm -rf a/private"}},
    {"PathDirectoryRemovedAndMadeAgain",
     "mkdir a b && touch b/f.k",
     {"a", "b"},
     {"rm -rf b", "mkdir b && touch b/new.k", "rm -rf b && mkdir b && touch b/again.k",
      "touch b/more.k"}},
    {"ReadOnlyDirectories",
     "mkdir -p a/@C && touch a/@C/x.k && chmod 0555 a/@C a",
     {"a"},
     {"touch a/@C/n.k", "touch a/g.k", "rm a/@C/x.k"}},
    {"ManyChangesWithinOneSecond",
     "mkdir a",
     {"a"},
     {"touch a/s1.k", "touch a/s2.k", "rm a/s1.k", "mkdir a/@S", "touch a/@S/m.k", "rm -r a/@S"}},
    {"DirectoryAboveThePathMovedAwayAndBack",
     "mkdir -p x/lib/@C && touch x/lib/f.k",
     {"x/lib"},
     {"mv x y", "touch y/lib/while_away.k", "mv y x", "touch x/lib/@C/back.k"}},
    {"LinkedPathDirectoryPointedElsewhere",
     "mkdir t1 t2 && touch t1/one.k t2/two.k && ln -s t1 l",
     {"l"},
     {"ln -sfn t2 l", "touch t2/more.k", "ln -sfn t1 l"}},
    {"LinkedClassDirectoryPointedElsewhere",
     "mkdir -p a t1 t2 && touch t1/one.k t2/two.k && ln -s ../t1 a/@L",
     {"a"},
     {"ln -sfn ../t2 a/@L", "touch t2/more.k", "rm a/@L"}},
};

class LiveChanges : public LiveTest, public ::testing::WithParamInterface<ChangeCase> {};

// The comparison before the first step makes sure that both paths agree at the start, so a later
// difference belongs to the step named in the message.
TEST_P(LiveChanges, EveryAnswerHoldsWhatAFreshPathHolds) {
  const ChangeCase& c = GetParam();
  sh(root(), c.setup);
  // Out of the library's recently-changed window, which would read a new
  // directory again at every refresh and hide a missed event.
  sh(root(), kStampsBack);
  std::vector<std::string> dirs = under(root(), c.pathDirs);
  kpPath live = makeLivePath(dirs);
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  for (const std::string& step : c.steps) {
    sh(root(), step);
    // Stops at the first difference, because later steps build on the tree this one left.
    ASSERT_EQ(differenceFromFresh(live, dirs), "") << "after: " << step;
  }
  // A path that had quietly fallen back to polling could pass the comparisons too; this shows that
  // directories really are watched.
  EXPECT_GT(liveStatus().watched, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, LiveChanges, ::testing::ValuesIn(kChangeCases),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) {
                           return std::string(info.param.name);
                         });

// The two directories hold one file and two files, so contents left under the wrong name after the
// exchange cannot pass the comparison.
TEST_F(LiveTest, DirectoriesExchangedInPlaceAreSeen) {
  sh(root(), "mkdir -p a/@A a/@B && touch a/@A/x.k a/@B/y.k a/@B/z.k");
  // Both of one age: after the exchange each name's stamp is what it was.
  sh(root(), kStampsBack);
  std::vector<std::string> dirs = {root() + "/a"};
  kpPath live = makeLivePath(dirs);
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  exchange(root() + "/a/@A", root() + "/a/@B");
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  // Now goes into the directory that was @B before the exchange, so its events must be credited to
  // the new name.
  sh(root(), "touch a/@A/after.k");
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
}

TEST_F(LiveTest, AnUnchangedPathIsAnsweredFromTheTableAndReadsNothing) {
  sh(root(), "mkdir -p a/@C a/+p b && touch a/f.k a/@C/m.k a/+p/g.k b/h.k");
  std::vector<std::string> dirs = under(root(), {"a", "b"});
  kpPath live = makeLivePath(dirs);
  bxtools::recordedEvents().clear();
  kpRegisteredInterest interest = kpRegisterPathInterest(live, bxtools::recordEvent);
  // Wait out the second of the first reading, in which a changed stamp
  // cannot be told from an unchanged one.
  sleep(2);
  // Takes up any second reading still due from the first second, so that the refresh measured
  // below starts from a settled path.
  kpRefreshAllDirectories(live, kpRefreshIfChanged);
  bxtools::recordedEvents().clear();
  kpRefreshAllDirectories(live, kpRefreshIfChanged);
  EXPECT_EQ(bxtools::eventsOf(kpEventDirReloaded), std::vector<std::string>());
  // One change reads exactly its directory again.
  sh(root(), "touch a/@C/n.k");
  kpRefreshAllDirectories(live, kpRefreshIfChanged);
  EXPECT_EQ(bxtools::eventsOf(kpEventDirReloaded), std::vector<std::string>{root() + "/a/@C"});
  kpCancelPathInterest(interest);
}

TEST_F(LiveTest, AChangeThatLeavesTheStampAsItWasIsStillSeen) {
  // An archive unpacked or a tree copied with its times sets a directory's
  // modification time back: the stamp says "unchanged", the events do not.
  sh(root(), "mkdir a && touch a/f.k");
  std::vector<std::string> dirs = {root() + "/a"};
  kpPath live = makeLivePath(dirs);
  // The control: a path on the same directory without kpPosixLiveStart, refreshed at the same
  // moments as the live one.
  kpPath polled = bxtools::makePath("polled", dirs);
  sleep(2);  // out of the second in which a stamp cannot be trusted
  kpRefreshAllDirectories(live, kpRefreshIfChanged);
  kpRefreshAllDirectories(polled, kpRefreshIfChanged);
  // The file stamp, made beside a and not in it, carries a's times across the change: they are
  // saved to it, unpacked.k moves a's time forward, and the last touch puts the old time back.
  sh(root(), "touch -r a stamp && touch a/unpacked.k && touch -r stamp a");
  EXPECT_EQ(differenceFromFresh(live, dirs), "");
  kpRefreshAllDirectories(polled, kpRefreshIfChanged);
  // Proves that the stamp really hid the change. Without this check the live path could have
  // passed through its stamp alone, and the test would say nothing about events.
  EXPECT_NE(bxtools::pathSnapshot(polled), bxtools::freshSnapshot(dirs))
      << "polling was expected to miss this change";
}

TEST_F(LiveTest, TransientNamesNeverReachTheListeners) {
  sh(root(), "mkdir a && touch a/f.k");
  std::vector<std::string> dirs = {root() + "/a"};
  kpPath live = makeLivePath(dirs);
  sleep(2);
  kpRefreshAllDirectories(live, kpRefreshIfChanged);
  bxtools::recordedEvents().clear();
  // Registered after the refresh and the clearing, so that what is recorded can only come from the
  // changes below.
  kpRegisteredInterest interest = kpRegisterPathInterest(live, bxtools::recordEvent);
  // A lock file and an editor's temporary file that come and go between
  // two answers, and a dot file: the directory is not even read again.
  sh(root(), "touch a/f.k.lock a/4913 && rm a/f.k.lock a/4913 && touch a/.f.k.swp");
  kpRefreshAllDirectories(live, kpRefreshIfChanged);
  EXPECT_EQ(bxtools::eventsOf(kpEventDirReloaded), std::vector<std::string>());
  kpCancelPathInterest(interest);
  // Silence is right only if nothing visible changed, so the contents are compared as well.
  EXPECT_EQ(differenceFromFresh(live, dirs), "");
}

TEST_F(LiveTest, AQueueOverflowChecksEveryDirectoryAgain) {
  sh(root(), "mkdir -p a/@C b c && touch a/f.k c/g.k");
  std::vector<std::string> dirs = under(root(), {"a", "b", "c"});
  kpPath live = makeLivePath(dirs);
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  // Stands in for the kernel's limit when /proc cannot be read or parsed.
  long queued = 16384;
  FILE* limit = fopen("/proc/sys/fs/inotify/max_queued_events", "r");
  if (limit != nullptr) {
    if (fscanf(limit, "%ld", &queued) != 1) queued = 16384;
    fclose(limit);
  }
  // Nobody reads while more entries are made than the queue holds; then
  // one change in each other directory, whose events are lost too.
  for (long i = 0; i <= queued + 16; ++i) {
    std::string name = root() + "/b/f" + std::to_string(i) + ".k";
    int fd = open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  // The queue is already full here, so a and c can be found changed only by checking them again,
  // not from events of their own.
  sh(root(), "touch a/@C/late.k && rm c/g.k && mkdir a/@New");
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  // Confirms that an overflow was noticed, and that the comparison above did not pass on events
  // that all fitted in.
  EXPECT_GE(liveStatus().overflows, 1u);
  // One more change after the recovery shows that c is still followed.
  sh(root(), "touch c/after.k");
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
}

// A second thread builds and removes nested packages while the path is made live and refreshed, so
// directories can appear or vanish between being watched and being listed. Agreement is checked
// once, after the writer has ended, because two snapshots of a moving tree could differ with
// nothing missed.
TEST_F(LiveTest, WritersRacingTheFirstListingsAreSeen) {
  sh(root(), "mkdir a b");
  std::vector<std::string> dirs = under(root(), {"a", "b"});
  std::atomic<bool> stop(false);
  std::string base = root();
  std::thread writer([&]() {
    for (int i = 0; i < 200 && !stop; ++i) {
      std::string deep = base + "/a/+p" + std::to_string(i % 7) + "/+q/@C" + std::to_string(i);
      std::string command = "mkdir -p '" + deep + "' && touch '" + deep + "/m.k' '" + base +
                            "/b/f" + std::to_string(i) + ".k'";
      // With i = 9 the round makes a/+p2/+q/@C9 and then removes a/+p0, so whole trees disappear
      // while other rounds add to their siblings.
      if (i % 5 == 4) command += " && rm -rf '" + base + "/a/+p" + std::to_string(i % 3) + "'";
      if (system(command.c_str()) != 0) break;
    }
  });
  kpPath live = makeLivePath(dirs);
  for (int i = 0; i < 50; ++i) kpRefreshAllDirectories(live, kpRefreshIfChanged);
  // Set before the join so that the writer ends at its next round and need not run through all
  // 200.
  stop = true;
  writer.join();
  EXPECT_EQ(differenceFromFresh(live, dirs), "");
}

// Pairs the errno the watches are made to fail with and the index in the status's polled counts
// where those directories must appear.
struct RefusalCase {
  int error;
  int reason;
};

class LiveRefusals : public LiveTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LiveRefusals, ADirectoryTheKernelWillNotWatchIsPolledAndStaysExact) {
  sh(root(), "mkdir -p a/@C b c && touch a/f.k");
  std::vector<std::string> dirs = under(root(), {"a", "b", "c"});
  // a (with the two directories above it), a/@C and b are watched; c and
  // the current directory, read before the path went live, are refused.
  bxposix::LiveHost::instance().failWatchesFrom(6, GetParam().error);
  kpPath live = makeLivePath(dirs);
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  kpPosixLiveStatus s = liveStatus();
  // At least two, for c and the current directory.
  EXPECT_GE(s.polled[GetParam().reason], 2u);
  EXPECT_GE(s.watched, 2u);
  // The steps change a refused directory, then two watched ones, then the refused one again, so
  // both ways of noticing a change are used on one path.
  for (const char* step : {"touch c/n.k", "touch b/m.k a/@C/x.k", "rm c/n.k"}) {
    sh(root(), step);
    ASSERT_EQ(differenceFromFresh(live, dirs), "") << step;
  }
  // One warning, not sent again while no more directories are polled.
  int warnings = 0;
  for (const std::string& m : bxtools::collectedMessages()) {
    if (m.find("polled instead of watched") != std::string::npos) ++warnings;
  }
  // SetUp cleared the messages, so the count covers this test alone, with its several refusals and
  // refreshes.
  EXPECT_EQ(warnings, 1);
}

INSTANTIATE_TEST_SUITE_P(Errors, LiveRefusals,
                         ::testing::Values(RefusalCase{ENOSPC, kpPosixPolledWatchLimit},
                                           RefusalCase{ENOMEM, kpPosixPolledNoMemory}),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                           return std::string(info.param.error == ENOSPC ? "WatchLimit"
                                                                         : "NoMemory");
                         });

TEST_F(LiveTest, ProgramFilesEditedInPlaceGetANewStampEveryTime) {
  sh(root(), "mkdir a && echo v1 > a/f.k && touch a/notes.txt");
  std::vector<std::string> dirs = {root() + "/a"};
  kpPath live = makeLivePath(dirs, KP_POSIX_LIVE_FILES);
  kpRefreshAllDirectories(live, kpRefreshIfChanged);
  std::string file = root() + "/a/f.k";
  // Read through the path's own callback, not with stat, because it is the stamp the library sees
  // that has to move.
  kpTimeStamp_tag before = {-1, 0};
  ASSERT_TRUE(kpGetTimeStamp(live, file.c_str(), &before));
  bxtools::recordedEvents().clear();
  kpRegisteredInterest interest = kpRegisterPathInterest(live, bxtools::recordEvent);
  long last = before.stamp;
  for (int edit = 0; edit < 3; ++edit) {
    // Edits in place within one second: st_mtime alone would not move.
    sh(root(), "echo v" + std::to_string(edit + 2) + " > a/f.k");
    kpRefreshAllDirectories(live, kpRefreshIfChanged);
    kpTimeStamp_tag now = {-1, 0};
    ASSERT_TRUE(kpGetTimeStamp(live, file.c_str(), &now));
    // Compared with the previous edit's stamp and not with the first one, so a stamp that moved
    // once and then stood still would fail.
    EXPECT_NE(now.stamp, last) << "edit " << edit;
    last = now.stamp;
  }
  // Writing in place leaves the directory's entries as they were, yet the edits must still bring a
  // reload.
  EXPECT_FALSE(bxtools::eventsOf(kpEventDirReloaded).empty());
  // Other files do not count as program files.
  bxtools::recordedEvents().clear();
  // Lets the second of the last edit pass, so that a reload caused by a stamp too young to trust
  // is not blamed on notes.txt.
  sleep(2);
  kpRefreshAllDirectories(live, kpRefreshIfChanged);
  bxtools::recordedEvents().clear();
  sh(root(), "echo more >> a/notes.txt");
  kpRefreshAllDirectories(live, kpRefreshIfChanged);
  EXPECT_EQ(bxtools::eventsOf(kpEventDirReloaded), std::vector<std::string>());
  kpCancelPathInterest(interest);
}

TEST_F(LiveTest, StoppingHandsThePathBackToPolling) {
  sh(root(), "mkdir a && touch a/f.k");
  std::vector<std::string> dirs = {root() + "/a"};
  kpPath live = makeLivePath(dirs);
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  // Made while the path is live but not refreshed before the stop, so the change is still pending
  // when polling takes over and must not get lost in between.
  sh(root(), "touch a/before_stop.k");
  kpPosixLiveStop(live);
  EXPECT_FALSE(liveStatus().active);
  // With the one live path stopped there is nothing left to wait on, and the descriptor is -1.
  EXPECT_EQ(kpPosixLiveDescriptor(), -1);
  EXPECT_EQ(differenceFromFresh(live, dirs), "");
  sh(root(), "touch a/after_stop.k");
  EXPECT_EQ(differenceFromFresh(live, dirs), "");
}

// Asks about directories in three states: watched, not known, and removed or renamed. False means
// "not known to be accessible", which is also the answer for a name that was not seen before.
TEST_F(LiveTest, AWatchedDirectoryIsKnownAccessibleUntilAnEventSaysOtherwise) {
  sh(root(), "mkdir -p a/@C b");
  std::vector<std::string> dirs = under(root(), {"a", "b"});
  kpPath live = makeLivePath(dirs);
  kpRefreshAllDirectories(live, kpRefreshIfChanged);
  EXPECT_TRUE(kpPosixLiveKnowsAccessible((root() + "/a").c_str()));
  EXPECT_TRUE(kpPosixLiveKnowsAccessible((root() + "/a/@C").c_str()));
  EXPECT_FALSE(kpPosixLiveKnowsAccessible((root() + "/never-seen").c_str()));
  sh(root(), "rm -rf b && mv a/@C a/@D");
  // Syncs without refreshing the path, so the answers below follow from the events alone.
  kpPosixLiveSync();
  EXPECT_FALSE(kpPosixLiveKnowsAccessible((root() + "/b").c_str()));
  EXPECT_FALSE(kpPosixLiveKnowsAccessible((root() + "/a/@C").c_str()));
  // Losing an entry changes what a holds, not whether it can be reached.
  EXPECT_TRUE(kpPosixLiveKnowsAccessible((root() + "/a").c_str()));
}

TEST_F(LiveTest, TheDescriptorWakesWhenEventsWait) {
  sh(root(), "mkdir a");
  std::vector<std::string> dirs = {root() + "/a"};
  kpPath live = makeLivePath(dirs);
  kpRefreshAllDirectories(live, kpRefreshIfChanged);
  int fd = kpPosixLiveDescriptor();
  ASSERT_GE(fd, 0);
  struct pollfd p = {fd, POLLIN, 0};
  // A timeout of 0 asks without waiting: the refresh must have left no event unread, or the
  // wake-up below would prove nothing.
  EXPECT_EQ(poll(&p, 1, 0), 0);
  sh(root(), "touch a/new.k");
  EXPECT_EQ(poll(&p, 1, 1000), 1);
  EXPECT_TRUE(kpPosixLiveSync());
  // The sync has to empty the descriptor; if it stayed readable, a caller waiting in poll would
  // wake again at once.
  EXPECT_EQ(poll(&p, 1, 0), 0);
  EXPECT_EQ(differenceFromFresh(live, dirs), "");
}

TEST(LiveFileSystems, NetworkFuseOverlayAndSpecialFileSystemsArePolled) {
  struct Case {
    long magic;
    bxposix::FsKind kind;
  };
  // The last row is the CIFS number once more, as it looks when a signed 32-bit field is widened
  // to 64 bits: 0xFF534D42 has its top bit set, so the upper half fills with ones. Both forms must
  // give Remote.
  const Case cases[] = {{0xEF53, bxposix::FsKind::Local},        // ext4
                        {0x01021994, bxposix::FsKind::Local},    // tmpfs
                        {0x6969, bxposix::FsKind::Remote},       // NFS
                        {0xFF534D42L, bxposix::FsKind::Remote},  // CIFS
                        {0x65735546, bxposix::FsKind::Remote},   // FUSE
                        {0x794C7630, bxposix::FsKind::Remote},   // overlay
                        {0x01021997, bxposix::FsKind::Remote},   // 9p
                        {0x9FA0, bxposix::FsKind::Special},      // proc
                        {static_cast<long>(0xFFFFFFFFFF534D42ull), bxposix::FsKind::Remote}};
  for (const Case& c : cases) EXPECT_EQ(bxposix::fileSystemKindOf(c.magic), c.kind) << c.magic;
  // Goes through a real directory instead of a bare number, so it needs /proc to be mounted.
  EXPECT_EQ(bxposix::fileSystemKind("/proc"), bxposix::FsKind::Special);
}

}  // namespace

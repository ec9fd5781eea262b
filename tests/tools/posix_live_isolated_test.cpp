// Live paths where the machine itself changes: the kernel's watch limit, a
// file system mounted over a watched directory, FUSE and overlay file
// systems. Each case runs this program again in a namespace of its own
// (unshare), so that neither the limit nor the mounts reach the machine.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "posix_host_runs.h"
#include "posix_live_support.h"
#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

using bxtools::differenceFromFresh;

// The root is put in single quotes, so a path holding a quote would end them early. A failed
// ASSERT_EQ returns from this helper only: the test that called it is marked failed but runs on.
void sh(const std::string& root, const std::string& command) {
  std::string full = "cd '" + root + "' && " + command;
  ASSERT_EQ(system(full.c_str()), 0) << command;
}

// Live tracking starts while the path is still empty, so each directory is added to a path that is
// already live. The check is an EXPECT because the ASSERT macros need a function that returns
// void.
kpPath makeLivePath(const std::vector<std::string>& dirs) {
  kpPath path = kpCreatePathWithPreFrozen(0, "live", nullptr, kpCasePathSetting, false);
  EXPECT_TRUE(kpPosixLiveStart(path, 0));
  for (const std::string& d : dirs) kpAddDir(path, d.c_str(), kpAddAtEnd);
  return path;
}

// The result is a copy taken at the time of the call; a test that changes directories has to fetch
// it again to see new counts.
kpPosixLiveStatus liveStatus() {
  kpPosixLiveStatus s;
  kpPosixLiveGetStatus(&s);
  return s;
}

// Gives "Suite.Name", which the outer run hands to runInside so that the inner run executes this
// same test.
std::string thisTest() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(info->test_suite_name()) + "." + info->name();
}

// The watch limit of a new user namespace, set low, reached by the path
// (the directories above the path take a few watches too).
constexpr int kLowWatchLimit = 9;

TEST(LiveIsolated, TheKernelsWatchLimitMakesOnlyTheDirectoriesBeyondItPolled) {
  if (!bxtools::runningInside()) {
    if (!bxtools::commandWorks("unshare -Ur true")) GTEST_SKIP() << "unshare -Ur is not allowed";
    // The last word, sh, becomes $0 of the inline script, so whatever follows the prefix arrives
    // as "$@" and exec replaces the shell with it. Because of &&, a limit that cannot be written
    // gives a nonzero status instead of a run under the normal limit.
    std::string prefix = "unshare -Ur sh -c 'echo " + std::to_string(kLowWatchLimit) +
                         " > /proc/sys/user/max_inotify_watches && exec \"$@\"' sh";
    ASSERT_EQ(bxtools::runInside(prefix, thisTest()), 0);
    return;
  }
  bxtools::installAdapter();
  bxtest::TempDir t;
  bxtest::ScopedChdir cwd(t.makeDir("cwd"));
  std::vector<std::string> dirs;
  for (int i = 0; i < 10; ++i) {
    dirs.push_back(t.makeDir("d" + std::to_string(i)));
    t.makeFile("d" + std::to_string(i) + "/f.k");
  }
  kpPath live = makeLivePath(dirs);
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  kpPosixLiveStatus s = liveStatus();
  unsigned long polled = s.polled[kpPosixPolledWatchLimit];
  // Follows from the two checks below: at most 8 of the 11 are watched, which leaves 11 - 8 = 3 or
  // more to be polled.
  EXPECT_GE(polled, 3u);
  EXPECT_LT(s.watched, static_cast<unsigned long>(kLowWatchLimit));
  EXPECT_EQ(s.watched + polled, 11u);
  // Every directory is changed in turn, so the watched and the polled ones are both tested,
  // whichever of them got the watches.
  for (int i = 0; i < 10; ++i) {
    sh(t.path(), "touch d" + std::to_string(i) + "/g.k");
    ASSERT_EQ(differenceFromFresh(live, dirs), "") << i;
  }
  // Watches released (their directories removed) make room: the polled
  // directories are watched again.
  sh(t.path(), "rm -rf d0 d1 d2");
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  s = liveStatus();
  // Three directories are gone, so three fewer are polled for want of a watch: 5 before would have
  // to be 2 now. The count is unsigned, and the earlier check for at least 3 covers the
  // subtraction against wrapping.
  EXPECT_EQ(s.polled[kpPosixPolledWatchLimit], polled - 3u);
  sh(t.path(), "touch d9/h.k d5/h.k");
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  // Several directories are beyond the limit and the path was refreshed many times, yet the
  // warning must come once in all.
  int warnings = 0;
  for (const std::string& m : bxtools::collectedMessages()) {
    if (m.find("the watch limit was reached") != std::string::npos) ++warnings;
  }
  EXPECT_EQ(warnings, 1);
}

// This runs as nobody because root passes over permission bits, and chmod 000 would then hide
// nothing.
TEST(LiveIsolated, DirectoriesMadeUnreadableAndReadableAgainAreSeen) {
  if (!bxtools::runningInside()) {
    if (!bxtools::canDropPrivileges()) GTEST_SKIP() << "cannot run as nobody here";
    ASSERT_EQ(bxtools::runInside(bxtools::asNobody(), thisTest()), 0);
    return;
  }
  bxtools::installAdapter();
  bxtest::TempDir t;
  bxtest::ScopedChdir cwd(t.makeDir("cwd"));
  sh(t.path(), "mkdir -p up/lib/@C b && touch up/lib/f.k up/lib/@C/m.k b/g.k");
  // Out of the library's recently-changed window, which would read a new
  // directory again at every refresh and hide a missed event.
  sh(t.path(), "find . -exec touch -h -d '1 hour ago' {} +");
  std::vector<std::string> dirs = {t / "up/lib", t / "b"};
  kpPath live = makeLivePath(dirs);
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  // The path directory itself, its class directory, the directory above.
  for (const char* step : {"chmod 000 b", "chmod 755 b", "chmod 000 up/lib/@C",
                           "chmod 755 up/lib/@C", "chmod 000 up", "chmod 755 up"}) {
    // A chmod leaves the directory's modification time as it was, so that time alone cannot reveal
    // the step. Each 000 is undone by the next step, so no two closures overlap and the tree ends
    // readable.
    sh(t.path(), step);
    ASSERT_EQ(differenceFromFresh(live, dirs), "") << step;
  }
}

// The new file system is empty and hides what the directory held until it is unmounted. On false,
// errno is still that of mount, and the callers print it.
bool mountTmpfs(const std::string& where) {
  return mount("tmpfs", where.c_str(), "tmpfs", 0, "mode=0755") == 0;
}

TEST(LiveIsolated, ADirectoryMountedOverAndUncoveredAgainIsSeen) {
  if (!bxtools::runningInside()) {
    if (!bxtools::commandWorks("unshare -Urm true")) GTEST_SKIP() << "unshare -Urm is not allowed";
    ASSERT_EQ(bxtools::runInside("unshare -Urm", thisTest()), 0);
    return;
  }
  bxtools::installAdapter();
  bxtest::TempDir t;
  bxtest::ScopedChdir cwd(t.makeDir("cwd"));
  sh(t.path(), "mkdir -p a/@C b && touch a/f.k a/@C/m.k b/g.k");
  std::vector<std::string> dirs = {t / "a", t / "b"};
  kpPath live = makeLivePath(dirs);
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  ASSERT_TRUE(mountTmpfs(t / "a/@C")) << strerror(errno);
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  // The file lands in the covering file system, not in the directory that stood here when the path
  // was built.
  sh(t.path(), "touch a/@C/on_tmpfs.k");
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  ASSERT_TRUE(mountTmpfs(t / "b")) << strerror(errno);
  sh(t.path(), "mkdir b/@D && touch b/@D/x.k");
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  // Unmounting discards @D/x.k with the tmpfs and brings g.k back into view.
  ASSERT_EQ(umount((t / "b").c_str()), 0) << strerror(errno);
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  ASSERT_EQ(umount((t / "a/@C").c_str()), 0) << strerror(errno);
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  // Both original directories are in view again, and new files in them must be noticed as before
  // the mounts.
  sh(t.path(), "touch a/@C/back.k b/back.k");
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  // Two mounts and two unmounts.
  EXPECT_GE(liveStatus().mountChanges, 4u);
}

TEST(LiveIsolated, AnOverlayDirectoryIsPolledAndStaysExact) {
  if (!bxtools::runningInside()) {
    if (!bxtools::commandWorks("unshare -Urm true")) GTEST_SKIP() << "unshare -Urm is not allowed";
    ASSERT_EQ(bxtools::runInside("unshare -Urm", thisTest()), 0);
    return;
  }
  bxtools::installAdapter();
  bxtest::TempDir t;
  bxtest::ScopedChdir cwd(t.makeDir("cwd"));
  sh(t.path(), "mkdir -p lower/@C upper work merged && touch lower/f.k lower/@C/m.k");
  std::string options =
      "lowerdir=" + (t / "lower") + ",upperdir=" + (t / "upper") + ",workdir=" + (t / "work");
  if (mount("overlay", (t / "merged").c_str(), "overlay", 0, options.c_str()) != 0) {
    GTEST_SKIP() << "overlay cannot be mounted here: " << strerror(errno);
  }
  std::vector<std::string> dirs = {t / "merged"};
  kpPath live = makeLivePath(dirs);
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  // Both merged and its class directory merged/@C count.
  EXPECT_GE(liveStatus().polled[kpPosixPolledRemote], 2u);
  sh(t.path(), "touch merged/g.k merged/@C/n.k");
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  // f.k lives in the lower layer, so the overlay only records its removal in upper; the lower file
  // stays.
  sh(t.path(), "rm merged/f.k");
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  umount((t / "merged").c_str());
}

TEST(LiveIsolated, AFuseDirectoryIsPolledAndStaysExact) {
  if (!bxtools::runningInside()) {
    if (!bxtools::onPath("bindfs")) GTEST_SKIP() << "bindfs is not installed";
    if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse here";
    // No user namespace is made here, unlike in the tmpfs and overlay cases, so this works only
    // with the privilege to unshare mounts.
    if (!bxtools::commandWorks("unshare -m true")) GTEST_SKIP() << "unshare -m is not allowed";
    ASSERT_EQ(bxtools::runInside("unshare -m", thisTest()), 0);
    return;
  }
  bxtools::installAdapter();
  bxtest::TempDir t;
  bxtest::ScopedChdir cwd(t.makeDir("cwd"));
  sh(t.path(), "mkdir -p src/@C mnt && touch src/f.k src/@C/m.k");
  if (system(("bindfs '" + (t / "src") + "' '" + (t / "mnt") + "'").c_str()) != 0) {
    GTEST_SKIP() << "bindfs cannot mount here";
  }
  std::vector<std::string> dirs = {t / "mnt"};
  kpPath live = makeLivePath(dirs);
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  EXPECT_GE(liveStatus().polled[kpPosixPolledRemote], 2u);
  // Changes made beside the FUSE mount, which sends no event for them.
  sh(t.path(), "touch src/g.k src/@C/n.k");
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  // One file vanishes and a whole package directory appears between two refreshes, again behind
  // the mount.
  sh(t.path(), "rm src/f.k && mkdir src/+p && touch src/+p/h.k");
  ASSERT_EQ(differenceFromFresh(live, dirs), "");
  bool warned = false;
  for (const std::string& m : bxtools::collectedMessages()) {
    warned = warned || m.find("on a network, FUSE or overlay file system") != std::string::npos;
  }
  EXPECT_TRUE(warned);
  // bindfs serves the mount from a background process, which ends once the mount is gone.
  EXPECT_EQ(system(("umount '" + (t / "mnt") + "'").c_str()), 0);
}

}  // namespace

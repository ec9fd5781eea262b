// The current directory leaving its slot, clearing out directories that no
// longer exist, the file-or-directory check and change reports that climb
// out of class, package and private directories.
#include <gtest/gtest.h>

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

std::string nameOf(const kpDir& dir) {
  char buffer[1281] = {0};
  kpGetDirName(dir, buffer);
  return buffer;
}

class PathUpkeep : public bxtest::FakeHostTest {
 protected:
  // A path made while another exists: it records names only. Its current
  // directory starts as /start.
  kpPath makeSecond() {
    host().addProcessCwd();
    owner_ = kpCreatePathWithPreFrozen(0, "owner", nullptr, kpCaseSensitive, false);
    host().addTree({"/start/s.k"});
    kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCaseSensitive, false);
    EXPECT_EQ(kpSetCWDName(path, "/start"), nullptr);
    host().resetCalls();
    host().clearMessages();
    host().clearEvents();
    return path;
  }
  kpPath owner_;
};

// The old current directory is announced as leaving while it still holds
// position 0: listeners see it as the current directory, and the new one
// has not yet taken the slot.
TEST_F(PathUpkeep, TheOldCurrentDirectoryLeavesWhileStillInTheSlot) {
  kpPath path = makeSecond();
  host().addTree({"/new/n.k"});
  kpRegisterPathInterest(path, FakeHost::listener());
  std::string cwdDuringRemoval;
  kpDirType typeDuringRemoval = kpDirNone;
  host().onEvent(kpEventDirRemoved, [&](const EventRecord&, const kpDir& dir) {
    cwdDuringRemoval = nameOf(kpGetCWD(path));
    typeDuringRemoval = kpGetDirType(dir);
  });

  ASSERT_EQ(kpSetCWDName(path, "/new"), nullptr);
  std::vector<EventRecord> removed = host().eventsOf(kpEventDirRemoved);
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].dirName, "/start");
  EXPECT_EQ(removed[0].dirType, kpDirCurrent);
  EXPECT_EQ(typeDuringRemoval, kpDirCurrent);
  EXPECT_EQ(cwdDuringRemoval, "/start");
  // Afterwards the new directory holds the slot.
  EXPECT_EQ(nameOf(kpGetCWD(path)), "/new");
  EXPECT_EQ(kpGetDirType(kpGetCWD(path)), kpDirCurrent);
}

// Clearing out vanished directories starts from the current directory, so a
// removed or null path is reported like any other current-directory query.
TEST_F(PathUpkeep, ClearingVanishedDirectoriesOfARemovedPathAsserts) {
  kpPath path = makeSecond();
  host().addTree({"/a/"});
  kpAddDir(path, "/a", kpAddAtEnd);
  kpRemovePath(path);
  host().clearMessages();
  host().resetCalls();

  kpDeleteNonExistentDirectories(path);
  EXPECT_EQ(host().diagnostics(), std::vector<std::string>{"asserted here\n"});
  kpDeleteNonExistentDirectories(kpPath());
  EXPECT_EQ(host().diagnostics(), std::vector<std::string>(2, "asserted here\n"));
  EXPECT_TRUE(host().callLog().empty());
}

// Only entries the listing did not vouch for are asked, once each, by
// their full names; a name in no path directory asks nothing.
TEST_F(PathUpkeep, CheckingForADirectoryAsksOnlyUnconfirmedEntries) {
  kpPath path = makeSecond();
  host().addTree({"/p/sub/", "/p/f.k", "/r/sub/", "/r/g.k"});
  host().setAttributes("/p", true);
  host().setEntryAttribute("/p/sub", bxtest::kAttrFile);  // a word that lies
  kpAddDir(path, "/p", kpAddAtEnd);
  kpAddDir(path, "/r", kpAddAtEnd);
  host().resetCalls();
  // Confirmed by the listing: never asked.
  EXPECT_FALSE(kpCheckIsDir(path, "/p/sub"));
  EXPECT_FALSE(kpCheckIsDir(path, "/p/f"));
  EXPECT_FALSE(kpCheckIsDir(path, "/q/f"));
  EXPECT_TRUE(host().callLog().empty());

  // Guessed from a listing without attribute words: asked.
  EXPECT_TRUE(kpCheckIsDir(path, "/r/sub"));
  EXPECT_FALSE(kpCheckIsDir(path, "/r/g"));
  EXPECT_EQ(host().callArguments(Callback::IsDirectory),
            (std::vector<std::string>{"/r/sub", "/r/g.k"}));
}

// A report about a name inside a class, package or private directory that
// the path does not know marks the nearest known directory above it.
TEST_F(PathUpkeep, AChangeInsideAnUnknownSpecialDirectoryMarksTheDirectoryAbove) {
  kpPath path = makeSecond();
  host().addTree({"/p/f.k", "/p/@Q/Q.k", "/o/g.k"});
  kpDir p = kpAddDir(path, "/p", kpAddAtEnd);
  kpDir o = kpAddDir(path, "/o", kpAddAtEnd);
  kpDir q = kpFindDirFullName(path, "/p/@Q");
  ASSERT_EQ(kpGetDirType(q), kpDirClass);

  EXPECT_TRUE(kpIsSameDir(kpSetDirChanged(path, "/p/@Q/@R"), q));
  EXPECT_EQ(q.get()->refreshState, DirStale);
  EXPECT_EQ(p.get()->refreshState, DirCurrent);
  EXPECT_TRUE(kpIsSameDir(kpSetDirChanged(path, "/p/+pk/private"), p));
  EXPECT_EQ(p.get()->refreshState, DirStale);
  EXPECT_EQ(o.get()->refreshState, DirCurrent);
  EXPECT_TRUE(host().diagnostics().empty());
}

}  // namespace

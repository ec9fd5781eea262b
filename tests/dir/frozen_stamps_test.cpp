// Freezing a directory tree, the time-stamp records of frozen and unfrozen
// directories, and what each change check counts and asks the host.
#include <gtest/gtest.h>
#include <time.h>

#include <string>
#include <vector>

#include "bxkpath.h"
#include "dir/items.h"
#include "support/fake_host.h"

namespace {

using bxtest::Callback;
using bxtest::EventRecord;
using bxtest::FakeHost;

class FrozenStamps : public bxtest::FakeHostTest {
 protected:
  kpPath makePath() {
    host().addProcessCwd();
    return kpCreatePathWithPreFrozen(0, "p", nullptr, kpCaseSensitive, false);
  }
};

// Freezing reaches the class and private directories below; a frozen
// directory answers stamp queries without asking the host, and unfreezing
// takes a new baseline of each directory of the tree, parent first.
TEST_F(FrozenStamps, AFrozenTreeAsksNothingUntilUnfrozen) {
  kpPath path = makePath();
  host().addTree({"/a/f.k", "/a/@Q/Q.k", "/a/private/p.k"});
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  EXPECT_FALSE(kpFreeze(a));
  EXPECT_TRUE(kpFreeze(a));
  host().resetCalls();
  kpTimeStamp_tag* ts = kpCreateTimeStamp();
  EXPECT_TRUE(kpGetTimeStampFromDir(a, "/a/f.k", ts));
  EXPECT_EQ(ts->stamp, -1);
  EXPECT_FALSE(kpHasFileChanged(a, "/a/f.k", ts, kpUpdateTimeStamp));
  EXPECT_EQ(host().calls(Callback::ModificationTime), 0u);
  kpDestroyTimeStamp(ts);
  kpDir q = kpFindDirFullName(path, "/a/@Q");
  kpDir pr = kpFindDirFullName(path, "/a/private");
  EXPECT_TRUE(kpIsFrozen(q));
  EXPECT_TRUE(kpIsFrozen(pr));
  EXPECT_TRUE(kpUnFreeze(a));
  EXPECT_EQ(a.get()->refreshState, DirUnverified);
  EXPECT_EQ(q.get()->refreshState, DirUnverified);
  EXPECT_EQ(host().callArguments(Callback::ModificationTime),
            (std::vector<std::string>{"/a", "/a/@Q", "/a/private"}));
}

// An unchanged check and a changed one each count once and ask for one
// stamp; a changed directory is listed once, and a file stamp record
// carries the check count of the directory it was taken through.
TEST_F(FrozenStamps, EachChangeCheckCountsOnceAndAsksForOneStamp) {
  kpPath path = makePath();
  host().addTree({"/a/f.k"});
  host().setModificationTime("/a", 100);
  kpDir a = kpAddDir(path, "/a", kpAddAtEnd);
  EXPECT_EQ(a.get()->checkCount, 1u);
  EXPECT_EQ(a.get()->dirTimeStamp, 100);
  kpRefreshDirectory(a, kpRefreshIfChanged);
  EXPECT_EQ(a.get()->checkCount, 2u);
  host().setModificationTime("/a", 200);
  host().resetCalls();
  kpRefreshDirectory(a, kpRefreshIfChanged);
  EXPECT_EQ(a.get()->dirTimeStamp, 200);
  EXPECT_EQ(a.get()->checkCount, 3u);
  EXPECT_EQ(host().calls(Callback::ModificationTime), 1u);
  EXPECT_EQ(host().calls(Callback::ReadDirectory), 1u);
  kpTimeStamp_tag* ts = kpCreateTimeStamp();
  host().setModificationTime("/a/f.k", 50);
  EXPECT_TRUE(kpGetTimeStamp(path, "/a/f.k", ts));
  EXPECT_EQ(ts->stamp, 50);
  EXPECT_EQ(ts->dirCheckCount, 3u);
  kpDestroyTimeStamp(ts);
}

}  // namespace

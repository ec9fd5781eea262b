// The limits of re-entry: host code that edits the path from inside a
// listener call or an I/O callback, at the points where the library is in
// the middle of walking or changing its own structures. Each case is a
// reduced reproducer of an input the stateful fuzzer found; run under the
// sanitizer build, a fault shows as a sanitizer report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bxkpath.h"
#include "dir/items_test_helpers.h"
#include "path/path_info.h"
#include "path/path_mgr.h"
#include "support/fake_host.h"

namespace {

using bxtest::Callback;
using bxtest::CallRecord;
using bxtest::dirName;
using bxtest::EventRecord;
using bxtest::FakeHost;
using Names = std::vector<std::string>;

class Reentry : public bxtest::FakeHostTest {
 protected:
  void SetUp() override {
    FakeHostTest::SetUp();
    cwd_ = host().addProcessCwd();
  }

  kpPath makePath() {
    kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCaseSensitive, false);
    kpRegisterPathInterest(path, FakeHost::listener());
    return path;
  }

  std::string cwd_;
};

// A refresh drops a class directory that vanished from disk; the listener
// told of its removal walks the same directory's class directories again.
TEST_F(Reentry, AListenerOfARemovedClassDirectoryMarksThePathChanged) {
  host().addTree({"/a/@Q/Q.k", "/a/@R/R.k", "/a/@S/S.k", "/a/f.k"});
  kpPath path = makePath();
  kpAddDir(path, "/a", kpAddAtEnd);
  host().onEvent(kpEventDirRemoved, [&](const EventRecord&, const kpDir&) {
    kpSetAllChanged(path);
    kpChangedUnknownDir(path);
  });
  host().remove("/a/@R");
  kpRefreshAllDirectories(path, kpRefreshForce);
  EXPECT_EQ(kpGetDirType(kpFindDirFullName(path, "/a/@R")), kpDirNone);
  EXPECT_EQ(kpGetDirType(kpFindDirFullName(path, "/a/@S")), kpDirClass);
}

TEST_F(Reentry, AListenerOfARemovedClassDirectoryRefreshesThePath) {
  host().addTree({"/a/@Q/Q.k", "/a/@R/R.k", "/a/@S/S.k", "/a/f.k"});
  kpPath path = makePath();
  kpAddDir(path, "/a", kpAddAtEnd);
  int depth = 0;
  host().onEvent(kpEventDirRemoved, [&](const EventRecord&, const kpDir&) {
    if (depth++ == 0) kpRefreshAllDirectories(path, kpRefreshForce);
    --depth;
  });
  host().remove("/a/@R");
  kpRefreshAllDirectories(path, kpRefreshForce);
  EXPECT_EQ(kpGetDirType(kpFindDirFullName(path, "/a/@R")), kpDirNone);
  EXPECT_EQ(kpGetDirType(kpFindDirFullName(path, "/a/@S")), kpDirClass);
}

// While a refresh asks a class directory of the current directory for its
// time stamp, the host hides the current directory, which drops that class
// directory.
TEST_F(Reentry, HidingTheCurrentDirectoryWhileItsClassDirectoryIsChecked) {
  host().addTree({cwd_ + "/@C/C.k", cwd_ + "/@D/D.k", cwd_ + "/here.k"});
  kpPath path = makePath();
  ASSERT_EQ(kpGetDirType(kpFindDirFullName(path, (cwd_ + "/@C").c_str())), kpDirClass);
  host().touch(cwd_ + "/@C");  // its stamp now differs from the one recorded
  bool hidden = false;
  host().onCall(Callback::ModificationTime, [&](const CallRecord& call) {
    if (hidden || call.argument != cwd_ + "/@C") return;
    hidden = true;
    kpHideCWD(path, true);
  });
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  EXPECT_TRUE(hidden);
  EXPECT_EQ(kpGetDirType(kpFindDirFullName(path, (cwd_ + "/@C").c_str())), kpDirNone);
}

// The host removes the path from inside the accessibility callback of the
// directory being added: the removed path must not end up holding it.
TEST_F(Reentry, ARemovalInsideTheAccessibilityCallbackOfAnAddLeavesNothingBehind) {
  host().addTree({"/a/f.k", "/a/@Q/Q.k"});
  kpPath path = makePath();
  host().onCall(Callback::DirAccessibility, [&](const CallRecord& call) {
    if (call.argument == "/a") kpRemovePath(path);
  });
  kpDir added = kpAddDir(path, "/a", kpAddAtEnd);
  EXPECT_FALSE(kpIsDirHandleValid(added));
  PathMgr* mgr = path.get();
  ASSERT_NE(mgr, nullptr);
  EXPECT_FALSE(mgr->valid);
  EXPECT_EQ(mgr->nameTable.count(), 0u) << "the removed path keeps name records";
  for (PathInfo* list : mgr->pathInfos) EXPECT_TRUE(list->dirs.empty());
}

// The same while the current directory of a second path is set.
TEST_F(Reentry, ARemovalInsideTheAccessibilityCallbackOfSetCwdLeavesNothingBehind) {
  host().addTree({"/w/f.k"});
  kpPath owner = kpCreatePath(0, "owner");
  kpPath path = makePath();
  host().onCall(Callback::DirAccessibility, [&](const CallRecord& call) {
    if (call.argument == "/w") kpRemovePath(path);
  });
  kpSetCWDName(path, "/w");
  PathMgr* mgr = path.get();
  ASSERT_NE(mgr, nullptr);
  EXPECT_FALSE(mgr->valid);
  EXPECT_EQ(mgr->nameTable.count(), 0u) << "the removed path keeps name records";
  for (PathInfo* list : mgr->pathInfos) EXPECT_TRUE(list->dirs.empty());
}

}  // namespace

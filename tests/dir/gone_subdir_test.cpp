// A class, package or private directory that stops being a directory
// while its parent's listing stays as it was (the target of a link went
// away) leaves the tree at the next refresh, and listeners hear of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bxkpath.h"
#include "items_test_helpers.h"
#include "support/fake_host.h"
#include "support/invariants.h"

namespace {

using bxtest::FakeHost;

struct GoneCase {
  const char* label;
  const char* dir;    // the special directory that goes
  const char* inner;  // a file inside it
};

void PrintTo(const GoneCase& c, std::ostream* os) { *os << c.label; }

class SpecialDirGone : public bxtest::FakeHostTest,
                       public ::testing::WithParamInterface<GoneCase> {};

TEST_P(SpecialDirGone, LeavesAtTheNextRefreshAndIsReported) {
  const GoneCase& c = GetParam();
  host().setAttributesByDefault(true);
  host().addProcessCwd();
  host().addTree({"/app/f.k", std::string(c.dir) + "/" + c.inner});
  host().setModificationTime("/app", 100);
  host().setModificationTime(c.dir, 100);
  kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCaseInsensitive, false);
  kpRegisterPathInterest(path, FakeHost::listener());
  kpAddDir(path, "/app", kpAddAtEnd);

  // The directory goes and the listing of /app still names it: the entry
  // is now something that is not a directory.
  host().remove(c.dir);
  host().addFile(c.dir);
  host().setModificationTime("/app", 100);
  host().clearEvents();
  kpRefreshAllDirectories(path, kpRefreshIfChanged);

  bool removed = false;
  for (const bxtest::EventRecord& event : host().events()) {
    if (event.event == kpEventDirRemoved && event.dirName == c.dir) removed = true;
  }
  EXPECT_TRUE(removed);
  kpDir app = kpFindDirFullName(path, "/app");
  EXPECT_TRUE(bxtest::classDirEntries(app).empty());
  EXPECT_TRUE(bxtest::packageDirEntries(app).empty());
  EXPECT_EQ(kpGetDirType(kpGetPrivateDir(app)), kpDirNone);
  EXPECT_EQ(bxtest::checkPath(path), "");

  // As a fresh read of the same tree files it.
  kpPath fresh = kpCreatePathWithPreFrozen(0, "fresh", nullptr, kpCaseInsensitive, false);
  kpDir freshApp = kpAddDir(fresh, "/app", kpAddAtEnd);
  EXPECT_EQ(bxtest::fileEntries(app), bxtest::fileEntries(freshApp));
}

const GoneCase kGoneCases[] = {
    {"AClassDirectory", "/app/@P", "P.k"},
    {"APackageDirectory", "/app/+geo", "d.k"},
    {"APrivateDirectory", "/app/private", "h.k"},
};

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialDirGone, ::testing::ValuesIn(kGoneCases),
                         [](const ::testing::TestParamInfo<GoneCase>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace

// Same-name lists follow the path's order when its directories change
// places: each directory's items move as one run, forward or back, and
// keep their own order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bxkpath.h"
#include "items_test_helpers.h"
#include "support/fake_host.h"
#include "support/invariants.h"

namespace {

using Names = std::vector<std::string>;

struct ReorderCase {
  const char* label;
  const char* order;  // the new list
  Names topFiles;     // the list of "f" afterwards, head first
};

void PrintTo(const ReorderCase& c, std::ostream* os) { *os << c.label; }

class ReorderLists : public bxtest::FakeHostTest,
                     public ::testing::WithParamInterface<ReorderCase> {};

TEST_P(ReorderLists, EachDirectorysRunMovesWhole) {
  const ReorderCase& c = GetParam();
  host().setAttributesByDefault(true);
  host().addProcessCwd();
  host().addTree({"/a/f.k", "/a/f.p", "/b/f.k", "/b/f.p", "/c/f.k", "/c/f.p"});
  kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCaseSensitive, false);
  kpAddDirsString(path, "/a:/b:/c", kpAddAtEnd);
  kpReplacePath(path, c.order);
  EXPECT_EQ(bxtest::sameNameList(path, "f", NameCategoryTopFiles), c.topFiles);
  EXPECT_EQ(bxtest::checkPath(path), "");
}

const ReorderCase kCases[] = {
    {"LastToFront", "/c:/a:/b", {"/c/f.p", "/c/f.k", "/a/f.p", "/a/f.k", "/b/f.p", "/b/f.k"}},
    {"FirstToBack", "/b:/c:/a", {"/b/f.p", "/b/f.k", "/c/f.p", "/c/f.k", "/a/f.p", "/a/f.k"}},
    {"Reversed", "/c:/b:/a", {"/c/f.p", "/c/f.k", "/b/f.p", "/b/f.k", "/a/f.p", "/a/f.k"}},
    {"MiddleToFront", "/b:/a:/c", {"/b/f.p", "/b/f.k", "/a/f.p", "/a/f.k", "/c/f.p", "/c/f.k"}},
};

INSTANTIATE_TEST_SUITE_P(Orders, ReorderLists, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReorderCase>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace

// Path walkers after the end: the walk over every path directory moves its
// position on past the end when it finds no directory there, so that only
// directories appended beyond that position are picked up afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bxkpath.h"
#include "search/search_test_support.h"

namespace {

using bxtest::SearchTest;

TEST_F(SearchTest, ExhaustedPathWalkerHasMovedPastTheEnd) {
  host().addTree({"/w/w.k", "/a/a.k", "/b/b.k", "/c/c.k"});
  kpPath path = makePath("/w", {"/a"});
  // Without a name and from the null directory, the path walker is the
  // last iterator of a Visible search: it is asked again after the end.
  kpSearch* search = kpCreateVisibleSearch(kpGetNullDir(path), nullptr, nullptr, kpNoReadCheck);
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(files(search), (std::vector<std::string>{"/w/w.k", "/a/a.k"}));
  // The end took the walker to position 3: /b at position 2 is passed by,
  // /c at position 3 is reached.
  ASSERT_EQ(kpGetDirType(kpAddDir(path, "/b", kpAddAtEnd)), kpDirPath);
  ASSERT_EQ(kpGetDirType(kpAddDir(path, "/c", kpAddAtEnd)), kpDirPath);
  EXPECT_EQ(files(search), (std::vector<std::string>{"/c/c.k"}));
  kpDestroySearch(&search);
}

}  // namespace

// A change is seen by the next refresh whatever the clocks say: a
// directory whose stamp lies in the present second, or ahead of time()
// (stamps from a finer clock than the one time() reads), is read again at
// every refresh until its stamp is safely in the past; one whose stamp is
// older is trusted.
#include <gtest/gtest.h>
#include <time.h>

#include <string>
#include <vector>

#include "bxkpath.h"
#include "items_test_helpers.h"
#include "support/fake_host.h"

namespace {

struct WindowCase {
  const char* label;
  long offset;     // the directory's stamp, from time()
  bool seenAgain;  // a change that keeps the stamp is seen
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.label; }

class StampWindow : public bxtest::FakeHostTest,
                    public ::testing::WithParamInterface<WindowCase> {};

TEST_P(StampWindow, AChangeWithinTheStampsSecondIsSeen) {
  const WindowCase& c = GetParam();
  host().setAttributesByDefault(true);
  host().addProcessCwd();
  const long stamp = static_cast<long>(time(nullptr)) + c.offset;
  host().addTree({"/lib/a0.k", "/lib/a1.k"});
  host().setModificationTime("/lib", stamp);
  kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCaseInsensitive, false);
  kpDir lib = kpAddDir(path, "/lib", kpAddAtEnd);
  kpRefreshAllDirectories(path, kpRefreshIfChanged);

  // Changed again within the same second: the stamp stays.
  host().remove("/lib/a0.k");
  host().setModificationTime("/lib", stamp);
  host().resetCalls();
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  const std::vector<std::string> expected =
      c.seenAgain ? std::vector<std::string>{"a1.k"} : std::vector<std::string>{"a0.k", "a1.k"};
  EXPECT_EQ(bxtest::fileEntries(lib), expected);
  EXPECT_EQ(host().calls(bxtest::Callback::ReadDirectory, "/lib"), c.seenAgain ? 1u : 0u);
}

const WindowCase kWindowCases[] = {
    {"AheadOfTheClock", 1, true},
    {"TheClocksSecond", 0, true},
    {"TheSecondBefore", -1, true},
    {"WellInThePast", -30, false},
};

INSTANTIATE_TEST_SUITE_P(Stamps, StampWindow, ::testing::ValuesIn(kWindowCases),
                         [](const ::testing::TestParamInfo<WindowCase>& info) {
                           return std::string(info.param.label);
                         });

// One directory's stamp far ahead moves the present for the path: a
// directory read with a stamp just before it is read again too, and one
// with an old stamp is still trusted.
TEST_F(StampWindow, TheLatestStampSeenLeadsTheClock) {
  host().setAttributesByDefault(true);
  host().addProcessCwd();
  const long now = static_cast<long>(time(nullptr));
  host().addTree({"/ahead/f.k", "/near/g.k", "/old/h.k"});
  host().setModificationTime("/ahead", now + 100);
  host().setModificationTime("/near", now + 99);
  host().setModificationTime("/old", now - 50);
  kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCaseInsensitive, false);
  kpAddDir(path, "/ahead", kpAddAtEnd);
  kpAddDir(path, "/near", kpAddAtEnd);
  kpAddDir(path, "/old", kpAddAtEnd);
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  host().resetCalls();
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  EXPECT_EQ(host().calls(bxtest::Callback::ReadDirectory, "/ahead"), 1u);
  EXPECT_EQ(host().calls(bxtest::Callback::ReadDirectory, "/near"), 1u);
  EXPECT_EQ(host().calls(bxtest::Callback::ReadDirectory, "/old"), 0u);
}

}  // namespace

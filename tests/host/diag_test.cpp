// The diagnostic printer and its redirection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"

namespace {

// Routes diagPrintf into a list of strings and checks the text of each call. The sink is a plain
// function pointer that gets nothing but the text, so capture() reaches its store through this
// global, which SetUp empties before it installs the sink. TearDown puts null back.
std::vector<std::string> lines;
void capture(const char* text) { lines.emplace_back(text); }

class DiagTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lines.clear();
    setDiagSink(capture);
  }
  void TearDown() override { setDiagSink(nullptr); }
};

TEST_F(DiagTest, ASinkGetsEachFormattedCallOnce) {
  diagPrintf("asserted here\n");
  diagPrintf("%s: %d of %u\n", "dirs", -3, 7u);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "asserted here\n");
  EXPECT_EQ(lines[1], "dirs: -3 of 7\n");
}

TEST_F(DiagTest, PercentSignsInArgumentsArePrintedAsTheyAre) {
  // The argument's own %s must come out as text; using the finished line as a format again would
  // break this.
  diagPrintf("%s\n", "100% /a/%s/b");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "100% /a/%s/b\n");
}

TEST_F(DiagTest, AVeryLongLineIsCutNotOverrun) {
  std::string name(20000, 'x');
  diagPrintf("[%s]", name.c_str());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_GE(lines[0].size(), 1282u);  // room for a full name and more
  EXPECT_LE(lines[0].size(), name.size() + 2);
  // Wherever the cut falls, what is kept must be a prefix of the 20002 characters asked for.
  EXPECT_EQ(lines[0], ("[" + name + "]").substr(0, lines[0].size()));
}

TEST_F(DiagTest, NullRestoresStandardError) {
  setDiagSink(nullptr);
  ::testing::internal::CaptureStderr();
  diagPrintf("to the console %d\n", 42);
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "to the console 42\n");
  EXPECT_TRUE(lines.empty());
}

}  // namespace

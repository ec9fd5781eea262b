// The working directory query and the automounter prefix.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "support/temp_dir.h"

namespace {

// Runs hostGetCwd and fixAutoMountPrefix against real temporary directories. Both work on the
// caller's char buffer and return that same pointer, so the tests compare the pointer as well as
// the text. fixed() wraps the prefix call so that whole names can be compared as strings.
TEST(HostGetCwd, WritesTheWorkingDirectory) {
  bxtest::TempDir dir;
  bxtest::ScopedChdir inside(dir.path());
  char buffer[kHostCwdBufferSize];
  memset(buffer, 'z', sizeof buffer);
  EXPECT_EQ(hostGetCwd(buffer, sizeof buffer), buffer);
  EXPECT_EQ(std::string(buffer), dir.path());
}

TEST(HostGetCwd, ABufferTooSmallGivesAnEmptyName) {
  bxtest::TempDir dir;
  bxtest::ScopedChdir inside(dir.path());
  // The path does not fit in four bytes; the 'z' fill shows that the terminator was really
  // written.
  char buffer[4] = {'z', 'z', 'z', 'z'};
  EXPECT_EQ(hostGetCwd(buffer, sizeof buffer), buffer);
  EXPECT_STREQ(buffer, "");
}

// The name handed over is edited in place; the result is that buffer.
std::string fixed(std::string name) {
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  char* result = fixAutoMountPrefix(buffer.data());
  EXPECT_EQ(result, buffer.data());
  // The text is copied into the returned string before the buffer is destroyed.
  return result;
}

TEST(FixAutoMountPrefix, NullGivesNull) { EXPECT_EQ(fixAutoMountPrefix(nullptr), nullptr); }

TEST(FixAutoMountPrefix, DropsThePrefixWhenTheRestExists) {
  bxtest::TempDir dir;
  std::string sub = dir.makeDir("toolbox/+pkg");
  EXPECT_EQ(fixed("/tmp_mnt" + dir.path()), dir.path());
  EXPECT_EQ(fixed("/tmp_mnt" + sub), sub);
  std::string file = dir.makeFile("f.k", "x");
  EXPECT_EQ(fixed("/tmp_mnt" + file), file);
}

TEST(FixAutoMountPrefix, LeavesEveryOtherNameAlone) {
  bxtest::TempDir dir;
  // Near misses include a rest that does not exist, a longer first component, no leading slash and
  // the prefix in mid-name.
  const std::vector<std::string> names = {
      "/",
      dir.path(),
      "/tmp_mnt",
      "/tmp_mnt" + dir.path() + "/does-not-exist",
      "/tmp_mntx" + dir.path(),
      "tmp_mnt" + dir.path(),
      dir.path() + "/tmp_mnt" + dir.path(),
      "relative/name",
      "",
  };
  for (const std::string& name : names) EXPECT_EQ(fixed(name), name);
}

}  // namespace

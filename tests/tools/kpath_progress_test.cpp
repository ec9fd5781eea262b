// The progress line kpath shows on a terminal while it reads a path that
// takes a while: shown, overwritten in place, and cleared before the answer.
#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

// Each directory listing is held up this long (strace delays every
// getdents64 call), so that 40 directories take over a second: the line
// appears after half a second.
constexpr const char kListingDelayMicroseconds[] = "15000";
constexpr int kDirectories = 40;

TEST(KpathProgress, TheLineIsClearedBeforeTheAnswer) {
  if (system("command -v script >/dev/null && command -v strace >/dev/null") != 0) {
    GTEST_SKIP() << "needs script (bsdutils) and strace";
  }
  bxtest::TempDir t;
  std::string path;
  for (int d = 0; d < kDirectories; ++d) {
    std::string dir = "d" + std::to_string(d);
    t.makeFile(dir + "/f" + std::to_string(d) + ".k");
    path += (path.empty() ? "" : ":") + (t / dir);
  }
  std::string last = "f" + std::to_string(kDirectories - 1);
  // script gives kpath a terminal for stdout and stderr alike.
  bxtools::RunResult r = bxtools::runShell(
      "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 script -qec \"strace -f -o "
      "/dev/null -e inject=getdents64:delay_enter=" +
          std::string(kListingDelayMicroseconds) + " $kpath which " + last + " --path " + path +
          "\" /dev/null",
      t.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string line = "\rkpath: reading directories... ";
  size_t shown = r.out.rfind(line);
  ASSERT_NE(shown, std::string::npos) << r.out;
  std::string after = r.out.substr(shown + line.size());
  size_t count = after.find_first_not_of("0123456789");
  ASSERT_GT(count, 0u) << after;
  EXPECT_EQ(after.substr(count), "\r\033[K" + (t / "d39/f39.k") + "\r\n");
}

}  // namespace

// A package directory right under the root directory: the root is among
// the directories being read while it is listed, so a link in it back to
// "/" is a cycle like any other. A scratch directory becomes the root of a
// chroot in a private mount namespace, with the system's directories and
// the build tree bound into it, so that nothing is written under the real
// "/". The script unmounts what it bound and removes the mount points with
// rmdir only, which never deletes what a directory holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "posix_host_runs.h"
#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

TEST(RootCycles, ALinkToTheRootFromAPackageUnderItIsSkipped) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace and chroot";
  if (system("unshare -m true 2>/dev/null") != 0) {
    GTEST_SKIP() << "cannot unshare a mount namespace here";
  }
  std::string driver = bxtools::kDriver;
  std::string build = driver.substr(0, driver.rfind('/'));
  build = build.substr(0, build.rfind('/'));  // the build tree, with the driver's libraries
  std::string script =
      "R=$(mktemp -d \"${TMPDIR:-/tmp}/bxkpath-root-XXXXXX\") || exit 90\n"
      "mkdir \"$R/+p\" && : > \"$R/+p/f.k\" && ln -s .. \"$R/+p/+up\" || exit 91\n"
      "bound=\n"
      "for d in bin sbin lib lib32 lib64 usr etc; do\n"
      "  if [ -L /$d ]; then cp -P /$d \"$R/$d\";\n"
      "  elif [ -d /$d ]; then mkdir \"$R/$d\" && mount --bind /$d \"$R/$d\" && bound=\"$bound "
      "$R/$d\"; fi\n"
      "done\n"
      "mkdir -p \"$R" +
      build + "\" && mount --bind '" + build + "' \"$R" + build + "\" && bound=\"$bound $R" +
      build +
      "\"\n"
      // The sanitizers' runtime reads /proc (the build under test may be one).
      "mkdir \"$R/proc\" && mount -t proc proc \"$R/proc\" && bound=\"$bound $R/proc\"\n"
      "chroot \"$R\" '" +
      driver +
      "' /+p\n"
      "status=$?\n"
      "for m in $bound; do umount \"$m\"; done\n"
      "for d in bin sbin lib lib32 lib64; do [ -L \"$R/$d\" ] && rm \"$R/$d\"; done\n"
      "rm \"$R/+p/+up\" \"$R/+p/f.k\"; rmdir \"$R/+p\" \"$R/usr\" \"$R/etc\" \"$R/proc\"\n"
      "b=\"$R" +
      build +
      "\"; while [ \"$b\" != \"$R\" ]; do rmdir \"$b\"; b=$(dirname \"$b\"); done\n"
      "rmdir \"$R\"\n"
      "exit $status\n";
  bxtest::TempDir scratch;
  bxtools::writeFile(scratch / "inside.sh", script);
  bxtools::ProgramRun listed =
      bxtools::runProgram({"unshare", "-m", "sh", scratch / "inside.sh"}, scratch);
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(listed.out, "8000 f.k\n");
  EXPECT_EQ(listed.err, "warning: /+p/+up is a link to a directory already being read; skipped\n");
}

}  // namespace

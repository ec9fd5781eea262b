// S9: `kpath cache write` of a toolbox holding one directory of N files, as
// a whole process, at two sizes interleaved.
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "scale_disk.h"
#include "scale_scenarios.h"

namespace scale {

namespace {

// ROOT/toolbox/big/cNNNNN.k; written once.
bool ensureBigDir(const std::string& root, int files) {
  // The marker lies beside the root, not inside it, so writing it leaves the root's time stamp
  // alone. It records no size; the caller keeps sizes apart by putting the file count in the
  // root's name.
  std::string marker = root + ".written";
  if (access(marker.c_str(), F_OK) == 0) return true;
  std::string dir = root + "/toolbox/big";
  if (!makeDirs(dir)) return false;
  for (int i = 0; i < files; ++i) {
    char name[32];
    snprintf(name, sizeof name, "/c%06d.k", i);
    if (!writeFile(dir + name)) return false;
  }
  // Stamps are set back only after the files exist, since creating a file renews its directory's
  // stamp. The marker comes last, so a build that stopped halfway is redone on the next run.
  return ageStamps({dir, root + "/toolbox", root}) && writeFile(marker);
}

}  // namespace

void cacheWriteScaling(Result& r) {
  if (settings().kpath.empty()) {
    r.error = "no kpath binary given (--kpath)";
    return;
  }
  const int small = settings().smoke ? 500 : 10000;
  // Both pairs of sizes differ by a factor of 4, so a cost linear in the file count shows as a
  // ratio near 4.
  const int large = settings().smoke ? 2000 : 40000;
  std::vector<Side> sides;
  auto failed = std::make_shared<std::string>();
  for (int n : {small, large}) {
    std::string root = settings().tree + "/cw" + std::to_string(n);
    if (!ensureBigDir(root, n)) {
      r.error = "cannot write the toolbox";
      return;
    }
    std::vector<std::string> argv = {settings().kpath, "cache", "write",  root + ".cache.xml",
                                     "--root",         root,    "--path", root + "/toolbox/big"};
    sides.push_back(Side{"n" + std::to_string(n), [=]() {
                           Child c = runChild(argv);
                           if (c.status != 0)
                             *failed = "kpath cache write exited " + std::to_string(c.status);
                           return c.seconds;
                         }});
  }
  std::string hi = "n" + std::to_string(large), lo = "n" + std::to_string(small);
  // At most three rounds are run, even when the settings ask for more.
  interleave(r, sides, {{hi, lo}}, std::min(settings().rounds, 3));
  r.figures["small"] = small;
  r.figures["large"] = large;
  // A failed child does not stop the rounds; the last failure is reported here, and the string
  // stays empty if every child exited with 0.
  r.error = *failed;
}

}  // namespace scale

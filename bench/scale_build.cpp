// S8: building an in-memory path, time per entry at 10,000, 100,000 and
// 1,000,000 entries (directories of 100 distinct names each), the sizes
// interleaved round by round.
#include <memory>

#include "bxkpath.h"
#include "scale_mem_host.h"
#include "scale_scenarios.h"

namespace scale {

void buildScaling(Result& r) {
  const int files = 100;
  std::vector<int> sizes =
      settings().smoke ? std::vector<int>{1000, 10000} : std::vector<int>{10000, 100000, 1000000};
  memInstall();
  std::vector<Side> sides;
  auto wrong = std::make_shared<bool>(false);
  for (int entries : sizes) {
    // The sizes are multiples of 100, so the division leaves no remainder: 10,000 entries make 100
    // directories.
    int dirs = entries / files;
    std::string root = "/s8-" + std::to_string(entries);
    memAddTree(root, dirs, files, false);
    // The names and the failure flag sit behind shared pointers because the closure is copied into
    // a std::function; every copy then uses the same list and flag.
    auto names = std::make_shared<std::vector<std::string>>(dirNames(root, dirs));
    sides.push_back(Side{"e" + std::to_string(entries), [=]() {
                           kpPath path;
                           double seconds = timed([&] { path = makePath("s8", *names); });
                           // The count includes the current directory, so 100 added directories
                           // must give 101. Counting and removing the path stay outside the timed
                           // part.
                           if (kpGetNumPathDirs(path) != dirs + 1) *wrong = true;
                           kpRemovePath(path);
                           return seconds;
                         }});
  }
  std::string lo = "e" + std::to_string(sizes.front());
  std::string hi = "e" + std::to_string(sizes.back());
  interleave(r, sides, {{hi, lo}});
  // The ratio compares whole builds, so it is scaled back by the sizes: if 1,000,000 entries take
  // 120 times as long as 10,000, this gives 120 * 10000 / 1000000 = 1.2. A value of 1 means the
  // cost per entry does not grow.
  r.ratios["per_entry"] = r.ratios[hi + "/" + lo] * sizes.front() / sizes.back();
  std::string curve;
  for (int entries : sizes) {
    double perEntry = r.figures["e" + std::to_string(entries) + "_ns"] / entries;
    r.figures["e" + std::to_string(entries) + "_entry_ns"] = perEntry;
    curve += (curve.empty() ? "" : ",") + std::to_string(entries);
  }
  r.notes["sizes"] = curve;
  if (*wrong) r.error = "a path did not get every directory";
  memRemoveAll();
}

}  // namespace scale

// S1: rescanning a changed directory, time per entry at two sizes. Each
// refresh finds a new time stamp and a listing in which one name differs
// from the last one, so the directory is read again and its entries are
// matched against the new listing.
#include <stdio.h>

#include <algorithm>
#include <memory>

#include "bxkpath.h"
#include "scale_mem_host.h"
#include "scale_scenarios.h"

namespace scale {

namespace {

std::vector<std::string> listing(int files, bool variant) {
  std::vector<std::string> names;
  for (int j = 0; j < files; ++j) {
    char text[48];
    snprintf(text, sizeof text, "%s%d.k", (j == 0 && variant) ? "g" : "f", j);
    names.push_back(text);
  }
  return names;
}

}  // namespace

void rescanScaling(Result& r) {
  const int small = settings().smoke ? 250 : 2000;
  const int large = settings().smoke ? 4000 : 32000;
  memInstall();
  std::vector<int> sizes = {small, large};
  std::vector<std::string> dirs;
  for (int n : sizes) {
    dirs.push_back("/rescan/n" + std::to_string(n));
    memAddDir(dirs.back(), listing(n, false));
  }
  kpPath path = makePath("rescan", dirs);
  std::vector<Side> sides;
  kpDir dir = firstPathDir(path);
  for (size_t i = 0; i < sizes.size(); ++i, dir = kpGetNextPathDir(dir)) {
    int n = sizes[i];
    std::string name = dirs[i];
    auto state = std::make_shared<long>(0);
    auto vA = std::make_shared<std::vector<std::string>>(listing(n, false));
    auto vB = std::make_shared<std::vector<std::string>>(listing(n, true));
    sides.push_back(Side{"n" + std::to_string(n), [=]() {
                           ++*state;
                           memAddDir(name, *state % 2 == 1 ? *vB : *vA, kOldStamp + *state);
                           return timed([&] { kpRefreshDirectory(dir, kpRefreshIfChanged); });
                         }});
  }
  std::string hi = "n" + std::to_string(large), lo = "n" + std::to_string(small);
  interleave(r, sides, {{hi, lo}}, std::min(settings().rounds, 3));
  // Per entry: the large directory has large / small times the entries.
  r.ratios["per_entry"] = r.ratios[hi + "/" + lo] * small / large;
  r.figures["small_entry_ns"] = r.figures[lo + "_ns"] / small;
  r.figures["large_entry_ns"] = r.figures[hi + "_ns"] / large;
  r.figures["small"] = small;
  r.figures["large"] = large;
  // The rescans must have taken the changes: refresh both into the variant
  // listing once more and look the changed name up.
  kpDir d = firstPathDir(path);
  for (size_t i = 0; i < sizes.size(); ++i, d = kpGetNextPathDir(d)) {
    memAddDir(dirs[i], listing(sizes[i], true), kOldStamp - 1 - static_cast<long>(i));
    kpRefreshDirectory(d, kpRefreshIfChanged);
  }
  const char* ext[] = {"k", nullptr};
  kpDir found;
  char full[KP_FULL_NAME_BUFFER_SIZE];
  kpSearch* search = kpCreateAllSearch(path, "g0", ext, kpNoReadCheck);
  int hits = 0;
  while (kpFindNextFile(search, &found, full) != 0) ++hits;
  kpDestroySearch(&search);
  if (hits != 2) r.error = "a rescan did not take the changed listing";
  sides.clear();
  kpRemovePath(path);
  memRemoveAll();
}

}  // namespace scale

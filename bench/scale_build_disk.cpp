// S5: building a path of the on-disk tree (1,000 directories of 100 files)
// through the POSIX adapter, against only listing the same directories with
// opendir/readdir. Both run warm: the tree was listed before.
#include <dirent.h>

#include <memory>

#include "bxkpath.h"
#include "scale_disk.h"
#include "scale_scenarios.h"

namespace scale {

void buildVsListing(Result& r) {
  const int dirs = settings().smoke ? 20 : 1000;
  const int files = settings().smoke ? 10 : 100;
  std::string root = settings().tree + "/k";
  if (!ensureFileTree(root, dirs, files)) {
    r.error = "cannot write the tree";
    return;
  }
  posixInstall();
  auto names = std::make_shared<std::vector<std::string>>(dirNames(root, dirs));
  auto got = std::make_shared<int>(0);
  auto entries = std::make_shared<long>(0);
  std::vector<Side> sides = {
      {"build",
       [=]() {
         kpPath path;
         double seconds = timed([&] { path = makePath("s5", *names); });
         *got = kpGetNumPathDirs(path);
         kpRemovePath(path);
         return seconds;
       }},
      {"list",
       [=]() {
         return timed([&] {
           *entries = 0;
           for (const std::string& name : *names) {
             DIR* dir = opendir(name.c_str());
             if (dir == nullptr) continue;
             while (struct dirent* entry = readdir(dir)) {
               asm volatile("" : : "r"(entry->d_name) : "memory");
               ++*entries;
             }
             closedir(dir);
           }
         });
       }},
  };
  sides[1].once();  // warm the directory caches
  interleave(r, sides, {{"build", "list"}});
  r.figures["dirs"] = dirs;
  r.figures["entries"] = static_cast<double>(dirs) * files;
  if (*got != dirs + 1) r.error = "the path did not get every directory: " + firstMessage();
  if (*entries != static_cast<long>(dirs) * (files + 2)) r.error = "readdir saw another tree";
}

}  // namespace scale

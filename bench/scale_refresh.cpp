// S6: refreshing a path of 1,000 unchanged on-disk directories (one time
// stamp each, no listing) against one stat() of each directory.
#include <sys/stat.h>

#include <memory>

#include "bxkpath.h"
#include "scale_disk.h"
#include "scale_scenarios.h"

namespace scale {

void refreshVsStat(Result& r) {
  const int dirs = settings().smoke ? 20 : 1000;
  const int files = settings().smoke ? 10 : 100;
  std::string root = settings().tree + "/k";
  if (!ensureFileTree(root, dirs, files)) {
    r.error = "cannot write the tree";
    return;
  }
  posixInstall();
  auto names = std::make_shared<std::vector<std::string>>(dirNames(root, dirs));
  kpPath path = makePath("s6", *names);
  // A first refresh settles anything read within the last two seconds.
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  long listingsBefore = posixListings();
  std::vector<Side> sides = {
      {"refresh",
       [path]() { return timed([&] { kpRefreshAllDirectories(path, kpRefreshIfChanged); }); }},
      {"stat",
       [names]() {
         long seen = 0;
         double seconds = timed([&] {
           for (const std::string& dir : *names) {
             struct stat st;
             if (stat(dir.c_str(), &st) == 0) seen += st.st_mtime != 0;
           }
         });
         asm volatile("" : : "r"(seen) : "memory");
         return seconds;
       }},
  };
  interleave(r, sides, {{"refresh", "stat"}});
  r.figures["dirs"] = dirs;
  r.figures["listings_during_refreshes"] = static_cast<double>(posixListings() - listingsBefore);
  if (kpGetNumPathDirs(path) != dirs + 1) r.error = "the path did not get every directory";
  if (posixListings() != listingsBefore) r.error = "a refresh of an unchanged path listed";
  sides.clear();
  kpRemovePath(path);
}

}  // namespace scale

// S7: `kpath which target` as a whole process over the on-disk tree (1,000
// directories of 100 files, the name only in the last one) against
// `find DIRS -name target.k -print -quit`, each started, run and waited for;
// with the peak resident set of each.
#include <memory>
#include <string>

#include "scale_disk.h"
#include "scale_scenarios.h"

namespace scale {

namespace {
const char* const kFind = "/usr/bin/find";
}

void whichVsFind(Result& r) {
  const int dirs = settings().smoke ? 20 : 1000;
  const int files = settings().smoke ? 10 : 100;
  std::string root = settings().tree + "/k";
  if (settings().kpath.empty()) {
    r.error = "no kpath binary given (--kpath)";
    return;
  }
  if (!ensureFileTree(root, dirs, files) || !makeDirs(cwdDir())) {
    r.error = "cannot write the tree";
    return;
  }
  std::vector<std::string> names = dirNames(root, dirs);
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ":") + n;
  std::vector<std::string> which = {settings().kpath, "which", "target", "--path", list,
                                    "--cwd",          cwdDir()};
  std::vector<std::string> find = {kFind};
  find.insert(find.end(), names.begin(), names.end());
  for (const char* a : {"-name", "target.k", "-print", "-quit"}) find.push_back(a);

  auto whichRss = std::make_shared<std::vector<double>>();
  auto findRss = std::make_shared<std::vector<double>>();
  auto outputs = std::make_shared<std::vector<std::string>>(2);
  auto failed = std::make_shared<std::string>();
  std::vector<Side> sides = {
      {"which",
       [=]() {
         Child c = runChild(which);
         whichRss->push_back(static_cast<double>(c.maxRssKiB));
         (*outputs)[0] = c.out;
         if (c.status != 0) *failed = "kpath which exited " + std::to_string(c.status);
         return c.seconds;
       }},
      {"find",
       [=]() {
         Child c = runChild(find);
         findRss->push_back(static_cast<double>(c.maxRssKiB));
         (*outputs)[1] = c.out;
         if (c.status != 0) *failed = "find exited " + std::to_string(c.status);
         return c.seconds;
       }},
  };
  sides[0].once();
  sides[1].once();  // warm the directory caches for both
  interleave(r, sides, {{"which", "find"}});
  r.figures["which_peak_rss_kib"] = median(*whichRss);
  r.figures["find_peak_rss_kib"] = median(*findRss);
  r.figures["dirs"] = dirs;
  std::string want = names.back() + "/target.k\n";
  if (!failed->empty()) {
    r.error = *failed;
  } else if ((*outputs)[0] != want || (*outputs)[1] != want) {
    r.error = "kpath which printed \"" + (*outputs)[0] + "\", find \"" + (*outputs)[1] +
              "\", not " + want;
  }
}

}  // namespace scale

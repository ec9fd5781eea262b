#include "toolbox.h"

#include <dirent.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

namespace kpath {

namespace {

bool isSpecialDirName(const char* name) {
  return name[0] == '.' || name[0] == '@' || name[0] == '+' || strcasecmp(name, "private") == 0;
}

void findToolboxDirs(const std::string& dir, std::vector<std::string>& out) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  std::vector<std::string> subs;
  while (struct dirent* e = readdir(d)) {
    if (isSpecialDirName(e->d_name)) continue;
    std::string full = dir + "/" + e->d_name;
    struct stat st;
    if (stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) subs.push_back(full);
  }
  closedir(d);
  std::sort(subs.begin(), subs.end());
  for (const std::string& s : subs) {
    out.push_back(s);
    findToolboxDirs(s, out);
  }
}

}  // namespace

std::vector<std::string> toolboxDirs(const std::string& toolbox) {
  std::vector<std::string> out;
  findToolboxDirs(toolbox, out);
  return out;
}

std::vector<std::string> cacheDirs(Context& ctx) {
  return ctx.dirs.empty() ? toolboxDirs(ctx.toolbox) : ctx.dirs;
}

}  // namespace kpath

/*
 * Lists the directories below a toolbox by a depth-first walk, each parent before its children and
 * siblings in sorted order. A Walk carries the root's real name, the real names already met and
 * the result through the recursion, so links can neither lead outside nor loop. cacheDirs uses
 * this listing only when ctx.dirs is empty.
 */
#include "toolbox.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "messages.h"
#include "names.h"
#include "quote.h"

namespace kpath {

namespace {

bool isSpecialDirName(const char* name) {
  return name[0] == '.' || name[0] == '@' || name[0] == '+' || strcasecmp(name, "private") == 0;
}

struct Walk {
  std::string realRoot;           // the toolbox's real name, with a final '/'
  std::set<std::string> visited;  // real names of the directories read
  std::vector<std::string> out;
};

void findToolboxDirs(const std::string& dir, Walk& walk) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) {
    message("warning", shown(dir) + ": cannot be read: " + strerror(errno));
    return;
  }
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
    char resolved[PATH_MAX];
    if (realpath(s.c_str(), resolved) == nullptr) continue;
    std::string real = resolved;
    // Both sides end in '/', so with the root "/opt/tool/" the sibling "/opt/tools" does not pass
    // as being inside.
    if (!startsWith(real + "/", walk.realRoot)) {
      message("warning", "skipped " + shown(s) + ": a link to " + shown(real) + ", outside " +
                             shown(walk.realRoot.substr(0, walk.realRoot.size() - 1)));
      continue;
    }
    // The real name serves only for comparison; the result keeps the name as reached from toolbox.
    if (!walk.visited.insert(real).second) {
      message("warning", "skipped " + shown(s) + ": a link to a directory already read");
      continue;
    }
    walk.out.push_back(s);
    findToolboxDirs(s, walk);
  }
}

}  // namespace

std::vector<std::string> toolboxDirs(const std::string& toolbox) {
  Walk walk;
  char resolved[PATH_MAX];
  if (realpath(toolbox.c_str(), resolved) == nullptr) return walk.out;
  walk.realRoot = std::string(resolved) + "/";
  // The root counts as read, so a link back to it is skipped.
  walk.visited.insert(resolved);
  findToolboxDirs(toolbox, walk);
  return walk.out;
}

std::vector<std::string> cacheDirs(Context& ctx) {
  return ctx.dirs.empty() ? toolboxDirs(ctx.toolbox) : ctx.dirs;
}

}  // namespace kpath

/*
 * Flattens what a path holds into lines of text, so that a live path and a newly built one can be
 * compared with a plain vector comparison. pathSnapshot walks the path directories and lets
 * collect descend into each; freshSnapshot does the same on a path of its own, then puts back
 * headers for directories that could not be added. differenceFromFresh refreshes the live path
 * before either snapshot is taken. runInside starts the test binary again with an environment
 * variable set, which runningInside looks for.
 */
#include "posix_live_support.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

namespace bxtools {

namespace {

// The buffer starts out empty, so a kpDirNone directory yields "" and not uninitialised bytes.
std::string nameOf(const kpDir& dir) {
  char buffer[KP_FULL_NAME_BUFFER_SIZE];
  buffer[0] = '\0';
  if (kpGetDirType(dir) != kpDirNone) kpGetDirName(dir, buffer);
  return buffer;
}

std::string lastOf(const std::string& name) {
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Passing dir itself as the previous result asks for the first entry; the walk ends at kpDirNone.
std::vector<kpDir> stepThrough(kpDir dir, kpDir (*step)(kpDir, kpDir)) {
  std::vector<kpDir> dirs;
  kpDir next = step(dir, dir);
  while (kpGetDirType(next) != kpDirNone) {
    dirs.push_back(next);
    next = step(dir, next);
  }
  return dirs;
}

void collect(kpDir dir, const std::string& prefix, std::vector<std::string>& out) {
  std::vector<std::string> here;
  kpSearch* search = kpCreateDirSearch(dir, nullptr, nullptr, kpNoReadCheck);
  char buffer[KP_FULL_NAME_BUFFER_SIZE];
  kpDir where;
  if (search != nullptr) {
    while (kpFindNextFile(search, &where, buffer) != 0) here.push_back(prefix + lastOf(buffer));
    kpDestroySearch(&search);
  }
  search = kpCreateDirSearch(dir, nullptr, nullptr, kpNoReadCheck);
  if (search != nullptr) {
    while (kpFindNextSubdirectory(search, &where, buffer) != 0) {
      here.push_back(prefix + lastOf(buffer) + "/");
    }
    kpDestroySearch(&search);
  }
  std::vector<kpDir> nested = stepThrough(dir, kpGetPackageDirs);
  for (const kpDir& c : stepThrough(dir, kpGetMethodDirs)) nested.push_back(c);
  kpDir p = kpGetPrivateDir(dir);
  if (kpGetDirType(p) != kpDirNone) nested.push_back(p);
  for (const kpDir& d : nested) {
    // Nested directories end in "//" and plain subdirectories in "/", so one name taken for the
    // wrong kind shows up as a difference. A file m.k in @C gives "@C//" and "@C//m.k".
    std::string sub = prefix + lastOf(nameOf(d)) + "//";
    here.push_back(sub);
    collect(d, sub, here);
  }
  // Sorting each level hides the order in which searches return names; the order of the path
  // directories stays significant.
  std::sort(here.begin(), here.end());
  out.insert(out.end(), here.begin(), here.end());
}

int freshCount = 0;

}  // namespace

std::vector<std::string> pathSnapshot(kpPath path) {
  std::vector<std::string> out;
  kpDir dir = kpGetNextPathDir(kpGetNullDir(path));
  while (kpGetDirType(dir) != kpDirNone) {
    out.push_back("== " + nameOf(dir));
    collect(dir, "", out);
    dir = kpGetNextPathDir(dir);
  }
  return out;
}

kpPath makePath(const std::string& name, const std::vector<std::string>& dirs) {
  kpPath path = kpCreatePathWithPreFrozen(0, name.c_str(), nullptr, kpCasePathSetting, false);
  for (const std::string& d : dirs) kpAddDir(path, d.c_str(), kpAddAtEnd);
  return path;
}

std::vector<std::string> freshSnapshot(const std::vector<std::string>& dirs) {
  kpPath fresh = makePath("fresh" + std::to_string(++freshCount), dirs);
  std::vector<std::string> built = pathSnapshot(fresh);
  kpRemovePath(fresh);
  // A path directory missing from disk or unreadable cannot be added to a
  // new path; a path that had it keeps it, empty. Both say the same.
  std::vector<std::string> snapshot;
  size_t at = 0;
  auto copyGroup = [&]() {
    snapshot.push_back(built[at++]);
    while (at < built.size() && built[at].compare(0, 3, "== ") != 0)
      snapshot.push_back(built[at++]);
  };
  if (at < built.size()) copyGroup();  // the current directory
  for (const std::string& d : dirs) {
    // With dirs a and b and b gone from disk, built holds the current directory and a; the loop
    // copies a's group and adds a bare "== b" header.
    if (at < built.size() && built[at] == "== " + d) {
      copyGroup();
    } else {
      snapshot.push_back("== " + d);
    }
  }
  while (at < built.size()) copyGroup();
  return snapshot;
}

std::string differenceFromFresh(kpPath live, const std::vector<std::string>& dirs) {
  kpRefreshAllDirectories(live, kpRefreshIfChanged);
  std::vector<std::string> now = pathSnapshot(live);
  std::vector<std::string> fresh = freshSnapshot(dirs);
  if (now == fresh) return std::string();
  std::ostringstream text;
  text << "live path:\n";
  for (const std::string& s : now) text << "  " << s << "\n";
  text << "fresh path:\n";
  for (const std::string& s : fresh) text << "  " << s << "\n";
  return text.str();
}

bool runningInside() { return getenv("BXKPATH_LIVE_INNER") != nullptr; }

int runInside(const std::string& prefix, const std::string& filter) {
  char self[PATH_MAX];
  // readlink writes no terminator, so one byte is kept free for it.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return -1;
  self[n] = '\0';
  std::string command =
      prefix + " env BXKPATH_LIVE_INNER=1 '" + self + "' --gtest_filter='" + filter + "' >&2";
  int status = system(command.c_str());
  // A run ended by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool commandWorks(const std::string& command) {
  std::string quiet = command + " >/dev/null 2>&1";
  return system(quiet.c_str()) == 0;
}

}  // namespace bxtools

/*
 * Wraps the library's search handles and step-by-step directory functions in calls that return
 * whole vectors, freeing each search before returning. A directory of type kpDirNone stands for
 * "no directory": it ends the stepping loops and marks a failed lookup. visibleHits collects hits
 * in search order, and onePerFile merges those that are one file on disk. snapshot combines the
 * listing functions recursively into one sorted list.
 */
#include "walk.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>

namespace kpath {

std::string dirName(const kpDir& dir) {
  if (kpGetDirType(dir) == kpDirNone) return std::string();
  char buffer[KP_FULL_NAME_BUFFER_SIZE];
  kpGetDirName(dir, buffer);
  return buffer;
}

std::string lastComponent(const std::string& name) {
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

const char* kindLabel(kpDirType type) {
  switch (type) {
    case kpDirCurrent:
      return "cwd";
    case kpDirPath:
      return "path";
    case kpDirPackage:
      return "package";
    case kpDirClass:
      return "class";
    case kpDirPrivate:
      return "private";
    default:
      return "none";
  }
}

// The first hit for a file keeps its place, and the kinds of later ones go into its also list: one
// file met as cwd and then as path leaves a single hit labelled "cwd+path".
std::vector<Hit> onePerFile(const std::vector<Hit>& hits) {
  std::vector<Hit> out;
  std::vector<std::pair<dev_t, ino_t>> ids;
  for (const Hit& h : hits) {
    struct stat st;
    bool known = stat(h.file.c_str(), &st) == 0;
    size_t same = out.size();
    // same equals out.size() while there is no match, so the loop ends at the first one.
    for (size_t i = 0; i < out.size() && same == out.size(); ++i) {
      // Device and inode catch one file under two names; an equal name is enough even when stat
      // fails.
      if (out[i].file == h.file ||
          (known && ids[i].first == st.st_dev && ids[i].second == st.st_ino)) {
        same = i;
      }
    }
    if (same < out.size()) {
      std::vector<kpDirType>& also = out[same].also;
      if (out[same].kind != h.kind && std::find(also.begin(), also.end(), h.kind) == also.end()) {
        also.push_back(h.kind);
      }
      continue;
    }
    out.push_back(h);
    ids.emplace_back(known ? st.st_dev : 0, known ? st.st_ino : 0);
    // A file that stat cannot reach gets device -1 and its position as an id, so two such files
    // are not merged unless their names agree.
    if (!known) ids.back() = {static_cast<dev_t>(-1), static_cast<ino_t>(out.size())};
  }
  return out;
}

std::string kindsLabel(const Hit& hit) {
  std::string label = kindLabel(hit.kind);
  for (kpDirType k : hit.also) label += std::string("+") + kindLabel(k);
  return label;
}

int kindsWidth(const std::vector<Hit>& hits) {
  // "cwd+path" has 8 characters and leaves the width at 9; "cwd+package" has 11 and widens it.
  size_t width = 9;
  for (const Hit& h : hits) width = std::max(width, kindsLabel(h).size());
  return static_cast<int>(width);
}

kpDir findDir(kpPath path, const std::string& absolute) {
  kpDir dir = kpFindDirFullName(path, absolute.c_str());
  if (kpGetDirType(dir) != kpDirNone) return dir;
  // The path may hold the directory under its real name, so a name through a link gets a second
  // lookup. If that fails too, the result has type kpDirNone.
  char resolved[PATH_MAX];
  if (realpath(absolute.c_str(), resolved) != nullptr) {
    dir = kpFindDirFullName(path, resolved);
  }
  return dir;
}

std::string cwdName(kpPath path) {
  char buffer[KP_FULL_NAME_BUFFER_SIZE];
  const char* name = kpGetCWDName(path, buffer, sizeof buffer);
  return name != nullptr ? std::string(name) : std::string();
}

// False means the search could not be created; a name without hits still gives true. Hits are
// appended to what the vector already holds, and without all only the first is taken.
bool visibleHits(kpPath path, const std::string& scope, const std::string& name,
                 const char** extensions, bool all, std::vector<Hit>& hits) {
  kpSearch* search = kpCreateDirnameVisibleSearch(path, scope.empty() ? nullptr : scope.c_str(),
                                                  name.c_str(), extensions, kpCheckReadable);
  if (search == nullptr) return false;
  char buffer[KP_FULL_NAME_BUFFER_SIZE];
  kpDir dir;
  while (kpFindNextFile(search, &dir, buffer) != 0) {
    hits.push_back(Hit{buffer, kpGetDirType(dir), {}});
    if (!all) break;
  }
  kpDestroySearch(&search);
  return true;
}

std::vector<kpDir> pathDirs(kpPath path) {
  std::vector<kpDir> dirs;
  // Stepping from the null directory gives the first one on the path.
  kpDir dir = kpGetNextPathDir(kpGetNullDir(path));
  while (kpGetDirType(dir) != kpDirNone) {
    dirs.push_back(dir);
    dir = kpGetNextPathDir(dir);
  }
  return dirs;
}

namespace {

std::vector<std::string> filesFrom(kpSearch* search) {
  std::vector<std::string> names;
  if (search == nullptr) return names;
  char buffer[KP_FULL_NAME_BUFFER_SIZE];
  kpDir where;
  while (kpFindNextFile(search, &where, buffer) != 0) names.push_back(buffer);
  kpDestroySearch(&search);
  return names;
}

}  // namespace

std::vector<std::string> filesOf(kpDir dir, const char** extensions) {
  if (kpGetDirType(dir) == kpDirNone) return {};
  return filesFrom(kpCreateDirSearch(dir, nullptr, extensions, kpNoReadCheck));
}

std::vector<std::string> subdirsOf(kpDir dir) {
  std::vector<std::string> names;
  if (kpGetDirType(dir) == kpDirNone) return names;
  kpSearch* search = kpCreateDirSearch(dir, nullptr, nullptr, kpNoReadCheck);
  if (search == nullptr) return names;
  char buffer[KP_FULL_NAME_BUFFER_SIZE];
  kpDir where;
  while (kpFindNextSubdirectory(search, &where, buffer) != 0) names.push_back(buffer);
  kpDestroySearch(&search);
  return names;
}

namespace {

// Steps through dir's class or package directories with kpGetMethodDirs or
// kpGetPackageDirs.
std::vector<kpDir> stepThrough(kpDir dir, kpDir (*step)(kpDir, kpDir)) {
  std::vector<kpDir> dirs;
  // Passing dir as its own predecessor starts the sequence; afterwards the previous result is
  // passed.
  kpDir next = step(dir, dir);
  while (kpGetDirType(next) != kpDirNone) {
    dirs.push_back(next);
    next = step(dir, next);
  }
  return dirs;
}

}  // namespace

std::vector<kpDir> classDirsOf(kpDir dir) { return stepThrough(dir, kpGetMethodDirs); }

std::vector<kpDir> packageDirsOf(kpDir dir) { return stepThrough(dir, kpGetPackageDirs); }

kpDir privateDirOf(kpDir dir) {
  if (kpGetDirType(dir) == kpDirNone) return kpDir();
  kpDir p = kpGetPrivateDir(dir);
  return kpGetDirType(p) == kpDirNone ? kpDir() : p;
}

std::vector<std::string> privateFilesOf(kpDir dir, const char** extensions) {
  if (kpGetDirType(privateDirOf(dir)) == kpDirNone) return {};
  return filesFrom(kpCreatePrivateSearch(dir, nullptr, extensions, kpNoReadCheck));
}

namespace {

// Files are listed bare and directories with a final '/', so a package +p holding f.m gives "+p/"
// and "+p/f.m", and an empty one still shows.
void collect(kpDir dir, const std::string& prefix, std::vector<std::string>& out) {
  for (const std::string& f : filesOf(dir, nullptr)) out.push_back(prefix + lastComponent(f));
  for (const std::string& s : subdirsOf(dir)) out.push_back(prefix + lastComponent(s) + "/");
  std::vector<kpDir> nested = packageDirsOf(dir);
  for (const kpDir& c : classDirsOf(dir)) nested.push_back(c);
  kpDir p = privateDirOf(dir);
  if (kpGetDirType(p) != kpDirNone) nested.push_back(p);
  for (const kpDir& d : nested) {
    std::string sub = prefix + lastComponent(dirName(d)) + "/";
    out.push_back(sub);
    collect(d, sub, out);
  }
}

}  // namespace

std::vector<std::string> snapshot(kpDir dir) {
  std::vector<std::string> out;
  if (kpGetDirType(dir) == kpDirNone) return out;
  collect(dir, "", out);
  // Sorting makes two snapshots comparable whatever order the library lists entries in.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace kpath

// kpath cache write: a toolbox cache of the directories under ROOT/toolbox.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "bxkpath/posix_host.h"
#include "commands.h"
#include "json.h"
#include "messages.h"
#include "names.h"
#include "path_build.h"
#include "quote.h"
#include "toolbox.h"
#include "walk.h"

namespace kpath {

namespace {

// The mode of a cache file (before the umask).
constexpr mode_t kCacheFileMode = 0644;

struct CacheWriteReport {
  std::string target;
  bool written = false;
  std::string error;          // why it was not written
  int directories = 0;        // path directories under the toolbox
  int cachedDirectories = 0;  // those with their class, package and private directories
  int classes = 0;
};

bool isDirectory(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Listing attributes that tell the library a file is (or is not) a class
// definition, so that the cache records it without a lookup per file.
constexpr unsigned short kListedClass = 0x0001;
constexpr unsigned short kListedNotClass = 0x0002;

// The listings of the cache writer: those of the POSIX host, with the class
// test's answer for each program file under the toolbox, so that the
// library records it as it reads instead of being asked file by file
// (kpIsFileClassdef) afterwards.
struct ClassMarking {
  std::string under;  // ROOT/toolbox/
  std::vector<std::string> extensions;
  std::map<std::string, int> classesIn;  // per directory, at its last listing
} marking;

bool isProgramFile(const char* name) {
  const char* dot = strrchr(name, '.');
  if (dot == nullptr) return false;
  for (const std::string& e : marking.extensions) {
    if (e == dot + 1) return true;
  }
  return false;
}

char* listingWithClassMarks(kpPath path, const char* dirName, unsigned short** attributes) {
  char* names = kpPosixReadDirectory(path, dirName, attributes);
  if (names == nullptr || *attributes == nullptr || !startsWith(dirName, marking.under)) {
    return names;
  }
  int classes = 0;
  size_t index = 0;
  for (char* name = names; *name != '\0'; name += strlen(name) + 1, ++index) {
    unsigned short& word = (*attributes)[index];
    if ((word & KP_POSIX_ATTR_FILE) == 0 || !isProgramFile(name)) continue;
    bool isClass = kpPosixIsClassFile((std::string(dirName) + "/" + name).c_str());
    word |= isClass ? kListedClass : kListedNotClass;
    if (isClass) ++classes;
  }
  marking.classesIn[dirName] = classes;
  return names;
}

// How many class definitions the listings found in a directory tree.
int classDefinitionsIn(const kpDir& dir) {
  auto found = marking.classesIn.find(dirName(dir));
  int classes = found != marking.classesIn.end() ? found->second : 0;
  for (const kpDir& c : classDirsOf(dir)) classes += classDefinitionsIn(c);
  for (const kpDir& p : packageDirsOf(dir)) classes += classDefinitionsIn(p);
  return classes;
}

// The directory and the class, package and private directories below it:
// the directories the cache holds for it (plain subdirectories are not
// cached).
int withNestedDirs(const kpDir& dir) {
  int count = 1;
  for (const kpDir& c : classDirsOf(dir)) count += withNestedDirs(c);
  for (const kpDir& p : packageDirsOf(dir)) count += withNestedDirs(p);
  kpDir p = privateDirOf(dir);
  if (kpGetDirType(p) != kpDirNone) count += withNestedDirs(p);
  return count;
}

// Why the target cannot take a cache file, or empty. The cache is never
// written through a link (it would overwrite the link's target) nor into a
// FIFO (which blocks), a directory or a device.
std::string targetRefusal(const std::string& target) {
  struct stat st;
  if (lstat(target.c_str(), &st) != 0) return std::string();  // a new file
  if (S_ISLNK(st.st_mode)) return "is a symbolic link; not written through it";
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  return std::string();
}

// Why a write the library refused failed, as far as the file system tells.
std::string writeFailureCause(const std::string& target, int error) {
  if (error == EILSEQ) {
    return "a name in the toolbox holds a double quote, a backslash or the byte 0xFF, which a "
           "cache file cannot hold";
  }
  std::string dir = target.substr(0, target.rfind('/'));
  if (dir.empty()) dir = "/";
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return dir + ": " + strerror(errno);
  if (!S_ISDIR(st.st_mode)) return dir + ": not a directory";
  if (access(dir.c_str(), W_OK) != 0) return dir + ": " + strerror(errno);
  if (error != 0) return strerror(error);
  return "the file could not be written completely";
}

// A name for the new cache beside the target, free at the time of asking.
std::string temporaryName(const std::string& target) {
  for (int attempt = 0;; ++attempt) {
    std::string name = target + ".new-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    struct stat st;
    if (lstat(name.c_str(), &st) != 0 && errno == ENOENT) return name;
  }
}

// Loads a cache file just written into a path of its own: a cache that
// does not load (a name the file format cannot hold) must not replace a
// good one. Empty when it loads, else why not.
std::string loadProblem(Context& ctx, const std::string& file) {
  std::string asGiven = ctx.cacheFile;
  ctx.cacheFile = file;
  std::vector<std::string> lines;
  std::string refusal;
  BuildRequest request;
  request.name = "kpath cache verification";
  request.preFrozenPrefix = ctx.toolbox.c_str();
  request.loadCache = true;
  request.setCwd = false;
  static const std::vector<std::string> none;
  request.dirs = &none;
  request.cacheLines = &lines;
  request.cacheRefusal = &refusal;
  int code;
  kpPath check = buildPath(ctx, request, code);
  bool loaded = check != nullptr && refusal.empty() && kpInToolboxCacheMode();
  std::string problem;
  if (!loaded) problem = !refusal.empty() ? refusal : loadFailureCause(file, lines);
  ctx.cacheFile = asGiven;
  if (loaded) kpRevertFromToolboxCache(check);
  if (check != nullptr) kpRemovePath(check);
  return problem;
}

// Writes the cache to a new file beside the target, checks that it loads,
// and renames it over the target; on any failure the target is left as it
// was and why is returned.
std::string writeCache(Context& ctx, kpPath path, const std::string& target) {
  std::string fresh = temporaryName(target);
  errno = 0;
  if (!kpWritePathToCacheFile(path, fresh.c_str())) {
    std::string why = writeFailureCause(target, errno);
    unlink(fresh.c_str());
    return why;
  }
  std::string problem = loadProblem(ctx, fresh);
  if (!problem.empty()) {
    unlink(fresh.c_str());
    return "the cache written does not load: " + problem;
  }
  // Readable by all, writable by its owner, whatever the umask allowed.
  mode_t mask = umask(0);
  umask(mask);
  chmod(fresh.c_str(), kCacheFileMode & ~mask);
  if (rename(fresh.c_str(), target.c_str()) != 0) {
    std::string why = strerror(errno);
    unlink(fresh.c_str());
    return why;
  }
  return std::string();
}

Json cacheWriteJson(const Context& ctx, const CacheWriteReport& report) {
  Json json = Json::object();
  json.setName("cache", report.target);
  json.set("root", Json::string(ctx.root));
  json.set("written", Json::boolean(report.written));
  json.set("error", Json::stringOrNull(report.error));
  json.set("directories", Json::number(report.directories));
  json.set("cached_directories", Json::number(report.cachedDirectories));
  json.set("classes", Json::number(report.classes));
  return json;
}

void printCacheWrite(const Context& ctx, const CacheWriteReport& report) {
  if (!report.written) return;
  printf(
      "wrote %s: %d path director%s under %s (%d cached director%s in all), %d class "
      "definition%s\n",
      shown(report.target).c_str(), report.directories, report.directories == 1 ? "y" : "ies",
      shown(ctx.toolbox).c_str(), report.cachedDirectories,
      report.cachedDirectories == 1 ? "y" : "ies", report.classes, report.classes == 1 ? "" : "s");
}

}  // namespace

int runCacheWrite(Context& ctx) {
  if (!isDirectory(ctx.toolbox)) {
    message("error", "cache write: " + shown(ctx.toolbox) + ": not a directory");
    return kExitFailure;
  }
  std::string target = absoluteName(ctx.options.operands[0], ctx.options.startDir);
  std::string refusal = targetRefusal(target);
  if (!refusal.empty()) {
    message("error", "cache write: " + shown(target) + ": " + refusal);
    return kExitFailure;
  }
  std::vector<std::string> dirs = cacheDirs(ctx);
  marking.under = ctx.toolbox + "/";
  for (const char** e = ctx.extensionList(); *e != nullptr; ++e) marking.extensions.push_back(*e);
  BuildRequest request;
  request.preFrozenPrefix = ctx.toolbox.c_str();
  request.dirs = &dirs;
  request.readDirectory = listingWithClassMarks;
  int code;
  kpPath path = buildPath(ctx, request, code);
  if (path == nullptr) return code;
  CacheWriteReport report;
  report.target = target;
  std::string under = ctx.toolbox + "/";
  for (const kpDir& dir : pathDirs(path)) {
    if (kpGetDirType(dir) != kpDirPath || !startsWith(dirName(dir), under)) continue;
    kpFreeze(dir);
    report.classes += classDefinitionsIn(dir);
    report.cachedDirectories += withNestedDirs(dir);
    ++report.directories;
  }
  if (report.directories == 0) {
    message("warning", "no directory under " + shown(ctx.toolbox) + " is on the path");
  }
  // A directory that could not be read would be cached as empty and then
  // answer "not found" from the cache: keep the old cache instead.
  if (readFailureCount() > 0) {
    report.error = "a directory could not be read (see the warnings above)";
  } else {
    report.error = writeCache(ctx, path, report.target);
  }
  report.written = report.error.empty();
  if (ctx.options.json) {
    cacheWriteJson(ctx, report).print(stdout);
  } else {
    printCacheWrite(ctx, report);
  }
  if (!report.written) {
    message("error", "cache write: cannot write " + shown(report.target) + ": " + report.error);
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace kpath

// kpath cache write: a toolbox cache of the directories under ROOT/toolbox.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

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
  std::string error;  // why it was not written
  int directories = 0;
  int classes = 0;
};

bool isDirectory(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Asks the class test about every program file of a directory tree, so the
// cache records which are class definitions. Returns how many are.
int noteClassDefinitions(kpPath path, const kpDir& dir, const char** extensions) {
  int classes = 0;
  for (const std::string& f : filesOf(dir, extensions)) {
    if (kpIsFileClassdef(path, f.c_str())) ++classes;
  }
  for (const kpDir& c : classDirsOf(dir)) classes += noteClassDefinitions(path, c, extensions);
  for (const kpDir& p : packageDirsOf(dir)) classes += noteClassDefinitions(path, p, extensions);
  return classes;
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
  std::string dir = target.substr(0, target.rfind('/'));
  if (dir.empty()) dir = "/";
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return dir + ": " + strerror(errno);
  if (!S_ISDIR(st.st_mode)) return dir + ": not a directory";
  if (access(dir.c_str(), W_OK) != 0) return dir + ": " + strerror(errno);
  if (error != 0) return strerror(error);
  return "the file could not be written completely";
}

Json cacheWriteJson(const Context& ctx, const CacheWriteReport& report) {
  Json json = Json::object();
  json.setName("cache", report.target);
  json.set("root", Json::string(ctx.root));
  json.set("written", Json::boolean(report.written));
  json.set("error", Json::stringOrNull(report.error));
  json.set("directories", Json::number(report.directories));
  json.set("classes", Json::number(report.classes));
  return json;
}

void printCacheWrite(const Context& ctx, const CacheWriteReport& report) {
  if (!report.written) return;
  printf("wrote %s: %d director%s under %s, %d class definition%s\n", shown(report.target).c_str(),
         report.directories, report.directories == 1 ? "y" : "ies", shown(ctx.toolbox).c_str(),
         report.classes, report.classes == 1 ? "" : "s");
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
  BuildRequest request;
  request.preFrozenPrefix = ctx.toolbox.c_str();
  request.dirs = &dirs;
  int code;
  kpPath path = buildPath(ctx, request, code);
  if (path == nullptr) return code;
  CacheWriteReport report;
  report.target = target;
  std::string under = ctx.toolbox + "/";
  for (const kpDir& dir : pathDirs(path)) {
    if (kpGetDirType(dir) != kpDirPath || !startsWith(dirName(dir), under)) continue;
    kpFreeze(dir);
    report.classes += noteClassDefinitions(path, dir, ctx.extensionList());
    ++report.directories;
  }
  if (report.directories == 0) {
    message("warning", "no directory under " + shown(ctx.toolbox) + " is on the path");
  }
  errno = 0;
  report.written = kpWritePathToCacheFile(path, report.target.c_str());
  if (report.written) {
    // Readable by all, writable by its owner, whatever the umask allowed.
    mode_t mask = umask(0);
    umask(mask);
    chmod(report.target.c_str(), kCacheFileMode & ~mask);
  } else {
    report.error = writeFailureCause(report.target, errno);
  }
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

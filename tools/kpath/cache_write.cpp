// kpath cache write: a toolbox cache of the directories under ROOT/toolbox.
#include <stdio.h>
#include <sys/stat.h>

#include "commands.h"
#include "json.h"
#include "messages.h"
#include "names.h"
#include "path_build.h"
#include "toolbox.h"
#include "walk.h"

namespace kpath {

namespace {

struct CacheWriteReport {
  std::string target;
  bool written = false;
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

Json cacheWriteJson(const Context& ctx, const CacheWriteReport& report) {
  Json json = Json::object();
  json.set("cache", Json::string(report.target));
  json.set("root", Json::string(ctx.root));
  json.set("written", Json::boolean(report.written));
  json.set("directories", Json::number(report.directories));
  json.set("classes", Json::number(report.classes));
  return json;
}

void printCacheWrite(const Context& ctx, const CacheWriteReport& report) {
  if (!report.written) return;
  printf("wrote %s: %d director%s under %s, %d class definition%s\n", report.target.c_str(),
         report.directories, report.directories == 1 ? "y" : "ies", ctx.toolbox.c_str(),
         report.classes, report.classes == 1 ? "" : "s");
}

}  // namespace

int runCacheWrite(Context& ctx) {
  if (!isDirectory(ctx.toolbox)) {
    message(nullptr, "cache write: " + ctx.toolbox + ": not a directory");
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
  report.target = absoluteName(ctx.options.operands[0], ctx.options.startDir);
  std::string under = ctx.toolbox + "/";
  for (const kpDir& dir : pathDirs(path)) {
    if (kpGetDirType(dir) != kpDirPath || !startsWith(dirName(dir), under)) continue;
    kpFreeze(dir);
    report.classes += noteClassDefinitions(path, dir, ctx.extensionList());
    ++report.directories;
  }
  if (report.directories == 0) {
    message("warning", "no directory under " + ctx.toolbox + " is on the path");
  }
  report.written = kpWritePathToCacheFile(path, report.target.c_str());
  if (ctx.options.json) {
    cacheWriteJson(ctx, report).print(stdout);
  } else {
    printCacheWrite(ctx, report);
  }
  if (!report.written) {
    message(nullptr, "cache write: cannot write " + report.target);
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace kpath

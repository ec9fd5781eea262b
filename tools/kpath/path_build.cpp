#include "path_build.h"

#include <time.h>
#include <unistd.h>

#include "messages.h"
#include "stderr_capture.h"

namespace kpath {

namespace {

// ---- Progress while a path is built.

struct Progress {
  bool enabled = false;
  bool shown = false;
  long count = 0;
  double start = 0;
  double lastShown = 0;
} progress;

double now() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void progressListener(kpEventType event, kpDir) {
  if (event != kpEventDirAdded) return;
  ++progress.count;
  if (!progress.enabled) return;
  double t = now();
  if (t - progress.start < 0.5 || t - progress.lastShown < 0.1) return;
  progress.lastShown = t;
  progress.shown = true;
  fprintf(messageStream(), "\rkpath: reading directories... %ld", progress.count);
  fflush(messageStream());
}

void progressBegin() {
  progress = Progress();
  progress.enabled = isatty(fileno(messageStream())) != 0;
  progress.start = now();
}

void progressEnd() {
  if (progress.shown) {
    fputs("\r\033[K", messageStream());
    fflush(messageStream());
  }
  progress.enabled = false;
}

}  // namespace

void reportCacheLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.compare(0, 7, "kpath: ") == 0) {
      fprintf(messageStream(), "%s\n", line.c_str());
    } else {
      message("warning", line);
    }
  }
}

kpPath buildPath(Context& ctx, const BuildRequest& request, int& exitCode) {
  exitCode = kExitOk;
  kpPath path =
      kpCreatePathWithPreFrozen(0, request.name, request.preFrozenPrefix, kpCasePathSetting, false);
  if (path == nullptr) {
    exitCode = kExitFailure;
    return path;
  }
  progressBegin();
  kpRegisteredInterest interest = kpRegisterPathInterest(path, progressListener);
  if (request.loadCache && !ctx.cacheFile.empty()) {
    StderrCapture capture;
    kpUseToolboxCache(path, ctx.cacheFile.c_str(), ctx.root.c_str(), false);
    std::vector<std::string> lines = capture.finish();
    if (request.cacheLines != nullptr) {
      request.cacheLines->insert(request.cacheLines->end(), lines.begin(), lines.end());
    } else {
      reportCacheLines(lines);
    }
  }
  if (request.setCwd && !ctx.cwd.empty()) {
    const char* failure = kpSetCWDName(path, ctx.cwd.c_str());
    if (failure != nullptr) {
      progressEnd();
      kpCancelPathInterest(interest);
      message(nullptr, "--cwd " + ctx.options.cwd + ": " + failure);
      exitCode = kExitUsage;
      kpRemovePath(path);
      return kpPath();
    }
  }
  const std::vector<std::string>& dirs = request.dirs != nullptr ? *request.dirs : ctx.dirs;
  std::vector<const char*> names;
  for (const std::string& d : dirs) names.push_back(d.c_str());
  if (!names.empty()) {
    kpAddDirsArray(path, names.data(), static_cast<int>(names.size()), kpAddAtEnd);
  }
  progressEnd();
  kpCancelPathInterest(interest);
  return path;
}

kpPath openPath(Context& ctx, int& exitCode) {
  BuildRequest request;
  if (!ctx.cacheFile.empty()) {
    request.preFrozenPrefix = ctx.toolbox.c_str();
    request.loadCache = true;
  }
  return buildPath(ctx, request, exitCode);
}

}  // namespace kpath

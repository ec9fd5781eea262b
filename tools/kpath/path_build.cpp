/*
 * Turns a command's context into a filled library path and explains what went wrong with the
 * toolbox cache. openPath prepares a BuildRequest for buildPath, which creates the path, loads the
 * cache, sets the current directory and adds the directories, in that order. A cache problem does
 * not stop the build, and warnIfStale compares a cache in use with the disk once the directories
 * are there. The progress state is one file-level object shared by the listener and the calls
 * around the build, so two builds must not overlap.
 */
#include "path_build.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "cache_rebuild.h"
#include "cache_texts.h"
#include "messages.h"
#include "names.h"
#include "quote.h"
#include "stderr_capture.h"
#include "walk.h"
#include "which_dirs.h"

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

// Nothing is drawn in the first half second, then updates stay at least 0.1 s apart: directories
// added at 0.30, 0.52, 0.58 and 0.63 s are drawn at 0.52 and 0.63. All of them are counted, drawn
// or not.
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

// Erases the line only if one was drawn, so a run without progress output gets no escape codes. It
// has to come before any message, which would otherwise be appended to the progress text.
void progressEnd() {
  if (progress.shown) {
    fputs("\r\033[K", messageStream());
    fflush(messageStream());
  }
  progress.enabled = false;
}

// Why a cache file cannot be offered to the library at all, or empty. Only
// a regular file is loaded: a FIFO or a device would block or never end.
std::string cacheRefusal(const std::string& file) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file is accepted.
  if (stat(file.c_str(), &st) != 0) return strerror(errno);
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  return std::string();
}

}  // namespace

bool isLoadReportLine(const std::string& line) {
  if (startsWith(line, kCacheLoadingPrefix)) return true;
  for (const char* generic : kCacheLoadFailedPrefixes) {
    if (startsWith(line, generic)) return true;
  }
  return false;
}

// The cause of a failed load, from the library's outcome of the last load
// and, for a parse error, the parser's message among the lines it printed.
std::string loadFailureCause(const std::string& file, const std::vector<std::string>& lines) {
  kpToolboxCacheStats stats;
  kpGetToolboxCacheStats(&stats);
  switch (stats.lastLoad) {
    case kpToolboxCacheCannotOpen: {
      // Opened again just to get an errno that names the reason; O_NONBLOCK keeps this from
      // waiting if the name is a FIFO. If the open succeeds now, only the general wording is left.
      int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
      return fd < 0 ? strerror(errno) : "cannot be opened";
    }
    case kpToolboxCacheRootTooLong:
      return "the name of ROOT/toolbox/ is too long";
    case kpToolboxCacheParseError:
      for (const std::string& line : lines) {
        if (isLoadReportLine(line)) continue;
        // Trailing dots and spaces are dropped because loadCache continues the sentence with ";
        // answering from the disk".
        std::string cause = line;
        while (!cause.empty() && (cause.back() == '.' || cause.back() == ' ')) cause.pop_back();
        return cause;
      }
      if (stats.failedLine > 0) {
        return "not a valid toolbox cache (line " + std::to_string(stats.failedLine) + ")";
      }
      return "not a valid toolbox cache";
    default:
      return "not loaded";
  }
}

namespace {

// A caller that supplies cacheRefusal or cacheLines takes over the reporting of that outcome, so
// nothing is printed for it here, even when the load failed. Without cacheLines,
// kpInToolboxCacheMode decides whether the captured lines explain a failure or are warnings about
// a cache in use.
void loadCache(Context& ctx, kpPath path, const BuildRequest& request) {
  std::string refusal = cacheRefusal(ctx.cacheFile);
  if (!refusal.empty()) {
    if (request.cacheRefusal != nullptr) {
      *request.cacheRefusal = refusal;
    } else {
      message("warning", "cache " + shown(ctx.cacheFile) + " not used: " + refusal +
                             "; answering from the disk");
    }
    return;
  }
  StderrCapture capture;
  kpUseToolboxCache(path, ctx.cacheFile.c_str(), ctx.root.c_str(), false);
  std::vector<std::string> lines = capture.finish();
  if (request.cacheLines != nullptr) {
    request.cacheLines->insert(request.cacheLines->end(), lines.begin(), lines.end());
  } else if (!kpInToolboxCacheMode()) {
    message("warning", "cache " + shown(ctx.cacheFile) + " not used: " +
                           loadFailureCause(ctx.cacheFile, lines) + "; answering from the disk");
  } else {
    reportCacheLines(lines);
  }
}

// Nanoseconds decide only between equal seconds. Equal times are not newer, so a directory stamped
// at the same instant as the cache counts as unchanged.
bool newerThan(const struct stat& a, const struct stat& b) {
  if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
  return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// The cached directories (those under the toolbox, with their class,
// package and private directories) changed on disk after the cache file
// was written.
void findChangedSince(const kpDir& dir, const struct stat& cache,
                      std::vector<std::string>& changed) {
  std::string name = dirName(dir);
  struct stat st;
  // A directory that stat cannot reach, such as a removed one, counts as changed. A directory's
  // modification time moves when entries are added, removed or renamed, not when a file in it is
  // edited in place.
  if (stat(name.c_str(), &st) != 0 || newerThan(st, cache)) changed.push_back(name);
  std::vector<kpDir> nested = packageDirsOf(dir);
  for (const kpDir& c : classDirsOf(dir)) nested.push_back(c);
  kpDir p = privateDirOf(dir);
  if (kpGetDirType(p) != kpDirNone) nested.push_back(p);
  for (const kpDir& d : nested) findChangedSince(d, cache, changed);
}

void warnIfStale(Context& ctx, kpPath path) {
  struct stat cache;
  if (!kpInToolboxCacheMode() || stat(ctx.cacheFile.c_str(), &cache) != 0) return;
  std::vector<std::string> changed;
  // The slash keeps a sibling out: with the toolbox at /k/toolbox, /k/toolbox2/x does not match.
  std::string under = ctx.toolbox + "/";
  for (const kpDir& dir : pathDirs(path)) {
    if (kpGetDirType(dir) == kpDirPath && startsWith(dirName(dir), under)) {
      findChangedSince(dir, cache, changed);
    }
  }
  if (changed.empty()) return;
  // The warning names the first changed directory and counts the others: three changed ones give "
  // (and 2 more)".
  std::string more = changed.size() == 1 ? std::string()
                                         : " (and " + std::to_string(changed.size() - 1) + " more)";
  message("warning", "cache " + shown(ctx.cacheFile) + " is older than " + shown(changed[0]) +
                         more +
                         "; answers may be stale; rebuild it with: " + cacheRebuildCommand(ctx));
}

}  // namespace

void reportCacheLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    // Such a line already carries the program's name and is printed as it stands.
    if (line.compare(0, 7, "kpath: ") == 0) {
      fprintf(messageStream(), "%s\n", line.c_str());
    } else {
      message("warning", line);
    }
  }
}

// The order of the steps matters. The listing callback, the listener and the case mode are in
// place before directories are added, so they apply to all of them, and the cache is loaded before
// the additions that it is to serve. Both ways out after registration end the progress display and
// cancel the interest.
kpPath buildPath(Context& ctx, const BuildRequest& request, int& exitCode) {
  exitCode = kExitOk;
  kpPath path =
      kpCreatePathWithPreFrozen(0, request.name, request.preFrozenPrefix, kpCasePathSetting, false);
  if (path == nullptr) {
    exitCode = kExitFailure;
    return path;
  }
  if (request.readDirectory != nullptr) {
    kpSetIOFcnsNew(path, request.readDirectory, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  progressBegin();
  kpRegisteredInterest interest = kpRegisterPathInterest(path, progressListener);
  if (ctx.options.caseMode != Options::CaseMode::Default) {
    kpSetCaseSensitivity(path, ctx.options.caseMode == Options::CaseMode::Sensitive);
  }
  if (request.loadCache && !ctx.cacheFile.empty()) loadCache(ctx, path, request);
  if (request.setCwd && !ctx.cwd.empty()) {
    const char* failure = kpSetCWDName(path, ctx.cwd.c_str());
    // A bad --cwd is a usage error: the partly built path is removed here, so the caller gets a
    // null path and has nothing to release.
    if (failure != nullptr) {
      progressEnd();
      kpCancelPathInterest(interest);
      message("error", "--cwd " + shown(ctx.options.cwd) + ": " + failure);
      exitCode = kExitUsage;
      kpRemovePath(path);
      return kpPath();
    }
  }
  const std::vector<std::string>& dirs = request.dirs != nullptr ? *request.dirs : ctx.dirs;
  std::vector<const char*> names;
  // These pointers refer to the strings in dirs, which must stay unchanged until kpAddDirsArray
  // returns.
  for (const std::string& d : dirs) names.push_back(d.c_str());
  if (!names.empty()) {
    kpAddDirsArray(path, names.data(), static_cast<int>(names.size()), kpAddAtEnd);
  }
  progressEnd();
  kpCancelPathInterest(interest);
  return path;
}

// Ends in a slash, unlike the preFrozenPrefix openPath passes: toolbox /k/toolbox gives
// "/k/toolbox/".
std::string frozenPrefixOf(const Context& ctx) {
  return ctx.cacheFile.empty() ? std::string() : ctx.toolbox + "/";
}

kpPath openPath(Context& ctx, int& exitCode) {
  BuildRequest request;
  if (!ctx.cacheFile.empty()) {
    // The request borrows this pointer, so ctx.toolbox must not be modified while the path is
    // built.
    request.preFrozenPrefix = ctx.toolbox.c_str();
    request.loadCache = true;
  }
  if (ctx.dirs.empty()) {
    message("warning", "the path is empty; give it with --path DIR:DIR... or set KPATH");
  }
  // `which` files only the listings that can hold an answer.
  if (whichCanTrimListings(ctx)) request.readDirectory = whichListing(ctx);
  kpPath path = buildPath(ctx, request, exitCode);
  if (path != nullptr && !ctx.cacheFile.empty()) warnIfStale(ctx, path);
  return path;
}

}  // namespace kpath

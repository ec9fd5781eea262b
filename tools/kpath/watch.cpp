// kpath watch: keeps the path loaded, refreshes it at an interval and
// prints what changed.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "asked_dirs.h"
#include "bxkpath/posix_host.h"
#include "commands.h"
#include "json.h"
#include "messages.h"
#include "names.h"
#include "path_build.h"
#include "quote.h"
#include "returning_dirs.h"
#include "walk.h"

namespace kpath {

namespace {

// The exit status of a command stopped by Ctrl-C (128 + SIGINT), as shells
// report interrupted commands.
constexpr int kExitInterrupted = 128 + SIGINT;
// After the first change event, how long more events are let in before the
// refresh, so that a save (a temporary file written and renamed over the
// old one) is one report of its net change.
constexpr int kSettleMillis = 20;

volatile sig_atomic_t stopSignal = 0;
bool watchJson = false;
bool watchFiles = false;
bool outputFailed = false;
kpPath watchedPath;
// With --files: the library's time stamp of every program file last seen.
std::map<std::string, long> fileStamps;
// What each directory held when it was last seen: its files and plain
// subdirectories (class, package and private directories report their own
// additions and removals).
std::map<std::string, std::vector<std::string>> known;

// The host's warnings for a listing that failed or an entry it could not
// examine. A directory that stays unreadable fails again at every refresh:
// each failure is reported when it begins or changes, not at every refresh.
const char kCannotRead[] = "Cannot read directory ";
std::set<std::string> failuresBefore;  // during the last refresh (or the build)
std::set<std::string> failuresNow;     // during this one

bool isReadFailure(const std::string& text) {
  return startsWith(text, kCannotRead) || startsWith(text, "Cannot examine ");
}

void onWatchWarning(const char* text) {
  std::string t = text != nullptr ? text : "";
  if (isReadFailure(t)) {
    failuresNow.insert(t);
    if (failuresBefore.count(t) != 0) return;
  }
  message("warning", t);
}

// The directory a "Cannot read directory DIR: reason" names.
std::string unreadableDir(const std::string& failure) {
  if (!startsWith(failure, kCannotRead)) return std::string();
  size_t colon = failure.rfind(": ");
  if (colon == std::string::npos || colon < sizeof kCannotRead - 1) return std::string();
  return failure.substr(sizeof kCannotRead - 1, colon - (sizeof kCannotRead - 1));
}

// After a refresh: a directory whose listing failed before and now did not
// fail is said to be readable again (unless it failed otherwise).
void endRefreshFailures() {
  for (const std::string& before : failuresBefore) {
    std::string dir = unreadableDir(before);
    if (dir.empty() || failuresNow.count(before) != 0) continue;
    bool failsOtherwise = false;
    for (const std::string& now : failuresNow) {
      failsOtherwise = failsOtherwise || unreadableDir(now) == dir;
    }
    if (!failsOtherwise) message(nullptr, "directory " + shown(dir) + " can be read again");
  }
  failuresBefore.swap(failuresNow);
  failuresNow.clear();
}

std::string counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void onSignal(int signal) { stopSignal = signal; }

bool exists(const std::string& dir) {
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

long fileStamp(const std::string& file) {
  kpTimeStamp_tag ts = {-1, 0};
  if (!kpGetTimeStamp(watchedPath, file.c_str(), &ts)) return -1;
  return ts.stamp;
}

void noteFiles(const kpDir& dir) {
  for (const std::string& f : filesOf(dir, nullptr)) fileStamps[f] = fileStamp(f);
}

void forgetFilesOf(const std::string& dir) {
  std::string prefix = dir + "/";
  for (auto it = fileStamps.lower_bound(prefix);
       it != fileStamps.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
    it = fileStamps.erase(it);
  }
}

std::vector<std::string> shallowEntries(const kpDir& dir) {
  std::vector<std::string> entries;
  for (const std::string& f : filesOf(dir, nullptr)) entries.push_back(lastComponent(f));
  for (const std::string& s : subdirsOf(dir)) entries.push_back(lastComponent(s) + "/");
  std::sort(entries.begin(), entries.end());
  return entries;
}

void remember(const kpDir& dir, bool files) {
  known[dirName(dir)] = shallowEntries(dir);
  if (files) noteFiles(dir);
  std::vector<kpDir> nested = packageDirsOf(dir);
  for (const kpDir& c : classDirsOf(dir)) nested.push_back(c);
  kpDir p = privateDirOf(dir);
  if (kpGetDirType(p) != kpDirNone) nested.push_back(p);
  for (const kpDir& d : nested) remember(d, files);
}

// One change: an event ("changed", "added", "removed"), its directory and,
// for a change, the entries that came and went.
struct WatchEvent {
  const char* what;
  std::string dir;
  std::vector<std::string> added;
  std::vector<std::string> removed;
};

Json watchEventJson(const WatchEvent& e) {
  Json json = Json::object();
  json.set("event", Json::string(e.what));
  json.setName(std::string(e.what) == "edited" ? "file" : "dir", e.dir);
  if (std::string(e.what) == "changed") {
    json.setNames("added", e.added);
    json.setNames("removed", e.removed);
  }
  return json;
}

void printWatchEvent(const WatchEvent& e) {
  printf("%-8s %s", e.what, shown(e.dir).c_str());
  for (const std::string& x : e.added) printf("  +%s", shown(x).c_str());
  for (const std::string& x : e.removed) printf("  -%s", shown(x).c_str());
  printf("\n");
}

void report(const WatchEvent& e) {
  if (watchJson) {
    fputs(watchEventJson(e).dumpLine().c_str(), stdout);
  } else {
    printWatchEvent(e);
  }
  if (fflush(stdout) != 0 || ferror(stdout) != 0) outputFailed = true;
}

// A directory that is gone from disk is reported removed once, with what
// was known below it; the library keeps a path directory listed (as
// empty) until it is asked to drop it.
void reportGone(const std::string& name) {
  std::string prefix = name + "/";
  for (auto it = known.lower_bound(name); it != known.end();) {
    if (it->first != name && it->first.compare(0, prefix.size(), prefix) != 0) break;
    it = known.erase(it);
  }
  forgetFilesOf(name);
  report(WatchEvent{"removed", name, {}, {}});
}

// The outermost watched directory that is gone along with name: a path
// directory deleted with its class directories is one removal.
std::string outermostGone(const std::string& name) {
  std::string gone = name;
  for (size_t slash = name.rfind('/'); slash != std::string::npos && slash > 0;
       slash = name.rfind('/', slash - 1)) {
    std::string up = name.substr(0, slash);
    if (exists(up)) break;
    if (known.count(up) != 0) gone = up;
  }
  return gone;
}

void watchListener(kpEventType event, kpDir dir) {
  std::string name = dirName(dir);
  if (event == kpEventDirAdded) {
    // The current directory also on the path is two directories of the
    // library with one name: one directory, one report.
    bool seen = known.count(name) != 0;
    known[name] = shallowEntries(dir);
    if (!fileStamps.empty() || watchFiles) noteFiles(dir);
    if (seen) return;
    // The class, package and private directories of a path directory that
    // joins are read with it: its own line covers them.
    kpDirType type = kpGetDirType(dir);
    bool nested = type == kpDirClass || type == kpDirPackage || type == kpDirPrivate;
    if (nested && known.count(dirName(kpGetPathDir(dir))) == 0) return;
    report(WatchEvent{"added", name, {}, {}});
  } else if (event == kpEventDirRemoved) {
    if (known.count(name) == 0) return;  // already reported gone
    reportGone(outermostGone(name));
  } else if (event == kpEventDirReloaded) {
    if (!exists(name)) {
      if (known.count(name) != 0) reportGone(outermostGone(name));
      return;
    }
    if (known.count(name) == 0) report(WatchEvent{"added", name, {}, {}});
    // A directory changed within the last second or two is read again at
    // every refresh until its time stamp settles; only real differences are
    // reported.
    std::vector<std::string> now = shallowEntries(dir);
    std::vector<std::string>& before = known[name];
    WatchEvent e{"changed", name, {}, {}};
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                        std::back_inserter(e.added));
    std::set_difference(before.begin(), before.end(), now.begin(), now.end(),
                        std::back_inserter(e.removed));
    before = now;
    if (watchFiles) {
      for (const std::string& r : e.removed) fileStamps.erase(name + "/" + r);
      for (const std::string& a : e.added) fileStamps[name + "/" + a] = fileStamp(name + "/" + a);
    }
    if (!e.added.empty() || !e.removed.empty()) report(e);
  }
}

// Path directories deleted from disk that no refresh reported (an empty
// directory is not read again).
void checkGone(kpPath path) {
  for (const kpDir& dir : pathDirs(path)) {
    std::string name = dirName(dir);
    if (known.count(name) != 0 && !exists(name)) reportGone(name);
  }
}

// With --files: files whose time stamp moved without their directory
// changing (contents edited in place).
void checkEdits() {
  for (auto& f : fileStamps) {
    long now = fileStamp(f.first);
    if (now == f.second) continue;
    f.second = now;
    if (now > 0) report(WatchEvent{"edited", f.first, {}, {}});
  }
}

// Waits for the next refresh: the interval, or with change events until
// events arrive (and the interval only while some directory is polled, an
// asked directory is off the path or a link to a special directory points
// nowhere: no event says these changed).
// False when a signal asks to stop.
bool waitForChanges(double seconds, bool awaitingDirs) {
  int events = kpPosixLiveDescriptor();
  int interval = static_cast<int>(seconds * 1000);
  if (events < 0) {
    struct timespec wait;
    wait.tv_sec = static_cast<time_t>(seconds);
    wait.tv_nsec = static_cast<long>((seconds - static_cast<double>(wait.tv_sec)) * 1e9);
    return !(nanosleep(&wait, nullptr) != 0 && errno == EINTR && stopSignal != 0);
  }
  kpPosixLiveStatus status;
  kpPosixLiveGetStatus(&status);
  unsigned long polled = 0;
  for (unsigned long n : status.polled) polled += n;
  struct pollfd ready = {events, POLLIN, 0};
  struct timespec wait;
  wait.tv_sec = interval / 1000;
  wait.tv_nsec = static_cast<long>(interval % 1000) * 1000000L;
  // The wait may have no end: the stop signals stay blocked until ppoll
  // waits, which takes one that came meanwhile at once, so none is lost
  // between the check and the wait.
  sigset_t stops;
  sigset_t open;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  sigprocmask(SIG_BLOCK, &stops, &open);
  int n = -1;
  if (stopSignal == 0) n = ppoll(&ready, 1, polled > 0 || awaitingDirs ? &wait : nullptr, &open);
  sigprocmask(SIG_SETMASK, &open, nullptr);
  if (stopSignal != 0) return false;
  if (n > 0) poll(nullptr, 0, kSettleMillis);
  return stopSignal == 0;
}

}  // namespace

int runWatch(Context& ctx) {
  kpEnvironmentFcns* saved = kpGetEnvironmentFcns();
  kpSetMessageFcns(saved->errorFcn, onWatchWarning, saved->infoFcn);
  int code;
  kpPath path = openPath(ctx, code);
  endRefreshFailures();
  if (path == nullptr) {
    kpReturnEnvironmentFcns(saved);
    return code;
  }
  AskedDirs asked(path, ctx.dirs, frozenPrefixOf(ctx));
  ReturningDirs returning(path);
  watchJson = ctx.options.json;
  watchFiles = ctx.options.files;
  watchedPath = path;
  for (const kpDir& dir : pathDirs(path)) remember(dir, watchFiles);
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  kpRegisteredInterest interest = kpRegisterPathInterest(path, watchListener);
  std::string files =
      watchFiles ? " and " + counted(fileStamps.size(), "file", "files") : std::string();
  message(nullptr,
          "watching " +
              counted(static_cast<size_t>(kpGetNumPathDirs(path)), "directory", "directories") +
              files + "; interrupt (Ctrl-C) to stop");
  double seconds = ctx.options.interval;
  while (stopSignal == 0 && !outputFailed) {
    if (!waitForChanges(seconds, asked.awaitsSome() || returning.noted())) break;
    kpPosixLiveSync();  // what the directories' events say, before asking them
    asked.reconcile();
    returning.markReturned();
    kpRefreshAllDirectories(path, kpRefreshIfChanged);
    endRefreshFailures();
    checkGone(path);
    if (watchFiles) checkEdits();
  }
  kpCancelPathInterest(interest);
  kpReturnEnvironmentFcns(saved);
  if (outputFailed) return kExitFailure;  // main reports the failed write
  return stopSignal == SIGINT ? kExitInterrupted : kExitOk;
}

}  // namespace kpath

// kpath watch: keeps the path loaded, refreshes it at an interval and
// prints what changed.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <iterator>
#include <map>

#include "commands.h"
#include "json.h"
#include "messages.h"
#include "path_build.h"
#include "walk.h"

namespace kpath {

namespace {

volatile sig_atomic_t stopRequested = 0;
bool watchJson = false;
// What each directory held when it was last seen: its files and plain
// subdirectories (class, package and private directories report their own
// additions and removals).
std::map<std::string, std::vector<std::string>> known;

void onSignal(int) { stopRequested = 1; }

std::vector<std::string> shallowEntries(const kpDir& dir) {
  std::vector<std::string> entries;
  for (const std::string& f : filesOf(dir, nullptr)) entries.push_back(lastComponent(f));
  for (const std::string& s : subdirsOf(dir)) entries.push_back(lastComponent(s) + "/");
  std::sort(entries.begin(), entries.end());
  return entries;
}

void remember(const kpDir& dir) {
  known[dirName(dir)] = shallowEntries(dir);
  std::vector<kpDir> nested = packageDirsOf(dir);
  for (const kpDir& c : classDirsOf(dir)) nested.push_back(c);
  kpDir p = privateDirOf(dir);
  if (kpGetDirType(p) != kpDirNone) nested.push_back(p);
  for (const kpDir& d : nested) remember(d);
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
  json.set("dir", Json::string(e.dir));
  if (std::string(e.what) == "changed") {
    Json a = Json::array();
    for (const std::string& x : e.added) a.push(Json::string(x));
    Json r = Json::array();
    for (const std::string& x : e.removed) r.push(Json::string(x));
    json.set("added", a);
    json.set("removed", r);
  }
  return json;
}

void printWatchEvent(const WatchEvent& e) {
  printf("%-8s %s", e.what, e.dir.c_str());
  for (const std::string& x : e.added) printf("  +%s", x.c_str());
  for (const std::string& x : e.removed) printf("  -%s", x.c_str());
  printf("\n");
}

void report(const WatchEvent& e) {
  if (watchJson) {
    fputs(watchEventJson(e).dumpLine().c_str(), stdout);
  } else {
    printWatchEvent(e);
  }
  fflush(stdout);
}

void watchListener(kpEventType event, kpDir dir) {
  std::string name = dirName(dir);
  if (event == kpEventDirAdded) {
    known[name] = shallowEntries(dir);
    report(WatchEvent{"added", name, {}, {}});
  } else if (event == kpEventDirRemoved) {
    known.erase(name);
    report(WatchEvent{"removed", name, {}, {}});
  } else if (event == kpEventDirReloaded) {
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
    if (!e.added.empty() || !e.removed.empty()) report(e);
  }
}

}  // namespace

int runWatch(Context& ctx) {
  int code;
  kpPath path = openPath(ctx, code);
  if (path == nullptr) return code;
  watchJson = ctx.options.json;
  for (const kpDir& dir : pathDirs(path)) remember(dir);
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  kpRegisteredInterest interest = kpRegisterPathInterest(path, watchListener);
  message(nullptr, "watching " + std::to_string(kpGetNumPathDirs(path)) +
                       " directories; interrupt (Ctrl-C) to stop");
  double seconds = ctx.options.interval;
  while (!stopRequested) {
    struct timespec wait;
    wait.tv_sec = static_cast<time_t>(seconds);
    wait.tv_nsec = static_cast<long>((seconds - static_cast<double>(wait.tv_sec)) * 1e9);
    if (nanosleep(&wait, nullptr) != 0 && errno == EINTR && stopRequested) break;
    kpRefreshAllDirectories(path, kpRefreshIfChanged);
  }
  kpCancelPathInterest(interest);
  return kExitOk;
}

}  // namespace kpath

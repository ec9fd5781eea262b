// kpath cache check: loads a toolbox cache, adds the same directories
// through it and compares what it holds with the file system.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <iterator>

#include "cache_texts.h"
#include "commands.h"
#include "json.h"
#include "messages.h"
#include "names.h"
#include "path_build.h"
#include "quote.h"
#include "stderr_capture.h"
#include "toolbox.h"
#include "walk.h"

namespace kpath {

namespace {

// One directory that differs: added holds entries the file system has and the cached path lacks,
// removed the other way round.
struct Stale {
  std::string dir;
  std::vector<std::string> added;
  std::vector<std::string> removed;
};

struct CacheCheckReport {
  std::string file;
  bool loaded = false;
  long directories = 0;
  long lookups = 0;
  long hits = 0;
  std::vector<std::string> missing;  // directories the cache lacks
  std::vector<Stale> stale;
  std::vector<std::string> errors;  // load errors
  int checked = 0;                  // path directories under the toolbox compared

  // checked > 0 keeps a check that compared nothing, say with the wrong root, from passing as a
  // match.
  bool good() const {
    return loaded && errors.empty() && missing.empty() && stale.empty() && checked > 0;
  }
};

bool endsWith(const std::string& text, const std::string& suffix) {
  // Strictly longer, so a text that is only the suffix does not count and missingDirs() never
  // returns an empty name.
  return text.size() > suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The directories the cache lacks, out of the library's report lines (the
// one text read from them; the counters come from kpGetToolboxCacheStats).
std::vector<std::string> missingDirs(const std::vector<std::string>& lines) {
  const std::string notFound = kCacheNotFoundSuffix;
  std::vector<std::string> missing;
  for (const std::string& line : lines) {
    if (endsWith(line, notFound)) missing.push_back(line.substr(0, line.size() - notFound.size()));
  }
  return missing;
}

// The directories under the toolbox whose contents in the cached path
// differ from the same directory read from the file system.
std::vector<Stale> staleDirs(const Context& ctx, kpPath cached, kpPath files, int& checked) {
  std::vector<Stale> stale;
  // The closing slash keeps out the toolbox directory itself and neighbours that share its
  // beginning: with /t/toolbox, /t/toolbox/x passes and /t/toolbox2/x does not.
  std::string under = ctx.toolbox + "/";
  for (const kpDir& dir : pathDirs(cached)) {
    std::string name = dirName(dir);
    if (kpGetDirType(dir) != kpDirPath || !startsWith(name, under)) continue;
    ++checked;
    std::vector<std::string> before = snapshot(dir);
    std::vector<std::string> now = snapshot(kpFindDirFullName(files, name.c_str()));
    Stale s;
    s.dir = name;
    // set_difference() needs both lists sorted alike, so this relies on snapshot() returning
    // sorted entries. With a, b in the cache and b, c on disk, added becomes c and removed becomes
    // a.
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                        std::back_inserter(s.added));
    std::set_difference(before.begin(), before.end(), now.begin(), now.end(),
                        std::back_inserter(s.removed));
    if (!s.added.empty() || !s.removed.empty()) stale.push_back(s);
  }
  return stale;
}

// Builds the path through the cache and the same directories straight from
// the file system, compares them and reads the library's report. False when
// a path could not be built (exitCode set).
bool gatherCacheCheck(Context& ctx, CacheCheckReport& report, int& exitCode) {
  std::vector<std::string> dirs = cacheDirs(ctx);
  std::vector<std::string> loadLines;
  std::vector<std::string> lines;
  {
    // The library's report lines are read from stderr, so the capture starts before the status
    // report is turned on and lasts until finish(), after the revert and after the report is
    // turned off again.
    StderrCapture capture;
    kpEnableToolboxCacheDiagnosticStatusReport(true);
    BuildRequest request;
    request.preFrozenPrefix = ctx.toolbox.c_str();
    request.loadCache = true;
    request.dirs = &dirs;
    request.cacheLines = &loadLines;
    std::string refusal;
    request.cacheRefusal = &refusal;
    kpPath cached = buildPath(ctx, request, exitCode);
    if (cached == nullptr) return false;
    report.loaded = kpInToolboxCacheMode();
    // A refusal is reported on its own further down. Without one, the load lines have to explain
    // the failure, except those starting with the loading prefix, which are not errors.
    if (!report.loaded && refusal.empty()) {
      for (const std::string& line : loadLines) {
        if (!startsWith(line, kCacheLoadingPrefix)) report.errors.push_back(line);
      }
    }

    // The reference path gets a name of its own, since two paths cannot share one, and the same
    // dirs, but its request does not ask for the cache.
    BuildRequest direct;
    direct.name = "kpath-files";
    direct.setCwd = false;
    direct.dirs = &dirs;
    kpPath files = buildPath(ctx, direct, exitCode);
    if (files == nullptr) return false;
    // Compared before the revert, while cached still holds what the cache gave it.
    report.stale = staleDirs(ctx, cached, files, report.checked);
    if (!refusal.empty()) report.errors.push_back(shown(report.file) + ": " + refusal);
    if (report.loaded) kpRevertFromToolboxCache(cached);
    kpEnableToolboxCacheDiagnosticStatusReport(false);
    lines = capture.finish();
  }
  kpToolboxCacheStats stats;
  kpGetToolboxCacheStats(&stats);
  // Without a loaded cache the report's counters stay 0, whatever the library's statistics say.
  if (report.loaded) {
    report.directories = stats.cachedDirCount;
    report.lookups = stats.totalDirLookupRequests;
    report.hits = stats.totalDirLookupHits;
  }
  // Both sets of lines are searched for missing directories, those from loading first, so the
  // report names them in that order.
  lines.insert(lines.begin(), loadLines.begin(), loadLines.end());
  report.missing = missingDirs(lines);
  return true;
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "" : ", ") + shown(s);
  return out;
}

Json stringsJson(const std::vector<std::string>& items) {
  Json list = Json::array();
  for (const std::string& s : items) list.push(Json::string(s));
  return list;
}

// A cache that did not load still gives a full object, with loaded false and the counters 0, so a
// reader finds the same keys in both cases.
Json cacheCheckJson(const Context& ctx, const CacheCheckReport& report) {
  Json json = Json::object();
  json.setName("cache", report.file);
  json.set("root", Json::string(ctx.root));
  json.set("loaded", Json::boolean(report.loaded));
  json.set("directories", Json::number(report.directories));
  json.set("lookups", Json::number(report.lookups));
  json.set("hits", Json::number(report.hits));
  json.set("checked", Json::number(report.checked));
  json.setNames("missing", report.missing);
  Json st = Json::array();
  for (const Stale& s : report.stale) {
    Json item = Json::object();
    item.setName("dir", s.dir);
    item.setNames("added", s.added);
    item.setNames("removed", s.removed);
    st.push(item);
  }
  json.set("stale", st);
  json.set("errors", stringsJson(report.errors));
  return json;
}

// The report on stdout; load errors, and a check that compared nothing, on
// stderr as errors.
void printCacheCheck(const Context& ctx, const CacheCheckReport& report) {
  if (report.loaded) {
    printf(
        "loaded %s: %ld cached directories in all (path directories with their class, "
        "package and private directories)\n",
        shown(report.file).c_str(), report.directories);
    printf("lookups: %ld, answered from the cache: %ld\n", report.lookups, report.hits);
  } else {
    printf("not loaded: %s\n", shown(report.file).c_str());
  }
  for (const std::string& err : report.errors) message("error", "cache check: " + err);
  if (report.checked == 0) {
    message("error", "cache check: no directory of the path lies under " + shown(ctx.toolbox) +
                         "; nothing was checked (is --root right?)");
  }
  for (const std::string& d : report.missing) printf("not in the cache: %s\n", shown(d).c_str());
  for (const Stale& s : report.stale) {
    printf("stale: %s", shown(s.dir).c_str());
    if (!s.added.empty()) printf("; added %s", joined(s.added).c_str());
    if (!s.removed.empty()) printf("; removed %s", joined(s.removed).c_str());
    printf("\n");
  }
  if (report.good()) printf("the cache matches the file system\n");
}

}  // namespace

int runCacheCheck(Context& ctx) {
  CacheCheckReport report;
  report.file = absoluteName(ctx.options.operands[0], ctx.options.startDir);
  // gatherCacheCheck() names no cache file in its requests, only passes ctx on, so the file has to
  // be set here before it runs.
  ctx.cacheFile = report.file;
  int code = kExitOk;
  if (!gatherCacheCheck(ctx, report, code)) return code;
  if (ctx.options.json) {
    cacheCheckJson(ctx, report).print(stdout);
  } else {
    printCacheCheck(ctx, report);
  }
  // A path that cannot be built has already returned its own code without a report. Otherwise the
  // exit status follows good(), whether the report was printed as JSON or as text.
  return report.good() ? kExitOk : kExitFailure;
}

}  // namespace kpath

// kpath which: the file code in a directory gets for a name.
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "commands.h"
#include "messages.h"
#include "names.h"
#include "path_build.h"
#include "quote.h"
#include "reports.h"

namespace kpath {

namespace {

// A package-qualified name without an extension of the list ("a.b.C",
// "a/b/C"): the runtime calls a class constructor by it.
bool isPackageName(const std::string& name, const std::vector<std::string>& extensions) {
  std::string search = searchName(name, extensions);
  if (search.find('/') == std::string::npos) return false;
  // Only a dot after the last slash counts as an extension. In a search name "a/b/C" there is no
  // dot, so it qualifies; in "a/b/f.x" the dot at 5 follows the slash at 3, so it does not.
  size_t dot = search.rfind('.');
  return dot == std::string::npos || dot < search.rfind('/');
}

// The constructor a package-qualified name reaches, found as `kpath class`
// finds it; empty when there is none.
std::string packageConstructor(Context& ctx, kpPath path, const std::string& name) {
  // The class lookup is given dots between the elements: "a/b/C" is asked for as "a.b.C".
  std::string className = name;
  std::replace(className.begin(), className.end(), '/', '.');
  char file[KP_FULL_NAME_BUFFER_SIZE];
  file[0] = '\0';
  if (!kpGetClassFile(path, className.c_str(), file, sizeof file, ctx.extensionList())) return "";
  return file;
}

// Why a file the path lists is skipped as unreadable.
std::string unreadableReason(const std::string& file) {
  struct stat st;
  // lstat looks at the link itself and stat at its target, so a link whose target cannot be
  // reached passes both tests. stat runs last, which leaves its errno for the message.
  if (lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && stat(file.c_str(), &st) != 0) {
    return "a symbolic link to nothing (" + std::string(strerror(errno)) + ")";
  }
  if (access(file.c_str(), R_OK) != 0) return strerror(errno);
  return "not readable";
}

// Warns about the files a search skipped because they cannot be read: those
// that would have come before the winner, or any of them with all.
void warnUnreadable(Context& ctx, kpPath path, const WhichReport& report, const std::string& name) {
  // This search repeats the one behind report.hits without the read check, so a file it finds that
  // is not among the hits is taken as skipped.
  kpSearch* search =
      kpCreateDirnameVisibleSearch(path, report.from.empty() ? nullptr : report.from.c_str(),
                                   name.c_str(), ctx.extensionList(), kpNoReadCheck);
  if (search == nullptr) return;
  char buffer[KP_FULL_NAME_BUFFER_SIZE];
  kpDir dir;
  while (kpFindNextFile(search, &dir, buffer) != 0) {
    std::string file = buffer;
    bool listed = false;
    for (const Hit& h : report.hits) listed = listed || h.file == file;
    if (listed) {
      // Without all, files after the first listed one could not have won. If the search gives X,
      // Y, Z and Y is the hit, X is warned about and the loop ends at Y. With no hits at all,
      // every file found is warned about.
      if (!report.all) break;
      continue;
    }
    message("warning", shown(file) + ": skipped: " + unreadableReason(file));
  }
  kpDestroySearch(&search);
}

}  // namespace

WhichReport gatherWhich(Context& ctx, kpPath path, const WhichQuery& query) {
  WhichReport report;
  report.name = query.name;
  report.all = query.all;
  // This return comes before the search has set `searched`, so a caller has to look at tooLong
  // first, as runWhich does.
  if (!fitsSearchLimits(query.name, ctx.extensionStorage, report.tooLong)) return report;
  std::string name = searchName(query.name, ctx.extensionStorage);
  if (query.from.empty()) {
    report.from = cwdName(path);
  } else {
    std::string absolute = absoluteName(query.from, ctx.options.startDir);
    kpDir dir = findDir(path, absolute);
    // A directory off the path is no error: the search still runs, with its absolute name as the
    // scope.
    if (kpGetDirType(dir) == kpDirNone) {
      message("warning",
              shown(query.from) + " is not a directory of the path; resolving from outside it");
      report.from = absolute;
    } else {
      report.from = dirName(dir);
    }
  }
  report.searched =
      visibleHits(path, report.from, name, ctx.extensionList(), query.all, report.hits);
  if (!report.searched) return report;
  // The test gets the name as the user gave it, because it converts the name itself; the
  // constructor lookup gets the converted one. A constructor goes in front of the search's hits
  // and so becomes the winner.
  if (isPackageName(query.name, ctx.extensionStorage)) {
    std::string constructor = packageConstructor(ctx, path, name);
    if (!constructor.empty())
      report.hits.insert(report.hits.begin(), Hit{constructor, kpDirClass, {}});
  }
  // Merging comes before the cut to one hit below: when the constructor and the search's hit are
  // the same file, the remaining hit keeps the class kind and notes the other place in `also`.
  report.hits = onePerFile(report.hits);
  warnUnreadable(ctx, path, report, name);
  if (!query.all && report.hits.size() > 1) report.hits.resize(1);
  return report;
}

Json whichJson(const WhichReport& report) {
  Json json = Json::object();
  json.setName("name", report.name);
  // "from" and "file" are set on both branches, so a reader finds these keys even when there is no
  // directory or no hit; "candidates" appears only with all.
  if (report.from.empty()) {
    json.set("from", Json());
  } else {
    json.setName("from", report.from);
  }
  if (report.hits.empty()) {
    json.set("file", Json());
  } else {
    json.setName("file", report.hits[0].file);
  }
  if (report.all) json.set("candidates", hitsJson(report.hits));
  return json;
}

void printWhich(const WhichReport& report, bool longForm) {
  int width = kindsWidth(report.hits);
  for (size_t i = 0; i < report.hits.size(); ++i) {
    if (longForm) {
      // Without all there is at most one hit, so "shadowed" lines appear only with it.
      printf("%-9s %-*s %s\n", i == 0 ? "winner" : "shadowed", width,
             kindsLabel(report.hits[i]).c_str(), shown(report.hits[i].file).c_str());
    } else {
      printf("%s\n", shown(report.hits[i].file).c_str());
    }
  }
}

int runWhich(Context& ctx) {
  int code;
  kpPath path = openPath(ctx, code);
  if (path == nullptr) return code;
  const Options& o = ctx.options;
  // The highest status of all names is kept, and a name that fails does not stop the ones after
  // it.
  int exit = kExitOk;
  Json all = Json::array();
  for (const std::string& name : o.operands) {
    WhichQuery query;
    query.name = name;
    query.from = o.from;
    query.all = o.all;
    WhichReport report = gatherWhich(ctx, path, query);
    if (!report.tooLong.empty()) {
      message("error", "which: " + report.tooLong);
      exit = std::max(exit, static_cast<int>(kExitUsage));
      continue;
    }
    if (!report.searched) {
      message("error", "which: cannot search for " + shown(name));
      exit = std::max(exit, static_cast<int>(kExitUsage));
      continue;
    }
    // A name without hits still gets its JSON object below, unlike one that could not be searched,
    // which adds nothing to the list.
    if (report.hits.empty()) {
      exit = std::max(exit, static_cast<int>(kExitNotFound));
      if (!o.json && !o.quiet) message(nullptr, shown(name) + ": not found");
    }
    if (o.quiet) continue;
    if (o.json) {
      all.push(whichJson(report));
    } else {
      printWhich(report, o.longForm);
    }
  }
  if (o.json && !o.quiet) {
    // One name: its object; several: the list of their objects.
    if (o.operands.size() == 1 && all.size() == 1) {
      all.at(0).print(stdout);
    } else {
      all.print(stdout);
    }
  }
  return exit;
}

}  // namespace kpath

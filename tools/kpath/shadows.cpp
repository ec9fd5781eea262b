// kpath shadows: names defined in more than one place on the path.
#include <stdio.h>

#include <algorithm>
#include <map>

#include "commands.h"
#include "names.h"
#include "path_build.h"
#include "quote.h"
#include "reports.h"

namespace kpath {

namespace {

// The names met, grouped as the path compares names: the key is the name
// lower-cased when the path ignores case (then the value is the name as
// spelled first), the name itself when it compares exactly.
struct NameSet {
  bool exact = false;
  std::map<std::string, std::string> byKey;
};

void addName(NameSet& names, const std::string& name) {
  names.byKey.emplace(names.exact ? name : lowerCase(name), name);
}

void addPackageNames(NameSet& names, const kpDir& package, const std::string& prefix,
                     const char** extensions) {
  for (const std::string& f : filesOf(package, extensions)) {
    addName(names, prefix + "/" + withoutExtension(lastComponent(f)));
  }
  for (const kpDir& inner : packageDirsOf(package)) {
    addPackageNames(names, inner, prefix + "/" + kpGetBaseDirName(inner), extensions);
  }
}

}  // namespace

ShadowsReport gatherShadows(Context& ctx, kpPath path) {
  NameSet names;
  names.exact = kpGetPathCaseSensitivity(path);
  for (const kpDir& dir : pathDirs(path)) {
    for (const std::string& f : filesOf(dir, ctx.extensionList())) {
      addName(names, withoutExtension(lastComponent(f)));
    }
    for (const kpDir& c : classDirsOf(dir)) addName(names, kpGetBaseDirName(c));
    for (const kpDir& p : packageDirsOf(dir)) {
      addPackageNames(names, p, kpGetBaseDirName(p), ctx.extensionList());
    }
  }
  ShadowsReport report;
  for (const auto& entry : names.byKey) {
    Shadow shadow;
    visibleHits(path, std::string(), entry.second, ctx.extensionList(), true, shadow.hits);
    // A place is a file: the current directory also on the path is one.
    shadow.hits = onePerFile(shadow.hits);
    if (shadow.hits.size() < 2) continue;
    shadow.name = entry.second;
    std::replace(shadow.name.begin(), shadow.name.end(), '/', '.');
    report.shadows.push_back(shadow);
  }
  return report;
}

Json shadowsJson(const ShadowsReport& report) {
  Json list = Json::array();
  for (const Shadow& s : report.shadows) {
    Json item = Json::object();
    item.setName("name", s.name);
    item.set("files", hitsJson(s.hits));
    list.push(item);
  }
  Json json = Json::object();
  json.set("shadows", list);
  return json;
}

void printShadows(const ShadowsReport& report) {
  for (const Shadow& s : report.shadows) {
    printf("%s\n", shown(s.name).c_str());
    int width = kindsWidth(s.hits);
    for (size_t i = 0; i < s.hits.size(); ++i) {
      printf("  %-9s %-*s %s\n", i == 0 ? "winner" : "shadowed", width,
             kindsLabel(s.hits[i]).c_str(), shown(s.hits[i].file).c_str());
    }
  }
}

int runShadows(Context& ctx) {
  int code;
  kpPath path = openPath(ctx, code);
  if (path == nullptr) return code;
  ShadowsReport report = gatherShadows(ctx, path);
  if (ctx.options.json) {
    shadowsJson(report).print(stdout);
  } else {
    printShadows(report);
  }
  return kExitOk;
}

}  // namespace kpath

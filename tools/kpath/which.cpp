// kpath which: the file code in a directory gets for a name.
#include <stdio.h>

#include "commands.h"
#include "messages.h"
#include "names.h"
#include "path_build.h"
#include "reports.h"

namespace kpath {

WhichReport gatherWhich(Context& ctx, kpPath path, const WhichQuery& query) {
  WhichReport report;
  report.name = query.name;
  report.all = query.all;
  std::string name = searchName(query.name, ctx.extensionStorage);
  if (query.from.empty()) {
    report.from = cwdName(path);
  } else {
    std::string absolute = absoluteName(query.from, ctx.options.startDir);
    kpDir dir = findDir(path, absolute);
    if (kpGetDirType(dir) == kpDirNone) {
      message("warning", query.from + " is not a directory of the path; resolving from outside it");
      report.from = absolute;
    } else {
      report.from = dirName(dir);
    }
  }
  report.searched =
      visibleHits(path, report.from, name, ctx.extensionList(), query.all, report.hits);
  return report;
}

Json whichJson(const WhichReport& report) {
  Json json = Json::object();
  json.set("name", Json::string(report.name));
  json.set("from", Json::stringOrNull(report.from));
  json.set("file", report.hits.empty() ? Json() : Json::string(report.hits[0].file));
  if (report.all) {
    Json list = Json::array();
    for (size_t i = 0; i < report.hits.size(); ++i) {
      Json hit = Json::object();
      hit.set("file", Json::string(report.hits[i].file));
      hit.set("kind", Json::string(kindLabel(report.hits[i].kind)));
      hit.set("winner", Json::boolean(i == 0));
      list.push(hit);
    }
    json.set("candidates", list);
  }
  return json;
}

void printWhich(const WhichReport& report) {
  if (report.hits.empty()) return;
  if (!report.all) {
    printf("%s\n", report.hits[0].file.c_str());
    return;
  }
  for (size_t i = 0; i < report.hits.size(); ++i) {
    printf("%-9s %-8s %s\n", i == 0 ? "winner" : "shadowed", kindLabel(report.hits[i].kind),
           report.hits[i].file.c_str());
  }
}

int runWhich(Context& ctx) {
  int code;
  kpPath path = openPath(ctx, code);
  if (path == nullptr) return code;
  const Options& o = ctx.options;
  WhichQuery query;
  query.name = o.operands[0];
  query.from = o.from;
  query.all = o.all;
  WhichReport report = gatherWhich(ctx, path, query);
  if (!report.searched) {
    message(nullptr, "which: cannot search for '" + query.name + "'");
    return kExitUsage;
  }
  if (o.json) {
    whichJson(report).print(stdout);
  } else {
    printWhich(report);
  }
  if (report.hits.empty()) {
    if (!o.json) message(nullptr, query.name + ": not found");
    return kExitNotFound;
  }
  return kExitOk;
}

}  // namespace kpath

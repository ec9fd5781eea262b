// kpath ls: the entries of a directory of the path, or the methods and
// private functions of the path.
#include <stdio.h>

#include "commands.h"
#include "messages.h"
#include "names.h"
#include "path_build.h"
#include "quote.h"
#include "reports.h"

namespace kpath {

namespace {

std::vector<std::string> methodFiles(Context& ctx, kpPath path, const kpDir& dir, bool given) {
  std::vector<std::string> files;
  if (given) {
    for (const kpDir& c : classDirsOf(dir)) {
      for (const std::string& f : filesOf(c, ctx.extensionList())) files.push_back(f);
    }
    return files;
  }
  kpSearch* search = kpCreateMethodSearch(path, nullptr, ctx.extensionList(), kpNoReadCheck);
  char buffer[KP_FULL_NAME_BUFFER_SIZE];
  kpDir where;
  while (search != nullptr && kpFindNextFile(search, &where, buffer) != 0) {
    files.push_back(buffer);
  }
  kpDestroySearch(&search);
  return files;
}

std::vector<std::string> privateFiles(Context& ctx, kpPath path, const kpDir& dir, bool given) {
  if (given) return privateFilesOf(dir, ctx.extensionList());
  std::vector<std::string> files;
  for (const kpDir& d : pathDirs(path)) {
    for (const std::string& f : privateFilesOf(d, ctx.extensionList())) files.push_back(f);
  }
  return files;
}

std::vector<LsEntry> entriesOf(const kpDir& dir) {
  std::vector<LsEntry> entries;
  for (const std::string& f : filesOf(dir, nullptr)) entries.push_back({lastComponent(f), "file"});
  for (const kpDir& p : packageDirsOf(dir)) {
    entries.push_back({lastComponent(dirName(p)) + "/", "package"});
  }
  for (const kpDir& c : classDirsOf(dir)) {
    entries.push_back({lastComponent(dirName(c)) + "/", "class"});
  }
  kpDir p = privateDirOf(dir);
  if (kpGetDirType(p) != kpDirNone) entries.push_back({lastComponent(dirName(p)) + "/", "private"});
  for (const std::string& s : subdirsOf(dir)) entries.push_back({lastComponent(s) + "/", "dir"});
  return entries;
}

}  // namespace

LsReport gatherLs(Context& ctx, kpPath path, const LsQuery& query) {
  LsReport report;
  report.given = !query.dir.empty();
  report.methods = query.methods;
  report.privates = query.privates;
  kpDir dir =
      report.given ? findDir(path, absoluteName(query.dir, ctx.options.startDir)) : kpGetCWD(path);
  report.dirFound = !report.given || kpGetDirType(dir) != kpDirNone;
  if (!report.dirFound) return report;
  report.dir = dirName(dir);
  report.kind = kpGetDirType(dir);
  if (query.methods) {
    report.files = methodFiles(ctx, path, dir, report.given);
  } else if (query.privates) {
    report.files = privateFiles(ctx, path, dir, report.given);
  } else {
    report.entries = entriesOf(dir);
  }
  return report;
}

Json lsJson(const LsReport& report) {
  Json json = Json::object();
  if (report.methods || report.privates) {
    if (report.given) {
      json.setName("dir", report.dir);
    } else {
      json.set("dir", Json());
    }
    json.setNames(report.methods ? "methods" : "private", report.files);
    return json;
  }
  Json list = Json::array();
  for (const LsEntry& e : report.entries) {
    Json item = Json::object();
    item.setName("name", e.name);
    item.set("kind", Json::string(e.kind));
    list.push(item);
  }
  json.setName("dir", report.dir);
  json.set("kind", Json::string(kindLabel(report.kind)));
  json.set("entries", list);
  return json;
}

void printLs(const LsReport& report) {
  if (report.methods || report.privates) {
    for (const std::string& f : report.files) printf("%s\n", shown(f).c_str());
    return;
  }
  for (const LsEntry& e : report.entries) printf("%s\n", shown(e.name).c_str());
}

int runLs(Context& ctx) {
  int code;
  kpPath path = openPath(ctx, code);
  if (path == nullptr) return code;
  const Options& o = ctx.options;
  LsQuery query;
  if (!o.operands.empty()) query.dir = o.operands[0];
  query.methods = o.methods;
  query.privates = o.privates;
  LsReport report = gatherLs(ctx, path, query);
  if (!report.dirFound) {
    message("error", "ls: " + shown(query.dir) + ": not a directory of the path");
    return kExitNotFound;
  }
  if (o.json) {
    lsJson(report).print(stdout);
  } else {
    printLs(report);
  }
  return kExitOk;
}

}  // namespace kpath

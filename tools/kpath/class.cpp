// kpath class: the class-definition file of a class.
#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "commands.h"
#include "messages.h"
#include "names.h"
#include "path_build.h"
#include "quote.h"
#include "reports.h"

namespace kpath {

namespace {

// The class directories a qualified class name (a.b.C) names on the path:
// @C inside +a/+b of every path directory.
void findClassDirs(const kpDir& dir, const std::vector<std::string>& parts, size_t at,
                   std::vector<std::string>& out) {
  if (at + 1 == parts.size()) {
    for (const kpDir& c : classDirsOf(dir)) {
      if (lastComponent(dirName(c)) == "@" + parts[at]) out.push_back(dirName(c));
    }
    return;
  }
  for (const kpDir& p : packageDirsOf(dir)) {
    if (lastComponent(dirName(p)) == "+" + parts[at]) findClassDirs(p, parts, at + 1, out);
  }
}

// A class directory that cannot be read still counts as a class but holds
// nothing the search can find: say which one and why.
void warnUnreadableClassDirs(kpPath path, const std::string& name) {
  std::vector<std::string> parts = splitList(name, '.');
  if (parts.empty()) return;
  std::vector<std::string> dirs;
  for (const kpDir& d : pathDirs(path)) findClassDirs(d, parts, 0, dirs);
  for (const std::string& d : dirs) {
    DIR* open = opendir(d.c_str());
    if (open != nullptr) {
      closedir(open);
      continue;
    }
    message("warning", shown(d) + ": cannot be read: " + strerror(errno));
  }
}

}  // namespace

ClassReport gatherClass(Context& ctx, kpPath path, const ClassQuery& query) {
  ClassReport report;
  report.name = query.name;
  char file[KP_FULL_NAME_BUFFER_SIZE];
  file[0] = '\0';
  report.found = kpGetClassFile(path, query.name.c_str(), file, sizeof file, ctx.extensionList());
  if (report.found) {
    report.file = file;
  } else {
    warnUnreadableClassDirs(path, query.name);
  }
  return report;
}

Json classJson(const ClassReport& report) {
  Json json = Json::object();
  json.setName("class", report.name);
  if (report.found && !report.file.empty()) {
    json.setName("file", report.file);
  } else {
    json.set("file", Json());
  }
  return json;
}

void printClass(const ClassReport& report) {
  if (!report.found) return;
  printf("%s\n", !report.file.empty() ? shown(report.file).c_str()
                                      : "(found, but its full name is not available)");
}

int runClass(Context& ctx) {
  std::string tooLong;
  if (!fitsSearchLimits(ctx.options.operands[0], ctx.extensionStorage, tooLong)) {
    message("error", "class: " + tooLong);
    return kExitUsage;
  }
  int code;
  kpPath path = openPath(ctx, code);
  if (path == nullptr) return code;
  ClassQuery query;
  query.name = ctx.options.operands[0];
  ClassReport report = gatherClass(ctx, path, query);
  if (ctx.options.json) {
    classJson(report).print(stdout);
  } else {
    printClass(report);
    if (!report.found) message(nullptr, shown(report.name) + ": no class definition found");
  }
  return report.found ? kExitOk : kExitNotFound;
}

}  // namespace kpath

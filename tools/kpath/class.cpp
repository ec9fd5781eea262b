// kpath class: the class-definition file of a class.
#include <stdio.h>

#include "commands.h"
#include "messages.h"
#include "path_build.h"
#include "reports.h"

namespace kpath {

ClassReport gatherClass(Context& ctx, kpPath path, const ClassQuery& query) {
  ClassReport report;
  report.name = query.name;
  char file[KP_FULL_NAME_BUFFER_SIZE];
  file[0] = '\0';
  report.found = kpGetClassFile(path, query.name.c_str(), file, sizeof file, ctx.extensionList());
  if (report.found) report.file = file;
  return report;
}

Json classJson(const ClassReport& report) {
  Json json = Json::object();
  json.set("class", Json::string(report.name));
  json.set("file", report.found ? Json::stringOrNull(report.file) : Json());
  return json;
}

void printClass(const ClassReport& report) {
  if (!report.found) return;
  printf("%s\n", !report.file.empty() ? report.file.c_str()
                                      : "(found, but its full name is not available)");
}

int runClass(Context& ctx) {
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
    if (!report.found) message(nullptr, report.name + ": no class definition found");
  }
  return report.found ? kExitOk : kExitNotFound;
}

}  // namespace kpath

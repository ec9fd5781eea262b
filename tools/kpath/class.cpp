// kpath class: the class-definition file of a class.
#include <stdio.h>
#include <string.h>

#include "commands.h"
#include "messages.h"
#include "names.h"
#include "path_build.h"
#include "quote.h"
#include "reports.h"

namespace kpath {

ClassReport gatherClass(Context& ctx, kpPath path, const ClassQuery& query) {
  ClassReport report;
  report.name = query.name;
  char file[KP_FULL_NAME_BUFFER_SIZE];
  file[0] = '\0';
  report.found = kpGetClassFile(path, query.name.c_str(), file, sizeof file, ctx.extensionList());
  // A class directory that cannot be read still counts as a class but holds
  // nothing to find; the host names it in a warning when it lists it.
  if (report.found) report.file = file;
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

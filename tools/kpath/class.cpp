// kpath class: the class-definition file of a class.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands.h"
#include "messages.h"
#include "names.h"
#include "path_build.h"
#include "quote.h"
#include "reports.h"

namespace kpath {

namespace {

std::string lastElement(const std::string& name) {
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The file's name without its directory and extension, and the name of
// the directory holding it.
void splitFile(const std::string& file, std::string& stem, std::string& parent) {
  size_t slash = file.rfind('/');
  std::string base = file.substr(slash + 1);
  stem = base.substr(0, base.rfind('.'));
  std::string dir = slash == std::string::npos ? std::string() : file.substr(0, slash);
  parent = dir.substr(dir.rfind('/') + 1);
}

// The searches that reach the files a class lookup considers: for N, N
// itself (@N/N.ext and N.ext); for pkg.N, +pkg/@N/N and pkg/N.
std::vector<std::string> classSearches(const std::string& search) {
  size_t slash = search.rfind('/');
  if (slash == std::string::npos) return {search};
  std::string packages;
  for (const std::string& element : splitList(search.substr(0, slash), '/')) {
    packages += "+" + element + "/";
  }
  std::string last = search.substr(slash + 1);
  return {packages + "@" + last + "/" + last, search};
}

// Why no class definition was found, when a file explains it: the
// constructor file @NAME/NAME.ext that holds no class definition (the
// runtime needs one), or a class whose name differs only in letter case.
// Empty when no such file is on the path.
std::string whyNotFound(Context& ctx, kpPath path, const std::string& name) {
  std::string search = searchName(name, ctx.extensionStorage);
  std::string wanted = lastElement(search);
  std::string notClassdef, otherCase;
  for (const std::string& each : classSearches(search)) {
    kpSearch* files = kpCreateDirnameVisibleSearchIterator(
        path, nullptr, each.c_str(), ctx.extensionList(), kpNoReadCheck, kpCaseInsensitive);
    if (files == nullptr) continue;
    char buffer[KP_FULL_NAME_BUFFER_SIZE];
    kpDir dir;
    while (kpFindNextFile(files, &dir, buffer) != 0) {
      std::string stem, parent;
      splitFile(buffer, stem, parent);
      bool classdef = kpIsFileClassdef(path, buffer);
      if (stem == wanted) {
        if (parent == "@" + stem && !classdef && notClassdef.empty()) notClassdef = buffer;
      } else if (classdef && otherCase.empty()) {
        otherCase = stem;
      }
    }
    kpDestroySearch(&files);
  }
  if (!notClassdef.empty()) return shown(notClassdef) + " is not a class definition";
  if (otherCase.empty()) return "";
  std::string suggestion = search.substr(0, search.size() - wanted.size()) + otherCase;
  std::replace(suggestion.begin(), suggestion.end(), '/', '.');
  return "class names compare letter for letter; did you mean " + shown(suggestion) + "?";
}

}  // namespace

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
    if (!report.found) {
      std::string why = whyNotFound(ctx, path, report.name);
      message(nullptr,
              shown(report.name) + ": no class definition found" + (why.empty() ? "" : ": " + why));
    }
  }
  return report.found ? kExitOk : kExitNotFound;
}

}  // namespace kpath

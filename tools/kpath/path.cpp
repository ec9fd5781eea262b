// kpath path: the directories of the path in order, with what they hold.
#include <stdio.h>

#include "commands.h"
#include "path_build.h"
#include "quote.h"
#include "reports.h"

namespace kpath {

// Gathers all counts before anything is written, so pathJson and printPath work from the same
// report. The entries keep the order pathDirs gives, and position is the index from 0: the third
// directory has position 2. The extension list from ctx narrows the files and privates counts, but
// not classes or packages.
PathReport gatherPath(Context& ctx, kpPath path) {
  PathReport report;
  std::vector<kpDir> dirs = pathDirs(path);
  for (size_t i = 0; i < dirs.size(); ++i) {
    const kpDir& dir = dirs[i];
    PathEntry entry;
    entry.position = i;
    entry.kind = kpGetDirType(dir);
    entry.dir = dirName(dir);
    entry.files = filesOf(dir, ctx.extensionList()).size();
    entry.classes = classDirsOf(dir).size();
    entry.packages = packageDirsOf(dir).size();
    entry.privates = privateFilesOf(dir, ctx.extensionList()).size();
    entry.frozen = kpIsFrozen(dir);
    report.dirs.push_back(entry);
  }
  return report;
}

Json pathJson(const PathReport& report) {
  Json list = Json::array();
  for (const PathEntry& e : report.dirs) {
    Json entry = Json::object();
    entry.set("position", Json::number(static_cast<long long>(e.position)));
    entry.set("kind", Json::string(kindLabel(e.kind)));
    entry.setName("dir", e.dir);
    entry.set("files", Json::number(static_cast<long long>(e.files)));
    entry.set("classes", Json::number(static_cast<long long>(e.classes)));
    entry.set("packages", Json::number(static_cast<long long>(e.packages)));
    entry.set("private", Json::number(static_cast<long long>(e.privates)));
    entry.set("frozen", Json::boolean(e.frozen));
    list.push(entry);
  }
  Json json = Json::object();
  json.set("directories", list);
  return json;
}

// The widths of the heading and of the rows must be changed together. They are minimums, so a
// longer number shifts the rest of its row; the directory stands last because its length varies.
void printPath(const PathReport& report) {
  printf("%3s  %-4s  %5s  %7s  %8s  %7s  %s\n", "#", "kind", "files", "classes", "packages",
         "private", "directory");
  for (const PathEntry& e : report.dirs) {
    printf("%3zu  %-4s  %5zu  %7zu  %8zu  %7zu  %s\n", e.position, kindLabel(e.kind), e.files,
           e.classes, e.packages, e.privates, shown(e.dir).c_str());
  }
}

// A null path ends the command with the code openPath set. An empty path is no failure: it gives
// the bare heading, or an empty "directories" array, and kExitOk.
int runPath(Context& ctx) {
  int code;
  kpPath path = openPath(ctx, code);
  if (path == nullptr) return code;
  PathReport report = gatherPath(ctx, path);
  if (ctx.options.json) {
    pathJson(report).print(stdout);
  } else {
    printPath(report);
  }
  return kExitOk;
}

}  // namespace kpath

// kpath ls: the entries of a directory of the path, or the methods and
// private functions of the path.
#include <stdio.h>
#include <sys/stat.h>

#include "commands.h"
#include "messages.h"
#include "names.h"
#include "path_build.h"
#include "quote.h"
#include "reports.h"

namespace kpath {

namespace {

// Every file once, at its first place: the current directory also on the
// path reaches the same files twice.
std::vector<std::string> oncePerFile(const std::vector<std::string>& files) {
  // onePerFile works on Hit records, so each name is wrapped in one with the same kind for all,
  // and only the file is read back.
  std::vector<Hit> hits;
  for (const std::string& f : files) hits.push_back(Hit{f, kpDirPath, {}});
  std::vector<std::string> out;
  for (const Hit& h : onePerFile(hits)) out.push_back(h.file);
  return out;
}

// The source depends on given: a class directory named itself yields its own files, another named
// directory the files of its class directories, and no name a search along the whole path. In the
// last case dir is not used at all.
std::vector<std::string> methodFiles(Context& ctx, kpPath path, const kpDir& dir, bool given) {
  std::vector<std::string> files;
  // A class directory named itself: its methods.
  if (given && kpGetDirType(dir) == kpDirClass) return filesOf(dir, ctx.extensionList());
  // Only lists gathered over several path directories go through oncePerFile; a named directory's
  // list is returned as collected.
  if (given) {
    for (const kpDir& c : classDirsOf(dir)) {
      for (const std::string& f : filesOf(c, ctx.extensionList())) files.push_back(f);
    }
    return files;
  }
  // Each successful call leaves one full name in buffer, which the next call reuses, so push_back
  // has to copy it first. A null search skips the loop and gives an empty list.
  kpSearch* search = kpCreateMethodSearch(path, nullptr, ctx.extensionList(), kpNoReadCheck);
  char buffer[KP_FULL_NAME_BUFFER_SIZE];
  kpDir where;
  while (search != nullptr && kpFindNextFile(search, &where, buffer) != 0) {
    files.push_back(buffer);
  }
  kpDestroySearch(&search);
  return oncePerFile(files);
}

// A named directory yields just its own private files. Without a name, dir is ignored and the
// lists of the path's directories are joined in path order before repeats are dropped.
std::vector<std::string> privateFiles(Context& ctx, kpPath path, const kpDir& dir, bool given) {
  if (given) return privateFilesOf(dir, ctx.extensionList());
  std::vector<std::string> files;
  for (const kpDir& d : pathDirs(path)) {
    for (const std::string& f : privateFilesOf(d, ctx.extensionList())) files.push_back(f);
  }
  return oncePerFile(files);
}

// The order is fixed: files, packages, classes, the private directory, then plain subdirectories.
// Files are asked for with no extension list, unlike in methodFiles. The added slash tells
// directories from files in plain output, so a package directory +geo is listed as +geo/.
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

// For a name that is a plain subdirectory of a directory the path holds:
// that directory (the nearest one above it), else the null directory.
kpDir holderOf(kpPath path, const std::string& absolute) {
  // A name that does not exist, or is not a directory, gets no holder, so the hint in
  // lsNotFoundText appears only for real directories.
  struct stat st;
  if (stat(absolute.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kpDir();
  // Cuts one component at a time from the end: for /a/b/c it tries /a/b, then /a. It stops at the
  // slash at index 0, so the root is not tried and slash - 1 cannot wrap around.
  for (size_t slash = absolute.rfind('/'); slash != std::string::npos && slash > 0;
       slash = absolute.rfind('/', slash - 1)) {
    kpDir dir = findDir(path, absolute.substr(0, slash));
    if (kpGetDirType(dir) != kpDirNone) return dir;
  }
  return kpDir();
}

const char* kindWords(kpDirType type) {
  switch (type) {
    case kpDirCurrent:
      return "the current directory";
    case kpDirPackage:
      return "the package directory";
    case kpDirClass:
      return "the class directory";
    case kpDirPrivate:
      return "the private directory";
    default:
      return "the path directory";
  }
}

}  // namespace

std::string lsNotFoundText(const LsReport& report, const std::string& given) {
  std::string text = "ls: " + shown(given) + ": not a directory of the path";
  // An empty holder means there is no hint to give, so the text ends after its first clause.
  if (report.holder.empty()) return text;
  return text + "; it is a plain subdirectory of " + kindWords(report.holderKind) + " " +
         shown(report.holder) + ", which lists it among its entries: kpath ls " +
         shown(report.holder);
}

// Fills the report that lsJson and printLs read. When dirFound is false it returns early with dir,
// kind, files and entries unset, so callers must test dirFound first. If both methods and privates
// are asked for, methods wins.
LsReport gatherLs(Context& ctx, kpPath path, const LsQuery& query) {
  LsReport report;
  report.given = !query.dir.empty();
  report.methods = query.methods;
  report.privates = query.privates;
  kpDir dir =
      report.given ? findDir(path, absoluteName(query.dir, ctx.options.startDir)) : kpGetCWD(path);
  // Only a named directory can be missing; the current directory is accepted whatever its kind.
  report.dirFound = !report.given || kpGetDirType(dir) != kpDirNone;
  if (!report.dirFound) {
    kpDir holder = holderOf(path, absoluteName(query.dir, ctx.options.startDir));
    report.holder = dirName(holder);
    report.holderKind = kpGetDirType(holder);
    return report;
  }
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
      // The files come from the whole path here, while report.dir still holds the current
      // directory, so null is written instead of a misleading name.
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
  // Has no initial value: openPath must set it before it returns null, the one case in which it is
  // read.
  int code;
  kpPath path = openPath(ctx, code);
  if (path == nullptr) return code;
  const Options& o = ctx.options;
  LsQuery query;
  if (!o.operands.empty()) query.dir = o.operands[0];
  query.methods = o.methods;
  query.privates = o.privates;
  LsReport report = gatherLs(ctx, path, query);
  // A missing directory is reported through message even with JSON asked for, so nothing is
  // printed as a result. An empty listing, by contrast, still exits with kExitOk.
  if (!report.dirFound) {
    message("error", lsNotFoundText(report, query.dir));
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

/*
 * Runs the kpath subcommands: each run function builds a library path from the context, queries it
 * through the walk helpers or a library search, and prints text or JSON before returning an exit
 * code. The lookup, listing and watch commands share openPath, which loads the toolbox cache when
 * the context names one, while cache write and cache check fill in their own build requests. A
 * null path ends a command at once with the code the build has set. Watch is the one command with
 * state outside its function: the signal handler and the library's listener reach it through
 * variables of this namespace.
 */
#include "commands.h"

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <map>
#include <set>

#include "json.h"
#include "walk.h"

namespace kpath {

namespace {

// One file found by a visible search. kind is the type of the directory the file was found in, not
// of the file itself. In a list of hits the first is the winner and the rest are shadowed by it.
struct Hit {
  std::string file;
  kpDirType kind;
};

// Changes the ASCII letters A to Z and no other byte, so the result does not depend on the locale
// and multi-byte UTF-8 characters stay whole.
std::string lowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Cuts at the last dot, so "a.b.m" gives "a.b", while a name whose only dot comes first, such as
// ".rc", stays whole. It expects a bare file name: in a full name without an extension, a dot in a
// directory would be taken for the start of one.
std::string withoutExtension(const std::string& file) {
  size_t dot = file.rfind('.');
  return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

// compare stops at the end of text, so a text shorter than the prefix is simply unequal, and an
// empty prefix matches everything.
bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// A directory of the path by the name the user gave: as written (made
// absolute), else with symbolic links resolved.
kpDir findDir(kpPath path, const std::string& absolute) {
  kpDir dir = kpFindDirFullName(path, absolute.c_str());
  if (kpGetDirType(dir) != kpDirNone) return dir;
  char resolved[PATH_MAX];
  // When the name cannot be resolved, dir keeps the kpDirNone result of the first lookup, which is
  // what callers test for.
  if (realpath(absolute.c_str(), resolved) != nullptr) {
    dir = kpFindDirFullName(path, resolved);
  }
  return dir;
}

// A null name from the library becomes an empty string, which visibleHits takes as a search from
// no directory.
std::string cwdName(kpPath path) {
  char buffer[KP_FULL_NAME_BUFFER_SIZE];
  const char* name = kpGetCWDName(path, buffer, sizeof buffer);
  return name != nullptr ? std::string(name) : std::string();
}

// Every file a visible search from scope (a directory name, or empty for no
// directory) finds for name, in precedence order; at most one unless all.
bool visibleHits(kpPath path, const std::string& scope, const std::string& name,
                 const char** extensions, bool all, std::vector<Hit>& hits) {
  kpSearch* search = kpCreateDirnameVisibleSearch(path, scope.empty() ? nullptr : scope.c_str(),
                                                  name.c_str(), extensions, kpCheckReadable);
  // False means that no search could be made for this name. A search that finds nothing is
  // different: it returns true and leaves hits as it was.
  if (search == nullptr) return false;
  char buffer[KP_FULL_NAME_BUFFER_SIZE];
  kpDir dir;
  while (kpFindNextFile(search, &dir, buffer) != 0) {
    // The next round overwrites buffer, so the hit takes its own copy of the name.
    hits.push_back(Hit{buffer, kpGetDirType(dir)});
    if (!all) break;
  }
  kpDestroySearch(&search);
  return true;
}

// Gives the query commands their path. The toolbox prefix and the loading flag are set together,
// and only when the context names a cache file; otherwise the request keeps its defaults. When the
// result is null, exitCode is what the command must return.
kpPath openPath(Context& ctx, int& exitCode) {
  BuildRequest request;
  if (!ctx.cacheFile.empty()) {
    request.preFrozenPrefix = ctx.toolbox.c_str();
    request.loadCache = true;
  }
  return buildPath(ctx, request, exitCode);
}

void printJson(const Json& json) { json.print(stdout); }

}  // namespace

// Turns a dotted name into the slash form the searches take, keeping a known extension at the end.
// With "m" among the extensions, "pkg.fun.m" becomes "pkg/fun.m", "pkg.fun" becomes "pkg/fun" and
// "fun.m" stays as it is. A name that already holds a slash, or whose only dot comes first, is
// returned unchanged.
std::string searchName(const std::string& name, const std::vector<std::string>& extensions) {
  if (name.find('/') != std::string::npos) return name;
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name;
  std::string extension = name.substr(dot + 1);
  std::string stem = name;
  // The comparison is exact, so with only "m" known, "fun.M" is read as M inside fun and becomes
  // "fun/M".
  bool keepLast = std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
  if (keepLast) stem = name.substr(0, dot);
  std::replace(stem.begin(), stem.end(), '.', '/');
  return keepLast ? stem + "." + extension : stem;
}

// ---- which

int runWhich(Context& ctx) {
  int code;
  kpPath path = openPath(ctx, code);
  if (path == nullptr) return code;
  const Options& o = ctx.options;
  std::string name = searchName(o.operands[0], ctx.extensionStorage);
  std::string scope;
  // Which file wins can depend on where the search starts. Without a directory given by the user,
  // that is the current directory as the path knows it.
  if (o.from.empty()) {
    scope = cwdName(path);
  } else {
    std::string absolute = absoluteName(o.from, o.startDir);
    kpDir dir = findDir(path, absolute);
    // A directory outside the path is no error: its absolute name still serves as the scope, after
    // a warning. One that is found is passed on under the path's own name for it, which may differ
    // from the user's spelling when a symbolic link was resolved.
    if (kpGetDirType(dir) == kpDirNone) {
      message("warning", o.from + " is not a directory of the path; resolving from outside it");
      scope = absolute;
    } else {
      scope = dirName(dir);
    }
  }
  std::vector<Hit> hits;
  // A name the library cannot search for counts as wrong usage, apart from the not-found code
  // returned for an empty result.
  if (!visibleHits(path, scope, name, ctx.extensionList(), o.all, hits)) {
    message(nullptr, "which: cannot search for '" + o.operands[0] + "'");
    return kExitUsage;
  }
  if (o.json) {
    Json json = Json::object();
    json.set("name", Json::string(o.operands[0]));
    json.set("from", Json::stringOrNull(scope));
    // The winner stands here whether or not all candidates were asked for; with the full list it
    // repeats the first candidate.
    json.set("file", hits.empty() ? Json() : Json::string(hits[0].file));
    if (o.all) {
      Json list = Json::array();
      for (size_t i = 0; i < hits.size(); ++i) {
        Json hit = Json::object();
        hit.set("file", Json::string(hits[i].file));
        hit.set("kind", Json::string(kindLabel(hits[i].kind)));
        hit.set("winner", Json::boolean(i == 0));
        list.push(hit);
      }
      json.set("candidates", list);
    }
    printJson(json);
  } else if (!hits.empty()) {
    if (!o.all) {
      printf("%s\n", hits[0].file.c_str());
    } else {
      for (size_t i = 0; i < hits.size(); ++i) {
        printf("%-9s %-8s %s\n", i == 0 ? "winner" : "shadowed", kindLabel(hits[i].kind),
               hits[i].file.c_str());
      }
    }
  }
  // In JSON mode the object with a null file has already been printed, so only the exit code adds
  // that nothing was found.
  if (hits.empty()) {
    if (!o.json) message(nullptr, o.operands[0] + ": not found");
    return kExitNotFound;
  }
  return kExitOk;
}

// ---- path

int runPath(Context& ctx) {
  int code;
  kpPath path = openPath(ctx, code);
  if (path == nullptr) return code;
  std::vector<kpDir> dirs = pathDirs(path);
  Json list = Json::array();
  if (!ctx.options.json) {
    printf("%3s  %-4s  %5s  %7s  %8s  %7s  %s\n", "#", "kind", "files", "classes", "packages",
           "private", "directory");
  }
  // Positions count from zero in both outputs. The class and package counts cover only the
  // directories directly inside this one, and the file and private counts only files that match
  // the extension list.
  for (size_t i = 0; i < dirs.size(); ++i) {
    const kpDir& dir = dirs[i];
    size_t files = filesOf(dir, ctx.extensionList()).size();
    size_t classes = classDirsOf(dir).size();
    size_t packages = packageDirsOf(dir).size();
    size_t privates = privateFilesOf(dir, ctx.extensionList()).size();
    std::string name = dirName(dir);
    const char* kind = kindLabel(kpGetDirType(dir));
    if (ctx.options.json) {
      Json entry = Json::object();
      entry.set("position", Json::number(static_cast<long long>(i)));
      entry.set("kind", Json::string(kind));
      entry.set("dir", Json::string(name));
      entry.set("files", Json::number(static_cast<long long>(files)));
      entry.set("classes", Json::number(static_cast<long long>(classes)));
      entry.set("packages", Json::number(static_cast<long long>(packages)));
      entry.set("private", Json::number(static_cast<long long>(privates)));
      entry.set("frozen", Json::boolean(kpIsFrozen(dir)));
      list.push(entry);
    } else {
      printf("%3zu  %-4s  %5zu  %7zu  %8zu  %7zu  %s\n", i, kind, files, classes, packages,
             privates, name.c_str());
    }
  }
  if (ctx.options.json) {
    Json json = Json::object();
    json.set("directories", list);
    printJson(json);
  }
  return kExitOk;
}

// ---- shadows

namespace {

// emplace keeps an existing entry, so the first spelling met is the one searched and shown. "Foo"
// followed by "foo" leaves a single entry, "foo" to "Foo", and the name is reported once.
void addName(std::map<std::string, std::string>& names, const std::string& name) {
  names.emplace(lowerCase(name), name);
}

// Collects the files of a package and of the packages inside it, building the slash form that the
// search takes. A file f.m in a package with base name sub, inside one with base name pkg, is
// added as "pkg/sub/f".
void addPackageNames(std::map<std::string, std::string>& names, const kpDir& package,
                     const std::string& prefix, const char** extensions) {
  for (const std::string& f : filesOf(package, extensions)) {
    addName(names, prefix + "/" + withoutExtension(lastComponent(f)));
  }
  for (const kpDir& inner : packageDirsOf(package)) {
    addPackageNames(names, inner, prefix + "/" + kpGetBaseDirName(inner), extensions);
  }
}

}  // namespace

int runShadows(Context& ctx) {
  int code;
  kpPath path = openPath(ctx, code);
  if (path == nullptr) return code;
  // The work is done in two passes. This one only collects candidate names; the next asks the
  // library which files each name reaches, so the order of precedence comes from the search and is
  // not worked out here. The map also sorts the report by lower-cased name.
  std::map<std::string, std::string> names;  // lower-cased -> as spelled first
  for (const kpDir& dir : pathDirs(path)) {
    for (const std::string& f : filesOf(dir, ctx.extensionList())) {
      addName(names, withoutExtension(lastComponent(f)));
    }
    for (const kpDir& c : classDirsOf(dir)) addName(names, kpGetBaseDirName(c));
    for (const kpDir& p : packageDirsOf(dir)) {
      addPackageNames(names, p, kpGetBaseDirName(p), ctx.extensionList());
    }
  }
  Json list = Json::array();
  for (const auto& entry : names) {
    std::vector<Hit> hits;
    // The empty scope makes the search start from no directory, so the report does not depend on
    // the current one. The result needs no test: if no search can be made, hits stays empty and
    // the name is passed over below.
    visibleHits(path, std::string(), entry.second, ctx.extensionList(), true, hits);
    if (hits.size() < 2) continue;
    // Shown in the dotted form a user types: "pkg/sub/f" becomes "pkg.sub.f".
    std::string shown = entry.second;
    std::replace(shown.begin(), shown.end(), '/', '.');
    if (ctx.options.json) {
      Json files = Json::array();
      for (size_t i = 0; i < hits.size(); ++i) {
        Json hit = Json::object();
        hit.set("file", Json::string(hits[i].file));
        hit.set("kind", Json::string(kindLabel(hits[i].kind)));
        hit.set("winner", Json::boolean(i == 0));
        files.push(hit);
      }
      Json item = Json::object();
      item.set("name", Json::string(shown));
      item.set("files", files);
      list.push(item);
    } else {
      printf("%s\n", shown.c_str());
      for (size_t i = 0; i < hits.size(); ++i) {
        printf("  %-9s %-8s %s\n", i == 0 ? "winner" : "shadowed", kindLabel(hits[i].kind),
               hits[i].file.c_str());
      }
    }
  }
  if (ctx.options.json) {
    Json json = Json::object();
    json.set("shadows", list);
    printJson(json);
  }
  // Shadowed names are a finding and not a failure, so the exit code is the same with or without
  // them.
  return kExitOk;
}

// ---- class

int runClass(Context& ctx) {
  int code;
  kpPath path = openPath(ctx, code);
  if (path == nullptr) return code;
  const std::string& name = ctx.options.operands[0];
  char file[KP_FULL_NAME_BUFFER_SIZE];
  // Emptied first so that a class found without a file name can be recognised below by its empty
  // string.
  file[0] = '\0';
  bool found = kpGetClassFile(path, name.c_str(), file, sizeof file, ctx.extensionList());
  if (ctx.options.json) {
    Json json = Json::object();
    json.set("class", Json::string(name));
    json.set("file", found ? Json::stringOrNull(file) : Json());
    printJson(json);
  } else if (found) {
    printf("%s\n", file[0] != '\0' ? file : "(found, but its full name is not available)");
  } else {
    message(nullptr, name + ": no class definition found");
  }
  // The exit code follows found alone, so a class whose file name is not available still counts as
  // a success.
  return found ? kExitOk : kExitNotFound;
}

// ---- ls

int runLs(Context& ctx) {
  int code;
  kpPath path = openPath(ctx, code);
  if (path == nullptr) return code;
  const Options& o = ctx.options;
  kpDir dir;
  bool given = !o.operands.empty();
  if (given) {
    dir = findDir(path, absoluteName(o.operands[0], o.startDir));
    if (kpGetDirType(dir) == kpDirNone) {
      message(nullptr, "ls: " + o.operands[0] + ": not a directory of the path");
      return kExitNotFound;
    }
  } else {
    dir = kpGetCWD(path);
  }
  // When both options are set, methods take precedence. With a directory given, the files come
  // from its class directories or its private directory; without one, they are gathered from the
  // whole path, by a method search or by visiting each path directory.
  if (o.methods || o.privates) {
    std::vector<std::string> files;
    if (o.methods && given) {
      for (const kpDir& c : classDirsOf(dir)) {
        for (const std::string& f : filesOf(c, ctx.extensionList())) files.push_back(f);
      }
    } else if (o.methods) {
      kpSearch* search = kpCreateMethodSearch(path, nullptr, ctx.extensionList(), kpNoReadCheck);
      char buffer[KP_FULL_NAME_BUFFER_SIZE];
      kpDir where;
      // The null test sits in the loop condition so that a search that could not be made gives an
      // empty listing.
      while (search != nullptr && kpFindNextFile(search, &where, buffer) != 0) {
        files.push_back(buffer);
      }
      kpDestroySearch(&search);
    } else if (given) {
      files = privateFilesOf(dir, ctx.extensionList());
    } else {
      for (const kpDir& d : pathDirs(path)) {
        for (const std::string& f : privateFilesOf(d, ctx.extensionList())) files.push_back(f);
      }
    }
    if (o.json) {
      Json list = Json::array();
      for (const std::string& f : files) list.push(Json::string(f));
      Json json = Json::object();
      // Null without an operand, because the files then come from many directories; dir holds the
      // current directory in that case, which would be misleading here.
      json.set("dir", given ? Json::string(dirName(dir)) : Json());
      json.set(o.methods ? "methods" : "private", list);
      printJson(json);
    } else {
      for (const std::string& f : files) printf("%s\n", f.c_str());
    }
    return kExitOk;
  }
  // Entries keep the order in which they are gathered: files, packages, classes, the private
  // directory, then plain subdirectories. A trailing slash marks a directory. The kinds are string
  // literals, so holding bare pointers to them is enough.
  std::vector<std::pair<std::string, const char*>> entries;
  for (const std::string& f : filesOf(dir, nullptr)) entries.emplace_back(lastComponent(f), "file");
  for (const kpDir& p : packageDirsOf(dir)) {
    entries.emplace_back(lastComponent(dirName(p)) + "/", "package");
  }
  for (const kpDir& c : classDirsOf(dir)) {
    entries.emplace_back(lastComponent(dirName(c)) + "/", "class");
  }
  kpDir p = privateDirOf(dir);
  // privateDirOf hands back a directory of type kpDirNone when there is no private directory, so
  // the type has to be tested before the name is used.
  if (kpGetDirType(p) != kpDirNone)
    entries.emplace_back(lastComponent(dirName(p)) + "/", "private");
  for (const std::string& s : subdirsOf(dir)) entries.emplace_back(lastComponent(s) + "/", "dir");
  if (o.json) {
    Json list = Json::array();
    for (const auto& e : entries) {
      Json item = Json::object();
      item.set("name", Json::string(e.first));
      item.set("kind", Json::string(e.second));
      list.push(item);
    }
    Json json = Json::object();
    json.set("dir", Json::string(dirName(dir)));
    json.set("kind", Json::string(kindLabel(kpGetDirType(dir))));
    json.set("entries", list);
    printJson(json);
  } else {
    for (const auto& e : entries) printf("%s\n", e.first.c_str());
  }
  return kExitOk;
}

// ---- cache write

namespace {

// stat follows symbolic links, so a link to a directory counts as one. A name that cannot be
// examined gives false.
bool isDirectory(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Asks the class test about every program file of a directory tree, so the
// cache records which are class definitions. Returns how many are.
int noteClassDefinitions(kpPath path, const kpDir& dir, const char** extensions) {
  int classes = 0;
  for (const std::string& f : filesOf(dir, extensions)) {
    if (kpIsFileClassdef(path, f.c_str())) ++classes;
  }
  // The walk goes down through class and package directories at every depth. Private directories
  // and plain subdirectories are not entered, so their files are neither asked about nor counted.
  for (const kpDir& c : classDirsOf(dir)) classes += noteClassDefinitions(path, c, extensions);
  for (const kpDir& p : packageDirsOf(dir)) classes += noteClassDefinitions(path, p, extensions);
  return classes;
}

// Writing and checking both take their directories from here, so given the same context a check
// looks at the set that a write would cover.
std::vector<std::string> cacheDirs(Context& ctx) {
  return ctx.dirs.empty() ? toolboxDirs(ctx.toolbox) : ctx.dirs;
}

}  // namespace

int runCacheWrite(Context& ctx) {
  const std::string& file = ctx.options.operands[0];
  if (!isDirectory(ctx.toolbox)) {
    message(nullptr, "cache write: " + ctx.toolbox + ": not a directory");
    return kExitFailure;
  }
  std::vector<std::string> dirs = cacheDirs(ctx);
  BuildRequest request;
  request.preFrozenPrefix = ctx.toolbox.c_str();
  request.dirs = &dirs;
  int code;
  kpPath path = buildPath(ctx, request, code);
  if (path == nullptr) return code;
  // The closing slash keeps siblings out: with the toolbox at /r/toolbox, /r/toolbox/a matches but
  // /r/toolbox2/a does not.
  std::string under = ctx.toolbox + "/";
  int written = 0;
  int classes = 0;
  for (const kpDir& dir : pathDirs(path)) {
    // The path can also hold directories of other types or outside the toolbox; those are neither
    // frozen nor counted.
    if (kpGetDirType(dir) != kpDirPath || !startsWith(dirName(dir), under)) continue;
    // Freezing and the class test both have to come before the write, since the cache file is made
    // from the state of the path at that moment.
    kpFreeze(dir);
    classes += noteClassDefinitions(path, dir, ctx.extensionList());
    ++written;
  }
  // Only a warning: the write still goes ahead and reports zero directories.
  if (written == 0) message("warning", "no directory under " + ctx.toolbox + " is on the path");
  std::string target = absoluteName(file, ctx.options.startDir);
  bool ok = kpWritePathToCacheFile(path, target.c_str());
  if (ctx.options.json) {
    Json json = Json::object();
    json.set("cache", Json::string(target));
    json.set("root", Json::string(ctx.root));
    json.set("written", Json::boolean(ok));
    json.set("directories", Json::number(written));
    json.set("classes", Json::number(classes));
    printJson(json);
  } else if (ok) {
    printf("wrote %s: %d director%s under %s, %d class definition%s\n", target.c_str(), written,
           written == 1 ? "y" : "ies", ctx.toolbox.c_str(), classes, classes == 1 ? "" : "s");
  }
  // The JSON object has been printed by now with written set to false; the message and the exit
  // code come on top of it.
  if (!ok) {
    message(nullptr, "cache write: cannot write " + target);
    return kExitFailure;
  }
  return kExitOk;
}

// ---- cache check

namespace {

// Reads the decimal number that follows a known prefix: "TotalDirLookupHits = 42" gives 42. Text
// after the digits is ignored, and a prefix with no number behind it gives 0. When the prefix does
// not match, value is left untouched.
bool readNumber(const std::string& line, const std::string& prefix, long& value) {
  if (!startsWith(line, prefix)) return false;
  value = strtol(line.c_str() + prefix.size(), nullptr, 10);
  return true;
}

// Compares only the start of a line, because the rest varies with the file and the cause.
bool isLoadError(const std::string& line) {
  static const char* const kinds[] = {"Error occurred loading",
                                      "Cache file ignored",
                                      "Encountered unexpected",
                                      "Found unexpected tokens",
                                      "Failed to find closing",
                                      "Name too long",
                                      "Unable to open Toolbox Path Cache file"};
  for (const char* k : kinds) {
    if (startsWith(line, k)) return true;
  }
  return false;
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "" : ", ") + s;
  return out;
}

// One directory whose cached listing differs from the disk. added holds what is on disk but not in
// the cache, removed what the cache still lists but the disk no longer has.
struct Stale {
  std::string dir;
  std::vector<std::string> added;
  std::vector<std::string> removed;
};

}  // namespace

int runCacheCheck(Context& ctx) {
  std::string file = absoluteName(ctx.options.operands[0], ctx.options.startDir);
  // The build takes the name of the cache file from the context, so it has to be set before the
  // first request.
  ctx.cacheFile = file;
  std::vector<std::string> dirs = cacheDirs(ctx);
  std::vector<std::string> loadLines;
  std::vector<std::string> lines;
  std::vector<Stale> stale;
  bool loaded = false;
  int code = kExitOk;
  {
    // While this block runs, the library's report is collected instead of reaching the user; the
    // lines are sorted into counters, errors and missing directories further down.
    StderrCapture capture;
    // Switched on before the build, so that the loading of the cache is itself reported.
    kpEnableToolboxCacheDiagnosticStatusReport(true);
    BuildRequest request;
    request.preFrozenPrefix = ctx.toolbox.c_str();
    request.loadCache = true;
    request.dirs = &dirs;
    request.cacheLines = &loadLines;
    kpPath cached = buildPath(ctx, request, code);
    if (cached == nullptr) return code;
    // A path that is not null does not prove that the cache was used, so the mode is asked for
    // separately.
    loaded = kpInToolboxCacheMode();

    // The same directories straight from the file system.
    BuildRequest direct;
    // This second path has its own name, sets no current directory and asks for no cache, so it
    // can stand beside the first as the reference for the comparison.
    direct.name = "kpath-files";
    direct.setCwd = false;
    direct.dirs = &dirs;
    kpPath files = buildPath(ctx, direct, code);
    if (files == nullptr) return code;
    std::string under = ctx.toolbox + "/";
    for (const kpDir& dir : pathDirs(cached)) {
      std::string name = dirName(dir);
      if (kpGetDirType(dir) != kpDirPath || !startsWith(name, under)) continue;
      std::vector<std::string> before = snapshot(dir);
      std::vector<std::string> now = snapshot(kpFindDirFullName(files, name.c_str()));
      Stale s;
      s.dir = name;
      // set_difference needs both lists sorted in the same order, which snapshot has to provide.
      // With a.m and b.m in the cache and b.m and c.m on disk, c.m is added and a.m is removed.
      std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                          std::back_inserter(s.added));
      std::set_difference(before.begin(), before.end(), now.begin(), now.end(),
                          std::back_inserter(s.removed));
      if (!s.added.empty() || !s.removed.empty()) stale.push_back(s);
    }
    // Done while the report is still on and being captured, so that whatever this step reports is
    // among the lines read below.
    if (loaded) kpRevertFromToolboxCache(cached);
    kpEnableToolboxCacheDiagnosticStatusReport(false);
    lines = capture.finish();
  }
  // Lines from loading go in front, which restores the order in which things happened.
  lines.insert(lines.begin(), loadLines.begin(), loadLines.end());

  long directories = 0;
  long lookups = 0;
  long hits = 0;
  std::vector<std::string> missing;
  std::vector<std::string> errors;
  const std::string notFound = " not found in Toolbox Path Cache";
  for (const std::string& line : lines) {
    // Set only when readNumber returns true, so it is read nowhere but in the branches that
    // matched. If a counter is reported more than once, the last line counts.
    long value;
    if (readNumber(line, "Toolbox Path Cache contains ", value)) {
      directories = value;
    } else if (readNumber(line, "TotalDirLookupRequests = ", value)) {
      lookups = value;
    } else if (readNumber(line, "TotalDirLookupHits = ", value)) {
      hits = value;
    } else if (isLoadError(line)) {
      errors.push_back(line);
    } else if (line.size() > notFound.size() &&
               line.compare(line.size() - notFound.size(), notFound.size(), notFound) == 0) {
      // Cuts the fixed ending off and keeps the directory: "/r/toolbox/a not found in Toolbox Path
      // Cache" gives "/r/toolbox/a". The test requires a longer line than the ending, so the name
      // kept is never empty.
      missing.push_back(line.substr(0, line.size() - notFound.size()));
    }
  }
  // Loading alone is not enough: one reported error, one directory the cache lacks or one stale
  // listing makes the check fail.
  bool good = loaded && errors.empty() && missing.empty() && stale.empty();
  if (ctx.options.json) {
    Json json = Json::object();
    json.set("cache", Json::string(file));
    json.set("root", Json::string(ctx.root));
    json.set("loaded", Json::boolean(loaded));
    json.set("directories", Json::number(directories));
    json.set("lookups", Json::number(lookups));
    json.set("hits", Json::number(hits));
    Json m = Json::array();
    for (const std::string& d : missing) m.push(Json::string(d));
    json.set("missing", m);
    Json st = Json::array();
    for (const Stale& s : stale) {
      Json item = Json::object();
      item.set("dir", Json::string(s.dir));
      Json added = Json::array();
      for (const std::string& a : s.added) added.push(Json::string(a));
      Json removed = Json::array();
      for (const std::string& r : s.removed) removed.push(Json::string(r));
      item.set("added", added);
      item.set("removed", removed);
      st.push(item);
    }
    json.set("stale", st);
    Json e = Json::array();
    for (const std::string& err : errors) e.push(Json::string(err));
    json.set("errors", e);
    printJson(json);
  } else {
    // The counters are printed only after a successful load. The JSON form carries them in both
    // cases, as zero when no line gave a value.
    if (loaded) {
      printf("loaded %s: %ld directories\n", file.c_str(), directories);
      printf("lookups: %ld, answered from the cache: %ld\n", lookups, hits);
    } else {
      printf("not loaded: %s\n", file.c_str());
    }
    for (const std::string& err : errors) printf("error: %s\n", err.c_str());
    for (const std::string& d : missing) printf("not in the cache: %s\n", d.c_str());
    for (const Stale& s : stale) {
      printf("stale: %s", s.dir.c_str());
      if (!s.added.empty()) printf("; added %s", joined(s.added).c_str());
      if (!s.removed.empty()) printf("; removed %s", joined(s.removed).c_str());
      printf("\n");
    }
    if (good) printf("the cache matches the file system\n");
  }
  return good ? kExitOk : kExitFailure;
}

// ---- watch

namespace {

// The type and qualifier that the C standard asks for in a variable that a signal handler writes
// and the main loop reads.
volatile sig_atomic_t stopRequested = 0;
// The listener receives only an event and a directory, so the choice of output has to reach it
// from outside.
bool watchJson = false;
// What each directory held when it was last seen: its files and plain
// subdirectories (class, package and private directories report their own
// additions and removals).
std::map<std::string, std::vector<std::string>> known;

// Does nothing but set the flag; leaving the loop and cancelling the interest are left to
// runWatch.
void onSignal(int) { stopRequested = 1; }

// Sorted because the listener compares two of these lists with set_difference. The slash keeps a
// subdirectory apart from a file, so replacing a file x with a directory x shows as one removal
// and one addition.
std::vector<std::string> shallowEntries(const kpDir& dir) {
  std::vector<std::string> entries;
  for (const std::string& f : filesOf(dir, nullptr)) entries.push_back(lastComponent(f));
  for (const std::string& s : subdirsOf(dir)) entries.push_back(lastComponent(s) + "/");
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Records a directory and, under their own names, the package, class and private directories below
// it at every depth. Each of them is then compared against its own entry when it is read again.
void remember(const kpDir& dir) {
  known[dirName(dir)] = shallowEntries(dir);
  std::vector<kpDir> nested = packageDirsOf(dir);
  for (const kpDir& c : classDirsOf(dir)) nested.push_back(c);
  kpDir p = privateDirOf(dir);
  if (kpGetDirType(p) != kpDirNone) nested.push_back(p);
  for (const kpDir& d : nested) remember(d);
}

void report(const char* what, const std::string& name, const std::vector<std::string>& added,
            const std::vector<std::string>& removed) {
  if (watchJson) {
    Json json = Json::object();
    json.set("event", Json::string(what));
    json.set("dir", Json::string(name));
    // Only a change carries the two lists. The text form needs no such test, as empty lists print
    // nothing.
    if (std::string(what) == "changed") {
      Json a = Json::array();
      for (const std::string& x : added) a.push(Json::string(x));
      Json r = Json::array();
      for (const std::string& x : removed) r.push(Json::string(x));
      json.set("added", a);
      json.set("removed", r);
    }
    fputs(json.dumpLine().c_str(), stdout);
  } else {
    printf("%-8s %s", what, name.c_str());
    for (const std::string& x : added) printf("  +%s", x.c_str());
    for (const std::string& x : removed) printf("  -%s", x.c_str());
    printf("\n");
  }
  // Output to a pipe or file is normally buffered in blocks, so without the flush a reader could
  // wait long after an event to see it.
  fflush(stdout);
}

void watchListener(kpEventType event, kpDir dir) {
  std::string name = dirName(dir);
  if (event == kpEventDirAdded) {
    // Taken as the starting point for this directory, so that its next reload reports only what
    // has changed since now.
    known[name] = shallowEntries(dir);
    report("added", name, {}, {});
  } else if (event == kpEventDirRemoved) {
    known.erase(name);
    report("removed", name, {}, {});
  } else if (event == kpEventDirReloaded) {
    // A directory changed within the last second or two is read again at
    // every refresh until its time stamp settles; only real differences are
    // reported.
    std::vector<std::string> now = shallowEntries(dir);
    // A reference, so the assignment below updates the map itself. For a directory not recorded
    // yet this creates an empty list, and everything in it is then reported as added.
    std::vector<std::string>& before = known[name];
    std::vector<std::string> added;
    std::vector<std::string> removed;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    std::set_difference(before.begin(), before.end(), now.begin(), now.end(),
                        std::back_inserter(removed));
    // Must follow both comparisons, which need the old list. From then on each difference is
    // reported once: after c.m has been announced, another reload with the same contents prints
    // nothing.
    before = now;
    if (!added.empty() || !removed.empty()) report("changed", name, added, removed);
  }
}

}  // namespace

int runWatch(Context& ctx) {
  int code;
  kpPath path = openPath(ctx, code);
  if (path == nullptr) return code;
  watchJson = ctx.options.json;
  // The starting state is recorded before the listener is registered; otherwise a first reload
  // would find no earlier list and report every existing entry as new.
  for (const kpDir& dir : pathDirs(path)) remember(dir);
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  kpRegisteredInterest interest = kpRegisterPathInterest(path, watchListener);
  message(nullptr, "watching " + std::to_string(kpGetNumPathDirs(path)) +
                       " directories; interrupt (Ctrl-C) to stop");
  double seconds = ctx.options.interval;
  while (!stopRequested) {
    struct timespec wait;
    // Splits the interval into whole seconds and the rest in nanoseconds, as nanosleep requires:
    // 1.5 gives 1 second and 500000000 nanoseconds.
    wait.tv_sec = static_cast<time_t>(seconds);
    wait.tv_nsec = static_cast<long>((seconds - static_cast<double>(wait.tv_sec)) * 1e9);
    // A stop signal ends the sleep early and skips the last refresh. Any other interrupting signal
    // only shortens the wait, and the refresh follows at once.
    if (nanosleep(&wait, nullptr) != 0 && errno == EINTR && stopRequested) break;
    // Directories found changed here are read again, and the listener reports what differs.
    kpRefreshAllDirectories(path, kpRefreshIfChanged);
  }
  kpCancelPathInterest(interest);
  return kExitOk;
}

}  // namespace kpath

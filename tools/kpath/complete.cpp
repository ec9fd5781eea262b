/*
 * Walks the path's directories and collects callable names that begin with a prefix into a set,
 * which sorts them and drops duplicates. Plain functions and class constructors are tested
 * directly, while packages are descended recursively under a growing dotted name. The print
 * command opens the path first and stops with the code openPath gave if that fails.
 */
#include "complete.h"

#include <stdio.h>

#include "names.h"
#include "path_build.h"
#include "walk.h"

namespace kpath {

namespace {

void addIfMatching(std::set<std::string>& out, const std::string& name, const std::string& prefix) {
  if (startsWith(name, prefix)) out.insert(name);
}

// The members of a package directory as "prefix.member"; a package that
// cannot hold a match is not walked.
void addPackage(std::set<std::string>& out, const kpDir& package, const std::string& qualified,
                const std::string& prefix, const char** extensions) {
  // Compares only the length both strings share, so a package is entered while the prefix is still
  // being typed and after it is complete. For package geo, the prefixes "ge" and "geo.di" both
  // pass, "gx" returns here, and an empty prefix lets everything through.
  std::string dotted = qualified + ".";
  size_t common = std::min(dotted.size(), prefix.size());
  if (dotted.compare(0, common, prefix, 0, common) != 0) return;
  for (const std::string& f : filesOf(package, extensions)) {
    addIfMatching(out, dotted + withoutExtension(lastComponent(f)), prefix);
  }
  for (const kpDir& c : classDirsOf(package)) {
    addIfMatching(out, dotted + kpGetBaseDirName(c), prefix);
  }
  // The recursion makes the same check on the longer name, so a branch that can't match ends at
  // its first level.
  for (const kpDir& inner : packageDirsOf(package)) {
    addPackage(out, inner, dotted + kpGetBaseDirName(inner), prefix, extensions);
  }
}

}  // namespace

std::set<std::string> completions(Context& ctx, kpPath path, const std::string& prefix) {
  std::set<std::string> out;
  for (const kpDir& dir : pathDirs(path)) {
    for (const std::string& f : filesOf(dir, ctx.extensionList())) {
      addIfMatching(out, withoutExtension(lastComponent(f)), prefix);
    }
    for (const kpDir& c : classDirsOf(dir)) addIfMatching(out, kpGetBaseDirName(c), prefix);
    // A package's own name is not added, only what is inside it.
    for (const kpDir& p : packageDirsOf(dir)) {
      addPackage(out, p, kpGetBaseDirName(p), prefix, ctx.extensionList());
    }
  }
  return out;
}

int runComplete(Context& ctx) {
  int code;
  kpPath path = openPath(ctx, code);
  if (path == nullptr) return code;
  std::string prefix = ctx.options.operands.empty() ? std::string() : ctx.options.operands[0];
  for (const std::string& name : completions(ctx, path, prefix)) printf("%s\n", name.c_str());
  return kExitOk;
}

const char* completeHelpText() {
  return "usage: kpath complete [PREFIX] [global options]\n"
         "\n"
         "Prints the names code can call along the path that begin with PREFIX\n"
         "(letter for letter), one per line, sorted: functions, class\n"
         "constructors, package members and package classes (pkg.name). Shell\n"
         "completion scripts call it.\n"
         "\n"
         "Exit status: 0 (also when nothing matches), 1 the output could not be\n"
         "written, 2 usage error.\n";
}

}  // namespace kpath

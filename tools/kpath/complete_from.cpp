/*
 * Adds one directory's private functions to the names that completions finds along the path, and
 * wraps the result as JSON. Both functions resolve the directory through scopeDir, so the reported
 * directory and the names agree.
 */
#include "complete_from.h"

#include "complete.h"
#include "names.h"
#include "walk.h"

namespace kpath {

namespace {

// An empty name must return before absoluteName, which would otherwise be given nothing to resolve
// against the start directory.
kpDir scopeDir(Context& ctx, kpPath path, const std::string& from) {
  if (from.empty()) return kpDir();
  return findDir(path, absoluteName(from, ctx.options.startDir));
}

}  // namespace

std::set<std::string> completionsFrom(Context& ctx, kpPath path, const std::string& prefix,
                                      const std::string& from) {
  std::set<std::string> names = completions(ctx, path, prefix);
  // A search from a directory looks in its private directory first.
  kpDir scope = scopeDir(ctx, path, from);
  for (const std::string& f : privateFilesOf(scope, ctx.extensionList())) {
    // A private function named like a public one merges with it, since the set keeps one entry.
    std::string name = withoutExtension(lastComponent(f));
    if (startsWith(name, prefix)) names.insert(name);
  }
  return names;
}

Json completionsJson(Context& ctx, kpPath path, const std::string& prefix,
                     const std::string& from) {
  Json json = Json::object();
  json.setName("prefix", prefix);
  kpDir scope = scopeDir(ctx, path, from);
  // A null "from" tells the reader that no directory was given or that the given one was not
  // found.
  if (kpGetDirType(scope) != kpDirNone) {
    json.setName("from", dirName(scope));
  } else {
    json.set("from", Json());
  }
  std::vector<std::string> names;
  for (const std::string& n : completionsFrom(ctx, path, prefix, from)) names.push_back(n);
  json.setNames("names", names);
  return json;
}

}  // namespace kpath

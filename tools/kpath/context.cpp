/*
 * Turns raw option text into the lists and absolute names in Context, resolving relative names
 * against the start directory. It appends to the lists, so ctx should start out empty.
 */
#include "context.h"

#include "names.h"

namespace kpath {

bool resolveContext(const Options& options, Context& ctx, std::string& error) {
  ctx.options = options;
  const std::string& base = options.startDir;
  for (std::string e : splitList(options.ext, ',')) {
    if (e[0] == '.') e.erase(0, 1);
    ctx.extensionStorage.push_back(e);
  }
  if (ctx.extensionStorage.empty()) {
    error = "option '--ext' needs at least one extension";
    return false;
  }
  // These pointers refer into extensionStorage, so they are taken once it is full; growing it
  // later could leave them dangling.
  for (const std::string& e : ctx.extensionStorage) ctx.extensions.push_back(e.c_str());
  ctx.extensions.push_back(nullptr);
  for (const std::string& d : splitList(options.pathList, ':')) {
    ctx.dirs.push_back(absoluteName(d, base));
  }
  if (!options.cwd.empty()) ctx.cwd = absoluteName(options.cwd, base);
  if (!options.root.empty()) {
    ctx.root = absoluteName(options.root, base);
    // A root of "/" is handled apart to avoid "//toolbox".
    ctx.toolbox = ctx.root == "/" ? "/toolbox" : ctx.root + "/toolbox";
  }
  if (!options.cache.empty()) ctx.cacheFile = absoluteName(options.cache, base);
  return true;
}

}  // namespace kpath

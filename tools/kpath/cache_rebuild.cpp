#include "cache_rebuild.h"

#include "names.h"
#include "quote.h"

namespace kpath {

namespace {

bool shellSafe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string("_./:@+,=-%").find(c) != std::string::npos;
}

// The word as a shell reads it back: as it is when it holds only safe
// characters, else in single quotes. A name that is not plain text keeps
// its escaped form.
std::string shellWord(const std::string& word) {
  if (shown(word) != word) return shown(word);
  bool safe = !word.empty();
  for (char c : word) safe = safe && shellSafe(c);
  if (safe) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string cacheRebuildCommand(const Context& ctx) {
  std::string command =
      "kpath cache write " + shellWord(ctx.cacheFile) + " --root " + shellWord(ctx.root);
  std::string under = ctx.toolbox + "/";
  std::string dirs;
  for (const std::string& dir : ctx.dirs) {
    if (startsWith(dir, under)) dirs += (dirs.empty() ? "" : ":") + dir;
  }
  if (!dirs.empty()) command += " --path " + shellWord(dirs);
  if (ctx.options.ext != Options().ext) command += " --ext " + shellWord(ctx.options.ext);
  return command;
}

}  // namespace kpath

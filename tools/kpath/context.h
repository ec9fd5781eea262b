// What a command works on, resolved from the command line: extensions,
// directories, the current directory, the cache and its root.
#ifndef KPATH_CONTEXT_H
#define KPATH_CONTEXT_H

#include <string>
#include <vector>

#include "options.h"

namespace kpath {

// Exit codes.
enum { kExitOk = 0, kExitNotFound = 1, kExitFailure = 1, kExitUsage = 2 };

struct Context {
  Options options;
  std::vector<std::string> extensionStorage;
  std::vector<const char*> extensions;  // null-terminated
  std::vector<std::string> dirs;        // absolute
  std::string cwd;                      // absolute, or empty
  std::string cacheFile;                // absolute, or empty
  std::string root;                     // absolute, or empty
  std::string toolbox;                  // root + "/toolbox", or empty

  const char** extensionList() { return extensions.data(); }
};

// Fills ctx from the options. False on a usage error (with the reason).
bool resolveContext(const Options& options, Context& ctx, std::string& error);

}  // namespace kpath

#endif

// Setting kpath up: the POSIX host, the library's messages, names from the
// command line, and building the path the command works on.
#ifndef KPATH_SESSION_H
#define KPATH_SESSION_H

#include <stdio.h>

#include <string>
#include <vector>

#include "bxkpath.h"
#include "options.h"

namespace kpath {

// Exit codes.
enum { kExitOk = 0, kExitNotFound = 1, kExitFailure = 1, kExitUsage = 2 };

// Installs the POSIX host. Library messages go to the stream kpath had as
// stderr when it started, as "kpath: warning: ..." (and "kpath: error: ...",
// "kpath: ..."), also while stderr itself is captured.
void installHost();
// Writes "kpath: <kind>: <text>" (kind may be null) on that stream.
void message(const char* kind, const std::string& text);

// The name made absolute against base and cleaned of "." and ".." elements
// and repeated or trailing '/', without consulting the file system.
std::string absoluteName(const std::string& name, const std::string& base);
// Non-empty elements of a list separated by sep.
std::vector<std::string> splitList(const std::string& list, char sep);
// Every plain directory below toolbox (not toolbox itself; not @, +, private
// or dot directories), sorted, found on the file system.
std::vector<std::string> toolboxDirs(const std::string& toolbox);

// Collects what the library's diagnostic printer writes on stderr while it
// is alive (the toolbox cache reports through it).
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  // Stops capturing and returns the lines written.
  std::vector<std::string> finish();

 private:
  int saved_ = -1;
  FILE* file_ = nullptr;
};

// What a command works on, resolved from the options.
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

struct BuildRequest {
  const char* name = "kpath";
  const char* preFrozenPrefix = nullptr;
  bool loadCache = false;  // ctx.cacheFile for ctx.root
  bool setCwd = true;
  const std::vector<std::string>* dirs = nullptr;  // null: ctx.dirs
  // Where the cache's load report goes; null: printed as warnings.
  std::vector<std::string>* cacheLines = nullptr;
};

// Creates and fills a path. On failure returns the null path and sets
// exitCode (the reason is already printed).
kpPath buildPath(Context& ctx, const BuildRequest& request, int& exitCode);

// Reports cache diagnostic lines as warnings.
void reportCacheLines(const std::vector<std::string>& lines);

}  // namespace kpath

#endif

// Building the path a command works on: created, the toolbox cache loaded
// if asked, the current directory set, the directories added, with a
// progress line on a terminal while it takes long.
#ifndef KPATH_PATH_BUILD_H
#define KPATH_PATH_BUILD_H

#include <string>
#include <vector>

#include "bxkpath.h"
#include "context.h"

namespace kpath {

struct BuildRequest {
  const char* name = "kpath";
  const char* preFrozenPrefix = nullptr;
  bool loadCache = false;  // ctx.cacheFile for ctx.root
  bool setCwd = true;
  const std::vector<std::string>* dirs = nullptr;  // null: ctx.dirs
  // Where the cache's load report goes; null: printed as warnings, a load
  // that failed as one warning naming the file and the cause.
  std::vector<std::string>* cacheLines = nullptr;
  // The listing callback of the path; null: the POSIX host's.
  kpReadDirectoryFcn readDirectory = nullptr;
  // Set when the cache file is not even offered to the library (missing,
  // not a regular file): the cause.
  std::string* cacheRefusal = nullptr;
};

// Creates and fills a path. On failure returns the null path and sets
// exitCode (the reason is already printed).
kpPath buildPath(Context& ctx, const BuildRequest& request, int& exitCode);

// The path of the query commands: ctx's directories, through the cache when
// --cache is given. A cache that cannot be loaded is one warning and the
// answers come from the disk; a loaded cache whose directories changed on
// disk after it was written is a warning with how to rebuild it (one stat
// per cached directory). An empty path is a warning too. For `which`, the
// listings that cannot hold an answer are filed empty (which_dirs.h).
kpPath openPath(Context& ctx, int& exitCode);

// The prefix of the directories a loaded toolbox cache holds frozen (empty
// without a cache).
std::string frozenPrefixOf(const Context& ctx);

// Why the cache file did not load, right after the load: from the
// library's outcome and the report lines the load printed.
std::string loadFailureCause(const std::string& file, const std::vector<std::string>& lines);
// True for the lines a load prints around its outcome (its start, the
// generic pair after a failure), which are not a cause.
bool isLoadReportLine(const std::string& line);

// Reports cache diagnostic lines as warnings.
void reportCacheLines(const std::vector<std::string>& lines);

}  // namespace kpath

#endif

// A complete host of libbxkpath, as docs/embedding.md walks through it:
// install the I/O callbacks and message functions, create a path, listen to
// its events, resolve names, look up a class, and take a toolbox tree from
// a cache file.
//
//   embed_example TREE CACHE_FILE
//
// TREE is examples/demo-tree; CACHE_FILE is where the toolbox cache goes.
// The program checks what it finds and exits with 1 when something is not
// as the demo tree says.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "bxkpath.h"
#include "bxkpath/posix_host.h"

namespace {

int failures = 0;

void expect(const std::string& what, const std::string& got, const std::string& want) {
  printf("  %-28s %s\n", what.c_str(), got.empty() ? "(nothing)" : got.c_str());
  if (got != want) {
    printf("    expected %s\n", want.c_str());
    ++failures;
  }
}

// Listeners get every change of a path: directories added, read again,
// removed, the current directory changing, the path going away.
int directoriesAdded = 0;
void onPathEvent(kpEventType event, kpDir dir) {
  if (event == kpEventDirAdded) ++directoriesAdded;
  if (event == kpEventDirReloaded) {
    char name[KP_FULL_NAME_BUFFER_SIZE];
    printf("  reloaded %s\n", kpGetDirName(dir, name));
  }
}

// The first file that code in directory `from` gets for `name`.
std::string resolve(kpPath path, const std::string& from, const char* name) {
  static const char* extensions[] = {"k", "p", nullptr};
  char file[KP_FULL_NAME_BUFFER_SIZE];
  kpDir where;
  kpSearch* search =
      kpCreateDirnameVisibleSearch(path, from.c_str(), name, extensions, kpCheckReadable);
  std::string found;
  if (search != nullptr && kpFindNextFile(search, &where, file) != 0) found = file;
  kpDestroySearch(&search);
  return found;
}

// Every candidate, in precedence order.
std::vector<std::string> candidates(kpPath path, const std::string& from, const char* name) {
  static const char* extensions[] = {"k", "p", nullptr};
  std::vector<std::string> files;
  char file[KP_FULL_NAME_BUFFER_SIZE];
  kpDir where;
  kpSearch* search =
      kpCreateDirnameVisibleSearch(path, from.c_str(), name, extensions, kpCheckReadable);
  while (search != nullptr && kpFindNextFile(search, &where, file) != 0) files.push_back(file);
  kpDestroySearch(&search);
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: embed_example TREE CACHE_FILE\n");
    return 2;
  }
  char resolved[PATH_MAX];
  if (realpath(argv[1], resolved) == nullptr) {
    fprintf(stderr, "embed_example: cannot find %s\n", argv[1]);
    return 2;
  }
  const std::string tree = resolved;
  const std::string cacheFile = argv[2];
  const std::string app = tree + "/app";
  const std::string lib = tree + "/lib";
  const std::string toolbox = tree + "/toolbox";

  // 1. The host: six I/O callbacks on the file system, three message
  //    functions, the class-definition test. Before the first path. A
  //    value-initialised record is the usual host; set only what differs.
  kpPosixHostConfig host{};
  host.messagePrefix = "embed_example";
  if (!kpPosixConfigureHost(&host)) return 1;

  // 2. A path. The first path created owns the process's working directory:
  //    setting its current directory really changes directory.
  kpPath path = kpCreatePathWithPreFrozen(0, "main", nullptr, kpCasePathSetting, false);
  kpRegisteredInterest interest = kpRegisterPathInterest(path, onPathEvent);
  if (const char* failure = kpSetCWDName(path, app.c_str())) {
    fprintf(stderr, "embed_example: %s: %s\n", app.c_str(), failure);
    return 1;
  }
  std::string dirs = lib + ":" + tree + "/base:" + toolbox + "/sig:" + toolbox + "/stats";
  kpAddDirsString(path, dirs.c_str(), kpAddAtEnd);
  printf("path: %d directories (%d directories read)\n", kpGetNumPathDirs(path), directoriesAdded);
  if (kpGetNumPathDirs(path) != 5) ++failures;

  // 3. Names, as code in a directory sees them.
  printf("resolving from %s\n", app.c_str());
  expect("area", resolve(path, app, "area"), lib + "/area.k");
  expect("helper (private to app)", resolve(path, app, "helper"), app + "/private/helper.k");
  expect("helper from lib", resolve(path, lib, "helper"), lib + "/helper.k");
  expect("Shape (constructor)", resolve(path, app, "Shape"), lib + "/@Shape/Shape.k");
  expect("geo/distance (package)", resolve(path, app, "geo/distance"), lib + "/+geo/distance.k");
  std::vector<std::string> area = candidates(path, app, "area");
  expect("area, shadowed", area.size() > 1 ? area[1] : "", tree + "/base/area.k");

  // 4. Class-definition files.
  static const char* extensions[] = {"k", "p", nullptr};
  char classFile[KP_FULL_NAME_BUFFER_SIZE];
  bool found = kpGetClassFile(path, "geo.Point", classFile, sizeof classFile, extensions);
  expect("class geo.Point", found ? classFile : "", lib + "/+geo/Point.k");

  // 5. Changes: the host refreshes; directories whose time stamp moved are
  //    read again and the listeners hear of it.
  kpRefreshAllDirectories(path, kpRefreshIfChanged);

  // 6. The toolbox cache. A writer path freezes the toolbox directories
  //    (everything under the pre-frozen prefix) and writes them out.
  {
    kpPath writer =
        kpCreatePathWithPreFrozen(0, "writer", toolbox.c_str(), kpCasePathSetting, false);
    std::string toolboxDirs = toolbox + "/sig:" + toolbox + "/stats";
    kpAddDirsString(writer, toolboxDirs.c_str(), kpAddAtEnd);
    if (!kpWritePathToCacheFile(writer, cacheFile.c_str())) {
      fprintf(stderr, "embed_example: cannot write %s\n", cacheFile.c_str());
      return 1;
    }
    kpRemovePath(writer);
  }
  //    A later start takes the toolbox from the file instead of listing it.
  kpPath reader = kpCreatePathWithPreFrozen(0, "reader", toolbox.c_str(), kpCasePathSetting, false);
  kpUseToolboxCache(reader, cacheFile.c_str(), tree.c_str(), false);
  printf("cache %s: %s\n", cacheFile.c_str(), kpInToolboxCacheMode() ? "loaded" : "not loaded");
  if (!kpInToolboxCacheMode()) ++failures;
  kpAddDirsString(reader, dirs.c_str(), kpAddAtEnd);
  expect("fft through the cache", resolve(reader, app, "fft"), toolbox + "/sig/fft.k");
  expect("mean through the cache", resolve(reader, app, "mean"), tree + "/base/mean.k");
  kpRevertFromToolboxCache(reader);

  // 7. Done: cancel the listener and remove every path.
  kpCancelPathInterest(interest);
  kpTerminate();
  printf("%s\n", failures == 0 ? "all as expected" : "SOMETHING DIFFERS");
  return failures == 0 ? 0 : 1;
}

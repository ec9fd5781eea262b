// A small host of libbxkpath in C++, through bxkpath.hpp: the POSIX host,
// a path on the demo tree, names resolved as code in a directory sees them
// (plain, private, package and class names), a change on disk heard by a
// listener, messages read back from a scope, and a toolbox cache.
//
//   embed_host TREE WORK_DIR
//
// TREE is examples/demo-tree; WORK_DIR is a scratch directory (the program
// writes a directory and a cache file in it). Prints each answer; exits 1
// when one is not what the demo tree holds.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "bxkpath.hpp"
#include "bxkpath/posix_host.h"

namespace {

int failures = 0;

void expect(const std::string& what, const std::string& got, const std::string& want) {
  printf("  %-30s %s\n", what.c_str(), got.empty() ? "(nothing)" : got.c_str());
  if (got != want) {
    printf("    expected %s\n", want.c_str());
    ++failures;
  }
}

std::string fileOf(const std::optional<bxkpath::Hit>& hit) { return hit ? hit->file : ""; }

std::string realName(const char* name) {
  char resolved[PATH_MAX];
  return realpath(name, resolved) != nullptr ? resolved : "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: embed_host TREE WORK_DIR\n");
    return 2;
  }
  const std::string tree = realName(argv[1]);
  const std::string work = realName(argv[2]);
  if (tree.empty() || work.empty()) {
    fprintf(stderr, "embed_host: cannot find %s or %s\n", argv[1], argv[2]);
    return 2;
  }
  const std::string app = tree + "/app", lib = tree + "/lib", base = tree + "/base";
  const std::string toolbox = tree + "/toolbox";

  // 1. The host: file-system callbacks, messages to stderr, the
  //    class-definition test. A value-initialised record is the usual host.
  kpPosixHostConfig host{};
  host.messagePrefix = "embed_host";
  if (!kpPosixConfigureHost(&host)) return 1;

  // 2. A path: nothing frozen, names compared ignoring case, `k` and `p`
  //    files. A failure would carry the library's reason.
  auto made = bxkpath::Path::create(bxkpath::PathOptions("main"));
  if (!made) {
    fprintf(stderr, "embed_host: %s\n", made.reason().c_str());
    return 1;
  }
  bxkpath::Path path = std::move(made).value();
  if (bxkpath::Status cwd = path.setCurrentDir(app); !cwd) {
    fprintf(stderr, "embed_host: %s: %s\n", app.c_str(), cwd.reason().c_str());
    return 1;
  }
  bxkpath::Status added = path.addDirs({lib, base, toolbox + "/sig", toolbox + "/stats"});
  printf("path: %zu directories%s\n", path.dirs().size(), added ? "" : " (some refused)");
  if (!added || path.dirs().size() != 5) ++failures;

  // 3. Names, as code in a directory sees them (the current directory
  //    unless another is given).
  printf("resolving from %s\n", app.c_str());
  expect("area", fileOf(path.find("area")), lib + "/area.k");
  expect("helper (private to app)", fileOf(path.find("helper")), app + "/private/helper.k");
  expect("helper from lib", fileOf(path.find("helper", lib)), lib + "/helper.k");
  expect("geo/distance (package)", fileOf(path.find("geo/distance")), lib + "/+geo/distance.k");
  std::optional<bxkpath::Hit> shape = path.find("Shape");
  expect("Shape (constructor)", fileOf(shape), lib + "/@Shape/Shape.k");
  if (!shape || shape->kind != bxkpath::HitKind::Class) ++failures;
  std::vector<std::string> areas;
  for (const bxkpath::Hit& hit : path.findAll("area")) areas.push_back(hit.file);
  expect("area, shadowed", areas.size() > 1 ? areas[1] : "", base + "/area.k");

  // 4. Class-definition files: a class directory, a package class, and a
  //    class in a single file (found through the class-definition test).
  expect("class Shape", path.classFile("Shape").value_or(""), lib + "/@Shape/Shape.k");
  expect("class geo.Point", path.classFile("geo.Point").value_or(""), lib + "/+geo/Point.k");
  expect("class Circle", path.classFile("Circle").value_or(""), base + "/Circle.k");

  // 5. Messages read back: a refused directory says why.
  bxkpath::Result<bxkpath::Dir> refused = path.addDir(lib + "/@Shape");
  expect("adding lib/@Shape", refused.reason(),
         "Method directories not allowed in Keldra path: " + lib + "/@Shape");

  // 6. A change on disk: a listener hears the directory read again by the
  //    next refresh, and the new file resolves.
  const std::string scratch = work + "/scratch";
  mkdir(scratch.c_str(), 0755);
  remove((scratch + "/fresh.k").c_str());
  if (!path.addDir(scratch)) ++failures;
  std::vector<std::string> reloaded;
  {
    bxkpath::Listener listener = path.listen([&](bxkpath::Event event, const bxkpath::Dir& dir) {
      if (event == bxkpath::Event::DirReloaded) reloaded.push_back(dir.name());
    });
    std::ofstream(scratch + "/fresh.k") << "disp('fresh')\n";
    path.refresh();
  }  // the listener is unregistered here
  bool heard = false;
  for (const std::string& name : reloaded) heard = heard || name == scratch;
  expect("heard a reload of", heard ? scratch : "", scratch);
  expect("fresh (new on disk)", fileOf(path.find("fresh")), scratch + "/fresh.k");

  // 7. The toolbox cache: a writer path freezes the toolbox directories and
  //    writes them out; a reader takes them from the file.
  const std::string cacheFile = work + "/toolbox.cache";
  const std::string toolboxDirs = toolbox + "/sig:" + toolbox + "/stats";
  {
    auto writer =
        bxkpath::Path::create(bxkpath::PathOptions("writer").withPreFrozenPrefix(toolbox));
    if (!writer || !writer->addDirs(toolboxDirs)) return 1;
    bxkpath::Status written = writer->writeToolboxCache(cacheFile);
    if (!written) {
      fprintf(stderr, "embed_host: %s\n", written.reason().c_str());
      return 1;
    }
  }  // the writer path is removed here
  auto reader = bxkpath::Path::create(bxkpath::PathOptions("reader").withPreFrozenPrefix(toolbox));
  if (!reader) return 1;
  bxkpath::CacheStats loaded = reader->useToolboxCache(cacheFile, tree);
  printf("cache: %s, %d directories\n", loaded.inCacheMode ? "loaded" : "not loaded",
         loaded.cachedDirCount);
  if (!loaded.inCacheMode) ++failures;
  (void)reader->addDirs(toolboxDirs);
  expect("fft through the cache", fileOf(reader->find("fft")), toolbox + "/sig/fft.k");
  bxkpath::CacheStats used = reader->revertToolboxCache();
  printf("cache: %d of %d directory lookups answered from the file\n", used.totalDirLookupHits,
         used.totalDirLookupRequests);
  if (used.totalDirLookupHits == 0) ++failures;

  printf("%s\n", failures == 0 ? "all as expected" : "SOMETHING DIFFERS");
  return failures == 0 ? 0 : 1;
}

// Name lookups: against path length, against a plain hash map, against
// probing the file system, and the allocations a lookup makes.
#include <string.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dir/name_info.h"
#include "host/host.h"
#include "path/path_mgr.h"
#include "support.h"

namespace bxbench {
namespace {

// Lookups return a position in this list counted from 1, so "k" is 1 and "p" is 2; 0 means not
// found. The null pointer ends the list.
const char* kExtensions[] = {"k", "p", nullptr};

// In-memory paths of every length, built once and kept for the run.
kpPath memPath(int dirs, bool shared) {
  // Keyed by length and by sharing, because the two kinds of tree differ even at the same length.
  // The paths are not removed here, so a kpDir taken from one stays usable in later benchmarks.
  static std::map<std::pair<int, bool>, kpPath> paths;
  auto key = std::make_pair(dirs, shared);
  auto it = paths.find(key);
  if (it != paths.end()) return it->second;
  std::string root = std::string(shared ? "/mem-shared/" : "/mem/") + std::to_string(dirs);
  // The tree has to be in place and the in-memory host installed before makePath, which reads the
  // directories through that host.
  addMemTree(root, dirs, config().files, shared);
  installHost(MemFs::fns());
  kpPath path = makePath((shared ? "shared" : "len") + std::to_string(dirs), dirNames(root, dirs));
  paths[key] = path;
  return path;
}

kpPath diskPath() {
  static kpPath path;
  // A null path means it was not built yet. The POSIX host is installed just before the build,
  // since memPath may have installed the in-memory one earlier.
  if (path.get() == nullptr) {
    installHost(posixHost());
    path = makePath("disk", dirNames(config().diskRoot(), config().diskDirs));
  }
  return path;
}

bool endsWith(const char* text, const std::string& tail) {
  size_t n = strlen(text);
  // The length test comes first: with a text shorter than the tail, n - tail.size() would wrap
  // around and point outside the text.
  return n >= tail.size() && memcmp(text + n - tail.size(), tail.data(), tail.size()) == 0;
}

// Runs one lookup of the target and checks where it landed.
bool checkLookup(benchmark::State& state, kpDir scope, kpReadCheck check, const std::string& root,
                 int dirs) {
  kpDir found;
  char name[KP_FULL_NAME_BUFFER_SIZE] = {0};
  int index = kpFindFirstFileVisibleToDir(scope, kTarget, kExtensions, check, &found, name);
  // The target sits in the last directory, dirs - 1, as a .k file, so a correct hit has index 1
  // and a name ending in that path. For 1,000 directories that is directory 999.
  std::string want = dirName(root, dirs - 1) + "/" + kTarget + ".k";
  if (index != 1 || !endsWith(name, want)) {
    state.SkipWithError(("lookup found \"" + std::string(name) + "\", not " + want).c_str());
    return false;
  }
  return true;
}

// 1 and 2. kpFindFirstFileVisibleToDir on paths of every length (in
// memory, no readable check: the library's own cost), and the limit: one
// unordered_map find of the same name in a map of every name of the
// 1,000-directory path.
void lookups(benchmark::State& state, int mapDirs) {
  std::vector<Variant> variants;
  for (int dirs : config().lengths) {
    kpPath path = memPath(dirs, false);
    if (kpGetNumPathDirs(path) != dirs + 1) {
      state.SkipWithError("the path did not get every directory");
      return;
    }
    kpDir scope = firstPathDir(path);
    // Checked once, untimed, because the timed loop below throws its results away and would not
    // notice a miss.
    if (!checkLookup(state, scope, kpNoReadCheck, "/mem/" + std::to_string(dirs), dirs)) return;
    // The scope is copied into the variant and stays valid because memPath keeps the path alive.
    variants.push_back(Variant{"d" + std::to_string(dirs), 2000, [scope](int batch) {
                                 kpDir found;
                                 char name[KP_FULL_NAME_BUFFER_SIZE];
                                 return timed([&] {
                                   for (int i = 0; i < batch; ++i) {
                                     int index = kpFindFirstFileVisibleToDir(
                                         scope, kTarget, kExtensions, kpNoReadCheck, &found, name);
                                     benchmark::DoNotOptimize(index);
                                   }
                                 });
                               }});
  }
  // The map gives the floor for a lookup: one hash and one find, with no search order, scope or
  // extension list to honour.
  auto map = std::make_shared<std::unordered_map<std::string, std::string>>();
  std::string root = "/mem/" + std::to_string(mapDirs);
  for (int i = 0; i < mapDirs; ++i) {
    std::string dir = dirName(root, i);
    for (const std::string& file : fileNames(i, mapDirs, config().files, "k", "p", false)) {
      // The key is the name without its extension, so "target.k" is stored under "target". emplace
      // keeps the first entry for a repeated key, which matches the path's rule that earlier
      // directories win.
      map->emplace(file.substr(0, file.rfind('.')), dir + "/" + file);
    }
  }
  // One find is far shorter than a path lookup, so the batch is 200,000 against 2,000. The key
  // string is made outside the timed block.
  variants.push_back(Variant{"map", 200000, [map](int batch) {
                               const std::string key = kTarget;
                               return timed([&] {
                                 for (int i = 0; i < batch; ++i) {
                                   auto it = map->find(key);
                                   benchmark::DoNotOptimize(it);
                                 }
                               });
                             }});
  // The first ratio sets the longest path against the shortest, the second the path of mapDirs
  // directories against the map. The second needs a variant named after mapDirs, so mapDirs must
  // be one of the configured lengths.
  std::string lo = "d" + std::to_string(config().lengths.front());
  std::string hi = "d" + std::to_string(config().lengths.back());
  interleaved(state, variants, {{hi, lo}, {"d" + std::to_string(mapDirs), "map"}});
  state.counters["map_names"] = static_cast<double>(map->size());
  state.counters["map_dirs"] = mapDirs;
}

// 3. The lookup on the on-disk tree through the POSIX host, with the
// readable check (one isReadable call for the hit), against what the cache
// replaces: stat(DIR/NAME.k), then stat(DIR/NAME.p), in every directory
// until the name is found.
void diskLookups(benchmark::State& state) {
  kpPath path = diskPath();
  int dirs = config().diskDirs;
  // One directory more than was given, as for the in-memory paths.
  if (kpGetNumPathDirs(path) != dirs + 1) {
    state.SkipWithError(
        ("the on-disk path did not get every directory: " + firstMessage()).c_str());
    return;
  }
  kpDir scope = firstPathDir(path);
  if (!checkLookup(state, scope, kpCheckReadable, config().diskRoot(), dirs)) return;
  std::vector<std::string> names = dirNames(config().diskRoot(), dirs);
  // Shared with the probe variant, which stores the index of the directory where it found the
  // name; it is checked once the rounds are over.
  auto found = std::make_shared<int>(-1);
  std::vector<Variant> variants = {
      {"lookup", 500,
       [scope](int batch) {
         kpDir hit;
         char name[KP_FULL_NAME_BUFFER_SIZE];
         return timed([&] {
           for (int i = 0; i < batch; ++i) {
             int index = kpFindFirstFileVisibleToDir(scope, kTarget, kExtensions, kpCheckReadable,
                                                     &hit, name);
             benchmark::DoNotOptimize(index);
           }
         });
       }},
      {"probe", 1,
       [names, found](int batch) {
         char name[4096];
         return timed([&] {
           for (int b = 0; b < batch; ++b) {
             *found = -1;
             // Stops at the first directory that has the name. As only the last one does, a probe
             // makes two stat calls in each directory before it and one there: 1,999 calls for
             // 1,000 directories.
             for (size_t i = 0; i < names.size() && *found < 0; ++i) {
               size_t n = names[i].size();
               // The name is put together in a fixed buffer, without allocating, so that the stat
               // calls dominate the time. Directory and target are copied once per directory; only
               // the extension changes between the two calls.
               memcpy(name, names[i].data(), n);
               name[n] = '/';
               memcpy(name + n + 1, kTarget, strlen(kTarget));
               char* ext = name + n + 1 + strlen(kTarget);
               struct stat st;
               for (const char* e : {".k", ".p"}) {
                 // Three bytes: the dot, the letter and the terminating null, which makes the
                 // buffer a complete string for stat.
                 memcpy(ext, e, 3);
                 if (stat(name, &st) == 0) {
                   *found = static_cast<int>(i);
                   break;
                 }
               }
             }
             benchmark::DoNotOptimize(*found);
           }
         });
       }},
  };
  // Drops the calls counted while building the path and in checkLookup, so that only the measured
  // rounds remain.
  resetCallCounts();
  interleaved(state, variants, {{"probe", "lookup"}});
  // A probe that stopped early or missed would make the ratio meaningless, so the index must be
  // that of the last directory.
  if (*found != dirs - 1) state.SkipWithError("probing did not find the target");
  state.counters["dirs"] = dirs;
}

// 7. Allocations, from the host allocator's counters.
uint64_t allocCalls() { return hostAllocStats().calls; }

// A whole search: create, every hit, destroy. Returns the allocation
// requests it made; *hits gets the number of hits.
uint64_t searchAllocs(kpPath path, const char* name, int* hits) {
  kpDir scope = firstPathDir(path);
  kpDir found;
  char buffer[KP_FULL_NAME_BUFFER_SIZE];
  // Read after the scope is fetched, so the difference covers the search alone, from its creation
  // to its destruction.
  uint64_t before = allocCalls();
  kpSearch* search = kpCreateVisibleSearch(scope, name, kExtensions, kpNoReadCheck);
  *hits = 0;
  while (kpFindNextFile(search, &found, buffer) != 0) ++*hits;
  kpDestroySearch(&search);
  return allocCalls() - before;
}

void allocCounts(benchmark::State& state) {
  int small = config().lengths.front();
  int large = config().lengths.back();
  for (auto _ : state) {
    // The same counts at the shortest and the longest path show whether allocations grow with path
    // length. Counters are assigned, not added up, so further iterations replace them.
    for (int dirs : {small, large}) {
      kpPath path = memPath(dirs, true);
      PathMgr* mgr = path.get();
      uint64_t before = allocCalls();
      PathNameInfo* record = PathNameInfo::lookup(mgr, kTarget);
      uint64_t lookupAllocs = allocCalls() - before;
      if (record == nullptr) state.SkipWithError("the name table lacks the target");
      // A 200-character name that the tree does not hold shows whether a long name costs a lookup
      // extra allocations. The string is built before the counter is read.
      std::string longName(200, 'x');
      before = allocCalls();
      benchmark::DoNotOptimize(PathNameInfo::lookup(mgr, longName.c_str()));
      uint64_t longAllocs = allocCalls() - before;
      std::string d = std::to_string(dirs);
      state.counters["name_lookup_allocs_d" + d] = static_cast<double>(lookupAllocs);
      state.counters["long_name_lookup_allocs_d" + d] = static_cast<double>(longAllocs);

      int hits = 0;
      uint64_t one = searchAllocs(path, kTarget, &hits);
      // The number of hits is part of the counter's name, so a search with one hit on 1,000
      // directories reads search_allocs_d1000_h1.
      state.counters["search_allocs_d" + d + "_h" + std::to_string(hits)] =
          static_cast<double>(one);
      uint64_t many = searchAllocs(path, kShared, &hits);
      state.counters["search_allocs_d" + d + "_h" + std::to_string(hits)] =
          static_cast<double>(many);

      kpDir found;
      char buffer[KP_FULL_NAME_BUFFER_SIZE];
      // Unlike in searchAllocs, the firstPathDir call falls inside the counted span here.
      before = allocCalls();
      kpFindFirstFileVisibleToDir(firstPathDir(path), kTarget, kExtensions, kpNoReadCheck, &found,
                                  buffer);
      state.counters["find_first_allocs_d" + d] = static_cast<double>(allocCalls() - before);
    }
  }
}

void registerAll() {
  const Config& cfg = config();
  // Takes the last configured length of at most 1,000, which bounds the size of the map: lengths
  // 10, 1000 and 10000 give 1000. If all are longer, the first one stands.
  int mapDirs = cfg.lengths.front();
  for (int dirs : cfg.lengths) {
    if (dirs <= 1000) mapDirs = dirs;
  }
  add("lookups", [mapDirs](benchmark::State& s) { lookups(s, mapDirs); })->UseManualTime();
  // Registered only when a tree is configured, as the disk path is built from directories under
  // it.
  if (!cfg.tree.empty()) add("disk_lookups", diskLookups)->UseManualTime();
  once(add("alloc_counts", allocCounts));
}

}  // namespace
}  // namespace bxbench

int main(int argc, char** argv) { return bxbench::runMain(argc, argv, bxbench::registerAll); }

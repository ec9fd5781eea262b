// Building a path, refreshing an unchanged one, and the memory a path
// holds per file entry.
#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "support.h"

namespace bxbench {
namespace {

// 5a. Adding the on-disk tree through the POSIX host (create the path, add
// every directory: accessibility, listing, time stamp, filing the entries)
// against only listing the same directories: opendir, readdir to the end,
// closedir.
void buildVsList(benchmark::State& state) {
  installHost(posixHost());
  auto dirs =
      std::make_shared<std::vector<std::string>>(dirNames(config().diskRoot(), config().diskDirs));
  auto got = std::make_shared<int>(0);
  auto entries = std::make_shared<long>(0);
  std::vector<Variant> variants = {
      {"build", 1,
       [dirs, got](int batch) {
         double seconds = 0;
         for (int b = 0; b < batch; ++b) {
           kpPath path;
           seconds += timed([&] { path = makePath("build-disk", *dirs); });
           *got = kpGetNumPathDirs(path);
           removePath(path);
         }
         return seconds;
       }},
      {"list", 1,
       [dirs, entries](int batch) {
         return timed([&] {
           for (int b = 0; b < batch; ++b) {
             *entries = 0;
             for (const std::string& name : *dirs) {
               DIR* dir = opendir(name.c_str());
               if (dir == nullptr) continue;
               while (struct dirent* entry = readdir(dir)) {
                 benchmark::DoNotOptimize(entry->d_name[0]);
                 ++*entries;
               }
               closedir(dir);
             }
           }
         });
       }},
  };
  interleaved(state, variants, {{"build", "list"}});
  if (*got != config().diskDirs + 1) {
    state.SkipWithError(("the path did not get every directory: " + firstMessage()).c_str());
  }
  state.counters["entries"] = static_cast<double>(config().diskDirs) * config().files;
  state.counters["listed_entries"] = static_cast<double>(*entries);
}

// 5c. The same tree through the in-memory host: entries filed per second.
void buildMem(benchmark::State& state) {
  int dirs = config().diskDirs;
  int files = config().files;
  static bool made = false;
  if (!made) {
    addMemTree("/mem-build", dirs, files, false);
    made = true;
  }
  installHost(MemFs::fns());
  std::vector<std::string> names = dirNames("/mem-build", dirs);
  int got = 0;
  for (auto _ : state) {
    kpPath path = makePath("build-mem", names);
    state.PauseTiming();
    got = kpGetNumPathDirs(path);
    removePath(path);
    state.ResumeTiming();
  }
  if (got != dirs + 1) state.SkipWithError("the path did not get every directory");
  state.counters["entries_per_s"] = benchmark::Counter(
      static_cast<double>(dirs) * files, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["entries"] = static_cast<double>(dirs) * files;
}

// 6a. Refreshing the unchanged on-disk path (one time stamp per
// directory, no listing) against one stat() per directory.
void refreshVsStat(benchmark::State& state) {
  static kpPath path;
  if (path.get() == nullptr) {
    installHost(posixHost());
    path = makePath("refresh-disk", dirNames(config().diskRoot(), config().diskDirs));
  }
  if (kpGetNumPathDirs(path) != config().diskDirs + 1) {
    state.SkipWithError("the path did not get every directory");
    return;
  }
  // A first refresh settles anything read within the last two seconds.
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  auto dirs =
      std::make_shared<std::vector<std::string>>(dirNames(config().diskRoot(), config().diskDirs));
  auto refreshes = std::make_shared<long>(0);
  kpPath held = path;
  std::vector<Variant> variants = {
      {"refresh", 3,
       [held, refreshes](int batch) {
         *refreshes += batch;
         return timed([&] {
           for (int b = 0; b < batch; ++b) kpRefreshAllDirectories(held, kpRefreshIfChanged);
         });
       }},
      {"stat", 3,
       [dirs](int batch) {
         long seen = 0;
         double seconds = timed([&] {
           for (int b = 0; b < batch; ++b) {
             for (const std::string& dir : *dirs) {
               struct stat st;
               if (stat(dir.c_str(), &st) == 0) seen += st.st_mtime != 0;
             }
           }
         });
         benchmark::DoNotOptimize(seen);
         return seconds;
       }},
  };
  resetCallCounts();
  interleaved(state, variants, {{"refresh", "stat"}});
  double n = static_cast<double>(*refreshes > 0 ? *refreshes : 1);
  state.counters["mtime_calls"] = static_cast<double>(callCounts().modificationTime) / n;
  state.counters["list_calls"] = static_cast<double>(callCounts().readDirectory) / n;
  state.counters["unfrozen_dirs"] = unfrozenDirs(path);
  state.counters["stat_calls"] = static_cast<double>(dirs->size());
}

// 6c. The counts with frozen directories: every second path directory
// frozen, in memory.
void refreshCounts(benchmark::State& state) {
  int dirs = config().diskDirs;
  static bool made = false;
  if (!made) {
    addMemTree("/mem-refresh", dirs, config().files, false);
    made = true;
  }
  installHost(MemFs::fns());
  kpPath path = makePath("refresh-counts", dirNames("/mem-refresh", dirs));
  int i = 0;
  for (kpDir dir = firstPathDir(path); kpGetDirType(dir) != kpDirNone;
       dir = kpGetNextPathDir(dir), ++i) {
    if (i % 2 == 1) kpFreeze(dir);
  }
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  for (auto _ : state) {
    resetCallCounts();
    kpRefreshAllDirectories(path, kpRefreshIfChanged);
  }
  state.counters["mtime_calls"] = static_cast<double>(callCounts().modificationTime);
  state.counters["list_calls"] = static_cast<double>(callCounts().readDirectory);
  state.counters["other_calls"] = static_cast<double>(
      callCounts().dirAccessibility + callCounts().isDirectory + callCounts().isReadable);
  state.counters["unfrozen_dirs"] = unfrozenDirs(path);
  state.counters["frozen_dirs"] = frozenDirs(path);
  removePath(path);
}

// 8. Heap bytes the path holds per file entry, from the library allocator's
// counters (listings are freed once read, so they do not count).
void memory(benchmark::State& state) {
  int dirs = config().diskDirs;
  int files = config().files;
  static bool made = false;
  if (!made) {
    addMemTree("/mem-bytes", dirs, files, false);
    made = true;
  }
  installHost(MemFs::fns());
  std::vector<std::string> names = dirNames("/mem-bytes", dirs);
  for (auto _ : state) {
    HostAllocStats before = hostAllocStats();
    kpPath path = makePath("memory", names);
    HostAllocStats after = hostAllocStats();
    int got = kpGetNumPathDirs(path);
    removePath(path);
    HostAllocStats released = hostAllocStats();
    if (got != dirs + 1) state.SkipWithError("the path did not get every directory");
    double entries = static_cast<double>(dirs) * files;
    double bytes = static_cast<double>(after.bytesInUse - before.bytesInUse);
    state.counters["bytes_per_entry"] = bytes / entries;
    state.counters["path_bytes"] = bytes;
    state.counters["path_blocks"] = static_cast<double>(after.blocksInUse - before.blocksInUse);
    state.counters["bytes_left_after_removal"] =
        static_cast<double>(released.bytesInUse - before.bytesInUse);
    state.counters["entries"] = entries;
  }
  // For comparison: the same tree with every directory holding the same
  // names, so that name records are shared and only the entries remain.
  static bool madeShared = false;
  std::vector<std::string> sharedNames = dirNames("/mem-bytes-shared", dirs);
  if (!madeShared) {
    std::vector<std::string> same;
    for (int j = 0; j < files; ++j) same.push_back("g" + std::to_string(j) + ".k");
    for (const std::string& dir : sharedNames) MemFs::instance().addDir(dir, same);
    madeShared = true;
  }
  HostAllocStats before = hostAllocStats();
  kpPath path = makePath("memory-shared", sharedNames);
  HostAllocStats after = hostAllocStats();
  removePath(path);
  state.counters["bytes_per_entry_shared_names"] =
      static_cast<double>(after.bytesInUse - before.bytesInUse) /
      (static_cast<double>(dirs) * files);
}

void registerAll() {
  const Config& cfg = config();
  if (!cfg.tree.empty()) add("build_vs_list", buildVsList)->UseManualTime();
  add("build_mem", buildMem)->Unit(benchmark::kMillisecond);
  if (!cfg.tree.empty()) add("refresh_vs_stat", refreshVsStat)->UseManualTime();
  once(add("refresh_counts", refreshCounts));
  once(add("memory", memory));
}

}  // namespace
}  // namespace bxbench

int main(int argc, char** argv) { return bxbench::runMain(argc, argv, bxbench::registerAll); }

// The toolbox path cache: writing and loading a large cache file, start-up
// from the cache against start-up from a slow file system, and how far the
// cached lookups search.
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "support.h"

namespace bxbench {
namespace {

std::vector<std::string> toolboxDirs() {
  std::vector<std::string> dirs;
  for (int i = 0; i < config().cacheDirs; ++i) {
    dirs.push_back(toolboxDirName(config().toolboxDir(), i));
  }
  return dirs;
}

// Diagnostic lines of the cache module, captured while a sink is set.
std::string& captured() {
  static std::string text;
  return text;
}
void captureSink(const char* text) { captured() += text; }

// Reads "NAME = N" out of the captured diagnostics; -1 when absent.
long capturedCounter(const char* name) {
  const std::string& text = captured();
  size_t at = text.rfind(name);
  if (at == std::string::npos) return -1;
  at = text.find('=', at);
  if (at == std::string::npos) return -1;
  return strtol(text.c_str() + at + 1, nullptr, 10);
}

long fileSize(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// The frozen toolbox path the cache file is written from, read from disk
// once through the POSIX host.
kpPath writerPath() {
  static kpPath path;
  if (path.get() == nullptr) {
    installHost(posixHost());
    std::string prefix = config().toolboxDir();
    path = makePath("toolbox-writer", toolboxDirs(), prefix.c_str());
  }
  return path;
}

bool cacheWritten = false;

// 9a. Writing the cache of every toolbox directory.
void cacheWrite(benchmark::State& state) {
  kpPath path = writerPath();
  if (kpGetNumPathDirs(path) != config().cacheDirs + 1 || frozenDirs(path) < config().cacheDirs) {
    state.SkipWithError("the toolbox path is incomplete or not frozen");
    return;
  }
  std::string file = config().cacheFile();
  for (auto _ : state) {
    double start = nowSeconds();
    bool written = kpWritePathToCacheFile(path, file.c_str());
    state.SetIterationTime(nowSeconds() - start);
    if (!written) {
      state.SkipWithError("kpWritePathToCacheFile failed");
      return;
    }
  }
  cacheWritten = true;
  state.counters["file_bytes"] = static_cast<double>(fileSize(file));
  state.counters["dirs"] = config().cacheDirs;
  state.counters["entries"] = static_cast<double>(config().cacheDirs) * config().cacheFiles;
}

bool ensureCacheFile(benchmark::State& state) {
  if (cacheWritten || fileSize(config().cacheFile()) > 0) return true;
  if (!kpWritePathToCacheFile(writerPath(), config().cacheFile().c_str())) {
    state.SkipWithError("cannot write the cache file");
    return false;
  }
  cacheWritten = true;
  return true;
}

// 9b. Loading it (kpUseToolboxCache), reverted after every load.
void cacheLoad(benchmark::State& state) {
  if (!ensureCacheFile(state)) return;
  installHost(posixHost());
  static kpPath path =
      kpCreatePathWithPreFrozen(0, "toolbox-loader", nullptr, kpCasePathSetting, false);
  std::string file = config().cacheFile();
  std::string root = config().cacheRootDir();
  // One load with the summary on, to check the directory count.
  captured().clear();
  setDiagSink(captureSink);
  kpEnableToolboxCacheDiagnosticStatusReport(true);
  kpUseToolboxCache(path, file.c_str(), root.c_str(), false);
  kpEnableToolboxCacheDiagnosticStatusReport(false);
  kpRevertFromToolboxCache(path);
  setDiagSink(nullptr);
  char want[64];
  snprintf(want, sizeof want, "contains %d directories", config().cacheDirs);
  if (captured().find(want) == std::string::npos) {
    state.SkipWithError(
        ("the load did not report " + std::string(want) + ": " + captured()).c_str());
    return;
  }
  for (auto _ : state) {
    double start = nowSeconds();
    kpUseToolboxCache(path, file.c_str(), root.c_str(), false);
    state.SetIterationTime(nowSeconds() - start);
    kpRevertFromToolboxCache(path);
  }
  state.counters["file_bytes"] = static_cast<double>(fileSize(file));
}

// 9c. Start-up of a frozen toolbox path of every directory, every listing
// and stat slowed down by the configured delay: from the file system
// against from the cache file (load, then add every directory). The revert
// report gives the cached lookups' statistics.
struct StartupStats {
  int fsDirs = 0, cacheDirs = 0;
  long requests = -1, hits = -1, compares = -1;
  uint64_t fsCalls = 0, cacheCalls = 0;
};

uint64_t totalCalls(const CallCounts& c) {
  return c.readDirectory + c.dirAccessibility + c.isDirectory + c.modificationTime + c.isReadable;
}

void startup(benchmark::State& state) {
  if (!ensureCacheFile(state)) return;
  installHost(posixHost(), config().delayUs);
  auto dirs = std::make_shared<std::vector<std::string>>(toolboxDirs());
  auto stats = std::make_shared<StartupStats>();
  std::string prefix = config().toolboxDir();
  std::string file = config().cacheFile();
  std::string root = config().cacheRootDir();
  std::vector<Variant> variants = {
      {"fs", 1,
       [=](int) {
         kpPath path;
         resetCallCounts();
         double seconds = timed([&] { path = makePath("startup-fs", *dirs, prefix.c_str()); });
         stats->fsCalls = totalCalls(callCounts());
         stats->fsDirs = kpGetNumPathDirs(path);
         removePath(path);
         return seconds;
       }},
      {"cache", 1,
       [=](int) {
         kpPath path;
         resetCallCounts();
         double seconds = timed([&] {
           path = kpCreatePathWithPreFrozen(0, "startup-cache", prefix.c_str(), kpCasePathSetting,
                                            false);
           kpUseToolboxCache(path, file.c_str(), root.c_str(), false);
           std::vector<const char*> names;
           names.reserve(dirs->size());
           for (const std::string& dir : *dirs) names.push_back(dir.c_str());
           kpAddDirsArray(path, names.data(), static_cast<int>(names.size()), kpAddAtEnd);
         });
         stats->cacheCalls = totalCalls(callCounts());
         stats->cacheDirs = kpGetNumPathDirs(path);
         captured().clear();
         setDiagSink(captureSink);
         kpEnableToolboxCacheDiagnosticStatusReport(true);
         kpRevertFromToolboxCache(path);
         kpEnableToolboxCacheDiagnosticStatusReport(false);
         setDiagSink(nullptr);
         stats->requests = capturedCounter("TotalDirLookupRequests");
         stats->hits = capturedCounter("TotalDirLookupHits");
         stats->compares = capturedCounter("NumCompares");
         removePath(path);
         return seconds;
       }},
  };
  interleaved(state, variants, {{"fs", "cache"}});
  int want = config().cacheDirs + 1;
  if (stats->fsDirs != want || stats->cacheDirs != want) {
    state.SkipWithError("a start-up path did not get every directory");
  }
  if (stats->requests <= 0) state.SkipWithError(("no revert report: " + captured()).c_str());
  state.counters["lookup_requests"] = static_cast<double>(stats->requests);
  state.counters["lookup_hits"] = static_cast<double>(stats->hits);
  state.counters["compares"] = static_cast<double>(stats->compares);
  state.counters["compares_per_lookup"] =
      stats->requests > 0 ? static_cast<double>(stats->compares) / stats->requests : -1;
  state.counters["fs_host_calls"] = static_cast<double>(stats->fsCalls);
  state.counters["cache_host_calls"] = static_cast<double>(stats->cacheCalls);
}

void registerAll() {
  if (config().tree.empty()) return;
  add("cache_write", cacheWrite)->UseManualTime()->Unit(benchmark::kMillisecond);
  add("cache_load", cacheLoad)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::internal::Benchmark* b = add("startup", startup);
  b->UseManualTime()->Unit(benchmark::kMillisecond);
  if (!config().smoke) b->Iterations(3)->Repetitions(1);
}

}  // namespace
}  // namespace bxbench

int main(int argc, char** argv) { return bxbench::runMain(argc, argv, bxbench::registerAll); }

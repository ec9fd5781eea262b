// Shared pieces of the benchmarks: sizes, the generated trees, the hosts
// (the shared in-memory host, the library's POSIX adapter on disk, and the
// shared layer that counts callback calls and can add a fixed delay to
// every listing and stat), and a few helpers.
//
// Every benchmark program and the tree generator read their sizes from the
// same environment variables, so bench/run.sh sets them once:
//
//   BXKPATH_BENCH_TREE         root of the on-disk trees (made by bxkpath_bench_tree)
//   BXKPATH_BENCH_LENGTHS      path lengths of the lookup scenario ("10,100,1000,10000")
//   BXKPATH_BENCH_FILES        files per directory (100)
//   BXKPATH_BENCH_DISK_DIRS    directories of the on-disk tree (1000)
//   BXKPATH_BENCH_CACHE_DIRS   directories of the toolbox tree (10000)
//   BXKPATH_BENCH_CACHE_FILES  files per toolbox directory (20)
//   BXKPATH_BENCH_DELAY_US     delay of the slow host, per listing and stat (100)
//   BXKPATH_BENCH_SMOKE        1: every benchmark runs once, one repetition
#ifndef BXKPATH_BENCH_SUPPORT_H
#define BXKPATH_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bxkpath.h"
#include "memhost/host_layer.h"

namespace bxbench {

struct Config {
  std::string tree;          // empty: no on-disk trees
  std::vector<int> lengths;  // lookup path lengths, ascending
  int files = 100;           // files per directory
  int diskDirs = 1000;
  int cacheDirs = 10000;
  int cacheFiles = 20;
  long delayUs = 100;
  bool smoke = false;

  std::string diskRoot() const { return tree + "/k"; }       // .k/.p files
  std::string peerRoot() const { return tree + "/py"; }      // the same tree of .py files
  std::string cacheRootDir() const { return tree + "/tb"; }  // kpUseToolboxCache rootDir
  std::string toolboxDir() const { return cacheRootDir() + "/toolbox"; }
  std::string cwdDir() const { return tree + "/cwd"; }
  std::string cacheFile() const { return tree + "/toolbox-cache.xml"; }
};
const Config& config();

// ---- Names of the generated trees. Directory i of a tree rooted at R is
// R/dNNNNN; its files are fJ_I.k or fJ_I.p (J even: k), except that the
// last directory holds the search target as its first file. With shared,
// every directory also holds shared.k instead of its second file.
constexpr const char* kTarget = "target";
constexpr const char* kShared = "shared";
std::string dirName(const std::string& root, int i);
std::vector<std::string> fileNames(int dir, int dirCount, int files, const char* evenExt,
                                   const char* oddExt, bool shared);
std::vector<std::string> dirNames(const std::string& root, int count);
// The toolbox tree: R/tNNNNN with files cJ_I.k.
std::string toolboxDirName(const std::string& root, int i);
std::vector<std::string> toolboxFileNames(int dir, int files);

// Writes every on-disk tree under config().tree; false with a message on
// failure. Directory time stamps are set an hour into the past, so that a
// refresh finds them unchanged.
bool makeDiskTrees(const Config& cfg);

// ---- Hosts. Their tables leave changeDirectory null: the benchmarks keep
// the library's own.
using HostFns = bxtest::IoFns;

// The shared in-memory host (memhost/mem_host.h) behind the callbacks,
// without "." entries and with a word per listed name. Listings are kept
// ready and copied into buffers from the library's allocator, so its byte
// counters stay balanced.
class MemFs {
 public:
  static MemFs& instance();
  // A directory holding exactly these files (replacing what it held).
  void addDir(const std::string& name, const std::vector<std::string>& files, long mtime = 1000000);
  void clear();
  static HostFns fns();

 private:
  MemFs() = default;
};
// A tree of count directories under root, as dirNames/fileNames describe.
void addMemTree(const std::string& root, int count, int files, bool shared);

// The host on the real file system: the library's POSIX adapter.
HostFns posixHost();
const char* posixHostName();

// Counters of the instrumented layer, one per callback (changeDirectory
// stays 0: the benchmarks keep the library's own).
using CallCounts = bxtest::CallCounts;
// Installs inner behind the counting (and, with delayUs > 0, delaying)
// layer as the process's default I/O callbacks, and quiet message
// functions. Paths created afterwards use it; existing paths keep theirs.
void installHost(const HostFns& inner, long delayUs = 0);
CallCounts& callCounts();
void resetCallCounts();
// Messages the library sent since the last reset (counted, first kept).
int messageCount();
const std::string& firstMessage();
void resetMessages();

// ---- Helpers.
// A path of unfrozen directories (null pre-frozen prefix) or with the
// given prefix; the directories are added at the end, in order.
kpPath makePath(const std::string& name, const std::vector<std::string>& dirs,
                const char* preFrozenPrefix = nullptr);
void removePath(kpPath& path);
// The directory at list position 1 (the first one after the current
// directory).
kpDir firstPathDir(kpPath path);
// Number of directories on the path (current directory included) that are
// not frozen, and that are.
int unfrozenDirs(kpPath path);
int frozenDirs(kpPath path);
// Spins for the given number of nanoseconds.
void spinFor(long ns);
double nowSeconds();

// Interleaved measurement of figures that are compared with each other.
// Every benchmark iteration is one round that runs each variant once (in an
// order rotated from round to round), so that drifting machine load weighs
// on all of them alike. A variant runs its operation batch times and
// returns the seconds that count (it may leave set-up and clean-up out).
// Counters: NAME_ns, the median over the rounds of the time per operation;
// ratio_A_B, the median over the rounds of A's time over B's.
struct Variant {
  std::string name;
  int batch;
  std::function<double(int batch)> run;
};
void interleaved(benchmark::State& state, const std::vector<Variant>& variants,
                 const std::vector<std::pair<std::string, std::string>>& ratios);
// Seconds that fn takes.
double timed(const std::function<void()>& fn);
double median(std::vector<double> values);

// Registration: applies the smoke settings (one iteration, one repetition)
// on top of what the caller asked for.
benchmark::internal::Benchmark* add(const std::string& name,
                                    std::function<void(benchmark::State&)> fn);
// Marks a benchmark that measures counts, not time: one iteration, one
// repetition.
benchmark::internal::Benchmark* once(benchmark::internal::Benchmark* b);

// Common main: reads the configuration, moves into the empty working
// directory of the tree (or a fresh one), registers with the given
// function, runs and tears down.
int runMain(int argc, char** argv, const std::function<void()>& registerAll);

}  // namespace bxbench

#endif

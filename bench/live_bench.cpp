// Live paths against polling, measured side by side in one run: a refresh
// followed by one lookup on a path of 1,000 and of 10,000 directories,
// unchanged and with one directory changed, through the POSIX host in its
// two modes; and the kernel memory a watch costs.
//
// Two paths hold the same directories: one polled (a stat per directory
// per refresh), one live (kpPosixLiveStart). Each iteration is one round in
// which every variant runs once, in turns, so that machine load weighs on
// all of them alike; the counters are medians over the rounds, and the
// ratios are polled over live. A changed directory gets an entry more or
// less and its time stamp set back to a distinct past second, so that each
// round reads exactly that one directory again in both modes (and none
// stays within the library's recently-changed window).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../host/posix/include/bxkpath/posix_host.h"
#include "bxkpath.h"

namespace {

// Files in each directory of the tree; the refresh of an unchanged
// directory does not depend on it.
constexpr int kFilesPerDir = 5;
// How far back the tree's time stamps are set (seconds).
constexpr long kStampAge = 3600;

double now() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string treeRoot() {
  static std::string root;
  if (!root.empty()) return root;
  const char* base = getenv("BXKPATH_BENCH_TREE");
  if (base != nullptr && *base != '\0') {
    root = std::string(base) + "/live";
  } else {
    char pattern[] = "/tmp/bxkpath-live-bench-XXXXXX";
    if (mkdtemp(pattern) != nullptr) root = pattern;
  }
  mkdir(root.c_str(), 0755);
  return root;
}

void setStamp(const std::string& dir, long secondsAgo) {
  struct timeval t[2];
  gettimeofday(&t[0], nullptr);
  t[0].tv_sec -= secondsAgo;
  t[0].tv_usec = 0;
  t[1] = t[0];
  utimes(dir.c_str(), t);
}

// The directories d0..d(n-1) under the tree, made when missing; the last
// holds target.k, the name every lookup asks for.
std::vector<std::string> makeDirs(int count) {
  std::string root = treeRoot() + "/n" + std::to_string(count);
  mkdir(root.c_str(), 0755);
  std::vector<std::string> dirs;
  char name[64];
  for (int i = 0; i < count; ++i) {
    snprintf(name, sizeof name, "/d%05d", i);
    std::string dir = root + name;
    if (mkdir(dir.c_str(), 0755) == 0) {
      for (int j = 0; j < kFilesPerDir; ++j) {
        if (i == count - 1 && j == 0) {
          snprintf(name, sizeof name, "/target.k");
        } else {
          snprintf(name, sizeof name, "/f%d_%d.k", j, i);
        }
        int fd = open((dir + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
      }
    }
    setStamp(dir, kStampAge);
    dirs.push_back(dir);
  }
  return dirs;
}

kpPath makePath(const std::string& name, const std::vector<std::string>& dirs, bool live) {
  kpPath path = kpCreatePathWithPreFrozen(0, name.c_str(), nullptr, kpCasePathSetting, false);
  if (live) kpPosixLiveStart(path, 0);
  for (const std::string& d : dirs) kpAddDir(path, d.c_str(), kpAddAtEnd);
  return path;
}

const char* kExtensions[] = {"k", "p", nullptr};

bool lookup(kpPath path) {
  kpSearch* search =
      kpCreateDirnameVisibleSearch(path, nullptr, "target", kExtensions, kpCheckReadable);
  if (search == nullptr) return false;
  char buffer[KP_FULL_NAME_BUFFER_SIZE];
  kpDir dir;
  bool found = kpFindNextFile(search, &dir, buffer) != 0;
  kpDestroySearch(&search);
  return found;
}

double refreshAndLookup(kpPath path) {
  double start = now();
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  bool found = lookup(path);
  double elapsed = now() - start;
  benchmark::DoNotOptimize(found);
  return elapsed;
}

// One entry more or less in dir, and its stamp set back to a second of its
// own, older than the library's window.
void changeDir(const std::string& dir, long round) {
  std::string file = dir + "/changing.k";
  if (unlink(file.c_str()) != 0) {
    int fd = open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }
  setStamp(dir, kStampAge - 1 - round % (kStampAge / 2));
}

void quiet(const char*) {}

void BM_LiveAgainstPolling(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  kpPosixInstallHost(nullptr);
  kpSetMessageFcns(quiet, quiet, quiet);
  std::vector<std::string> dirs = makeDirs(count);
  kpPath polled = makePath("polled" + std::to_string(count), dirs, false);
  kpPath live = makePath("live" + std::to_string(count), dirs, true);
  // Both paths settle: the first refresh watches and checks everything.
  for (int i = 0; i < 3; ++i) {
    refreshAndLookup(polled);
    refreshAndLookup(live);
  }
  std::vector<double> polledSame, liveSame, polledChanged, liveChanged;
  long round = 0;
  for (auto _ : state) {
    // Each measured refresh follows one of the same path, as the answers of
    // a server follow each other.
    refreshAndLookup(polled);
    polledSame.push_back(refreshAndLookup(polled));
    refreshAndLookup(live);
    liveSame.push_back(refreshAndLookup(live));
    const std::string& dir = dirs[static_cast<size_t>(round) % dirs.size()];
    changeDir(dir, 2 * round);
    polledChanged.push_back(refreshAndLookup(polled));
    refreshAndLookup(live);  // takes in the change the polled path just measured
    changeDir(dir, 2 * round + 1);
    liveChanged.push_back(refreshAndLookup(live));
    refreshAndLookup(polled);
    ++round;
  }
  kpPosixLiveStatus s;
  kpPosixLiveGetStatus(&s);
  state.counters["dirs"] = count;
  state.counters["watched"] = static_cast<double>(s.watched);
  state.counters["polled_us"] = median(polledSame) * 1e6;
  state.counters["live_us"] = median(liveSame) * 1e6;
  state.counters["ratio_unchanged"] = median(polledSame) / median(liveSame);
  state.counters["polled_changed_us"] = median(polledChanged) * 1e6;
  state.counters["live_changed_us"] = median(liveChanged) * 1e6;
  state.counters["ratio_one_changed"] = median(polledChanged) / median(liveChanged);
  kpPosixLiveStop(live);
  kpRemovePath(live);
  kpRemovePath(polled);
}

// Unreclaimable slab memory in bytes (/proc/meminfo), where watch marks live.
double slabUnreclaimable() {
  FILE* f = fopen("/proc/meminfo", "r");
  if (f == nullptr) return 0;
  char line[256];
  double kb = 0;
  while (fgets(line, sizeof line, f) != nullptr) {
    if (sscanf(line, "SUnreclaim: %lf kB", &kb) == 1) break;
  }
  fclose(f);
  return kb * 1024;
}

// The size of one inotify mark object (/proc/slabinfo, root only); 0 when
// it cannot be read.
double markObjectSize() {
  FILE* f = fopen("/proc/slabinfo", "r");
  if (f == nullptr) return 0;
  char line[512];
  double size = 0;
  while (fgets(line, sizeof line, f) != nullptr) {
    char name[64];
    double active, total, objsize;
    if (sscanf(line, "%63s %lf %lf %lf", name, &active, &total, &objsize) == 4 &&
        strcmp(name, "inotify_inode_mark") == 0) {
      size = objsize;
    }
  }
  fclose(f);
  return size;
}

void BM_KernelMemoryPerWatch(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  kpPosixInstallHost(nullptr);
  kpSetMessageFcns(quiet, quiet, quiet);
  std::vector<std::string> dirs = makeDirs(count);
  std::vector<double> perWatch;
  int round = 0;
  for (auto _ : state) {
    double before = slabUnreclaimable();
    kpPath live = makePath("memory" + std::to_string(round++), dirs, true);
    kpRefreshAllDirectories(live, kpRefreshIfChanged);
    kpPosixLiveStatus s;
    kpPosixLiveGetStatus(&s);
    double after = slabUnreclaimable();
    if (s.watched > 0) perWatch.push_back((after - before) / static_cast<double>(s.watched));
    kpPosixLiveStop(live);
    kpRemovePath(live);
  }
  state.counters["watches"] = count;
  state.counters["slab_bytes_per_watch"] = median(perWatch);
  state.counters["mark_object_bytes"] = markObjectSize();
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke =
      getenv("BXKPATH_BENCH_SMOKE") != nullptr && strcmp(getenv("BXKPATH_BENCH_SMOKE"), "1") == 0;
  benchmark::Initialize(&argc, argv);
  auto* ratio = benchmark::RegisterBenchmark("live/against_polling", BM_LiveAgainstPolling);
  auto* memory = benchmark::RegisterBenchmark("live/kernel_memory", BM_KernelMemoryPerWatch);
  if (smoke) {
    ratio->Arg(20)->Iterations(3);
    memory->Arg(20)->Iterations(1);
  } else {
    ratio->Arg(1000)->Arg(10000)->Iterations(200);
    memory->Arg(10000)->Iterations(5);
  }
  ratio->Unit(benchmark::kMillisecond);
  memory->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (getenv("BXKPATH_BENCH_TREE") == nullptr) {
    std::string command = "rm -rf '" + treeRoot() + "'";
    if (system(command.c_str()) != 0) fprintf(stderr, "live_bench: cannot remove the tree\n");
  }
  return 0;
}

/*
 * Supplies the benchmark programs with sizes, generated directory trees, host callbacks and
 * timing. config() reads the environment once, and the naming functions give makeDiskTrees, which
 * writes to disk, and addMemTree, which fills the in-memory host, one naming scheme. A table from
 * MemFs::fns() or posixHost() goes to installHost, which wraps it in the counting layer and makes
 * it the default, so that call comes before makePath. Call counts live in that layer and message
 * counts in two variables here, each with its own reset. runMain frames a program: working
 * directory, registration, run, teardown.
 */
#include "support.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "bxkpath/posix_host.h"
#include "host/host.h"
#include "memhost/host_layer.h"
#include "memhost/mem_host.h"

namespace bxbench {

namespace {

// Stops at the first piece that is not a number and keeps what it has; zero and negative values
// are dropped. "10,0,100x,7" gives 10 and 100: the 0 is skipped, and parsing ends at "x". Null or
// empty text gives an empty list, which config() replaces with its default lengths.
std::vector<int> parseList(const char* text) {
  std::vector<int> values;
  while (text != nullptr && *text != '\0') {
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    if (end == text) break;
    if (value > 0) values.push_back(static_cast<int>(value));
    text = (*end == ',') ? end + 1 : end;
  }
  return values;
}

// The fallback covers only an unset or empty variable. Text without a leading number gives 0, so
// BXKPATH_BENCH_SMOKE=yes leaves smoke off.
long envLong(const char* name, long fallback) {
  const char* text = getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return strtol(text, nullptr, 10);
}

}  // namespace

const Config& config() {
  // Built on the first call and kept for the life of the process, so changes to the environment
  // after that have no effect.
  static Config cfg = [] {
    Config c;
    if (const char* tree = getenv("BXKPATH_BENCH_TREE")) c.tree = tree;
    c.lengths = parseList(getenv("BXKPATH_BENCH_LENGTHS"));
    if (c.lengths.empty()) c.lengths = {10, 100, 1000, 10000};
    c.files = static_cast<int>(envLong("BXKPATH_BENCH_FILES", 100));
    c.diskDirs = static_cast<int>(envLong("BXKPATH_BENCH_DISK_DIRS", 1000));
    c.cacheDirs = static_cast<int>(envLong("BXKPATH_BENCH_CACHE_DIRS", 10000));
    c.cacheFiles = static_cast<int>(envLong("BXKPATH_BENCH_CACHE_FILES", 20));
    c.delayUs = envLong("BXKPATH_BENCH_DELAY_US", 100);
    c.smoke = envLong("BXKPATH_BENCH_SMOKE", 0) != 0;
    return c;
  }();
  return cfg;
}

// ---- Names.

std::string dirName(const std::string& root, int i) {
  char text[32];
  // Padding to five digits keeps names the same length and in index order up to 99999: i = 7 gives
  // "/d00007".
  snprintf(text, sizeof text, "/d%05d", i);
  return root + text;
}

std::vector<std::string> fileNames(int dir, int dirCount, int files, const char* evenExt,
                                   const char* oddExt, bool shared) {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(files));
  for (int j = 0; j < files; ++j) {
    // This test comes first, so the target exists in the last directory alone, as its first file.
    // With two directories, three files, "k"/"p" and shared set, directory 0 holds f0_0.k,
    // shared.k, f2_0.k and directory 1 holds target.k, shared.k, f2_1.k.
    if (j == 0 && dir == dirCount - 1) {
      names.push_back(std::string(kTarget) + "." + evenExt);
    } else if (j == 1 && shared) {
      // Takes the even extension although j is odd, so the shared file has the same full name in
      // every directory.
      names.push_back(std::string(kShared) + "." + evenExt);
    } else {
      char text[48];
      snprintf(text, sizeof text, "f%d_%d.%s", j, dir, (j % 2 == 0) ? evenExt : oddExt);
      names.push_back(text);
    }
  }
  return names;
}

std::vector<std::string> dirNames(const std::string& root, int count) {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) names.push_back(dirName(root, i));
  return names;
}

std::string toolboxDirName(const std::string& root, int i) {
  char text[32];
  snprintf(text, sizeof text, "/t%05d", i);
  return root + text;
}

std::vector<std::string> toolboxFileNames(int dir, int files) {
  std::vector<std::string> names;
  for (int j = 0; j < files; ++j) {
    char text[48];
    snprintf(text, sizeof text, "c%d_%d.k", j, dir);
    names.push_back(text);
  }
  return names;
}

// ---- On-disk trees.

namespace {

// Creates each leading part of the name in turn, like mkdir -p: "/a/b" makes "/a", then "/a/b". A
// part that already exists is accepted, so the generator can run again over an existing tree.
bool makeDirs(const std::string& name) {
  std::string partial;
  size_t start = 0;
  while (start <= name.size()) {
    // Searching from start + 1 steps over a leading slash, which would otherwise yield an empty
    // first part.
    size_t slash = name.find('/', start + 1);
    if (slash == std::string::npos) slash = name.size();
    partial = name.substr(0, slash);
    if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
      fprintf(stderr, "bxkpath_bench_tree: mkdir %s: %s\n", partial.c_str(), strerror(errno));
      return false;
    }
    start = slash + 1;
    if (slash == name.size()) break;
  }
  return true;
}

bool touchFile(const std::string& name) {
  // O_TRUNC empties a file left by an earlier run, so the generated files are always zero bytes
  // long.
  int fd = open(name.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0) {
    fprintf(stderr, "bxkpath_bench_tree: create %s: %s\n", name.c_str(), strerror(errno));
    return false;
  }
  close(fd);
  return true;
}

// Calls filesOf with the index of each directory and appends finished directories to allDirs for
// the later time stamping. It stops at the first failure and leaves on disk what was already made.
bool writeTree(const std::vector<std::string>& dirs,
               const std::function<std::vector<std::string>(int)>& filesOf,
               std::vector<std::string>& allDirs) {
  for (size_t i = 0; i < dirs.size(); ++i) {
    if (!makeDirs(dirs[i])) return false;
    for (const std::string& file : filesOf(static_cast<int>(i))) {
      if (!touchFile(dirs[i] + "/" + file)) return false;
    }
    allDirs.push_back(dirs[i]);
  }
  return true;
}

}  // namespace

bool makeDiskTrees(const Config& cfg) {
  if (cfg.tree.empty()) {
    fprintf(stderr, "bxkpath_bench_tree: BXKPATH_BENCH_TREE is not set\n");
    return false;
  }
  std::vector<std::string> all;
  for (const std::string& root : {cfg.cwdDir(), cfg.diskRoot(), cfg.peerRoot(), cfg.toolboxDir()}) {
    if (!makeDirs(root)) return false;
    all.push_back(root);
  }
  // These two need no makeDirs of their own: they are parents of the roots above and were created
  // on the way.
  all.push_back(cfg.cacheRootDir());
  all.push_back(cfg.tree);
  int n = cfg.diskDirs;
  int files = cfg.files;
  // The last directory of this tree gets target.k and that of the peer tree target.py; the other
  // names differ only in extension.
  if (!writeTree(
          dirNames(cfg.diskRoot(), n),
          [&](int i) { return fileNames(i, n, files, "k", "p", false); }, all)) {
    return false;
  }
  if (!writeTree(
          dirNames(cfg.peerRoot(), n),
          [&](int i) { return fileNames(i, n, files, "py", "py", false); }, all)) {
    return false;
  }
  std::vector<std::string> toolbox;
  for (int i = 0; i < cfg.cacheDirs; ++i) toolbox.push_back(toolboxDirName(cfg.toolboxDir(), i));
  if (!writeTree(
          toolbox, [&](int i) { return toolboxFileNames(i, cfg.cacheFiles); }, all)) {
    return false;
  }
  // Every directory an hour old: a refresh must find it unchanged (a stamp
  // within the last two seconds always reads as changed).
  struct timespec times[2];
  // Stamping has to come after all the writing, because creating an entry in a directory sets that
  // directory's modification time to now. Both the access time and the modification time get the
  // same value.
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 3600;
  times[1] = times[0];
  for (const std::string& dir : all) {
    if (utimensat(AT_FDCWD, dir.c_str(), times, 0) != 0) {
      fprintf(stderr, "bxkpath_bench_tree: utimensat %s: %s\n", dir.c_str(), strerror(errno));
      return false;
    }
  }
  return true;
}

// ---- The in-memory host: the shared one (memhost/mem_host.h), set up as
// the benchmarks want it: no "." entries, a word per listed name, every
// name readable.

namespace {

void configure(bxtest::MemHost& host) {
  host.setListingAllocator(hostMalloc);
  host.setDotEntries(false);
  host.setAttributesByDefault(true);
  host.setUnknownNamesReadable(true);
}

// Access to the shared host goes through here so that the benchmark settings are in place before
// its first use.
bxtest::MemHost& memHost() {
  static bool configured = false;
  bxtest::MemHost& host = bxtest::MemHost::current();
  if (!configured) {
    configured = true;
    configure(host);
  }
  return host;
}

}  // namespace

MemFs& MemFs::instance() {
  static MemFs fs;
  return fs;
}

void MemFs::addDir(const std::string& name, const std::vector<std::string>& files, long mtime) {
  memHost().setDirFiles(name, files, mtime);
}

void MemFs::clear() {
  memHost().reset();
  // Applies the settings again after the reset, so the host comes back in the state the benchmarks
  // expect whatever reset() leaves behind.
  configure(memHost());
}

HostFns MemFs::fns() {
  bxtest::MemHost& host = memHost();
  // The process's working directory must exist in the in-memory host too, so it is added unless a
  // tree already supplied it.
  if (!host.isDir(bxtest::MemHost::processCwd())) host.addProcessCwd();
  HostFns table = bxtest::MemHost::fns();
  table.changeDirectory = nullptr;
  return table;
}

void addMemTree(const std::string& root, int count, int files, bool shared) {
  MemFs& fs = MemFs::instance();
  for (int i = 0; i < count; ++i) {
    // Passing count as the directory count puts target.k in directory count - 1, which makes a
    // lookup of it pass every other directory when they are searched in order.
    fs.addDir(dirName(root, i), fileNames(i, count, files, "k", "p", shared));
  }
}

// ---- The host on disk: the library's POSIX adapter.

HostFns posixHost() {
  // The initialisers are positional and must follow the member order of IoFns. changeDirectory is
  // left out and so stays null.
  return HostFns{kpPosixReadDirectory, kpPosixDirAccessibility, kpPosixIsReadable,
                 kpPosixIsDirectory, kpPosixModificationTime};
}

const char* posixHostName() { return "the library's POSIX host adapter (host/posix)"; }

// ---- The instrumented layer: the shared counting layer.

namespace {

int messages = 0;
std::string first;

// Serves as all three message functions, so the count does not tell kinds of message apart. Null
// text still counts and is kept as an empty string.
void noteMessage(const char* text) {
  if (messages++ == 0) first = text ? text : "";
}

}  // namespace

// Counts restart from zero with each installation, but the message count carries on until
// resetMessages() is called.
void installHost(const HostFns& inner, long delayUs) {
  bxtest::HostLayer& layer = bxtest::HostLayer::current();
  layer.wrap(inner);
  layer.setObserver(nullptr);
  // Microseconds to nanoseconds: the default delay of 100 becomes 100000.
  layer.setDelayNs(delayUs * 1000);
  layer.resetCounts();
  bxtest::installDefaults(layer.fns());  // changeDirectory stays the library's
  kpSetMessageFcns(noteMessage, noteMessage, noteMessage);
}

CallCounts& callCounts() { return bxtest::HostLayer::current().counts(); }
void resetCallCounts() { bxtest::HostLayer::current().resetCounts(); }
int messageCount() { return messages; }
const std::string& firstMessage() { return first; }
void resetMessages() {
  messages = 0;
  first.clear();
}

// ---- Helpers.

kpPath makePath(const std::string& name, const std::vector<std::string>& dirs,
                const char* preFrozenPrefix) {
  kpPath path =
      kpCreatePathWithPreFrozen(0, name.c_str(), preFrozenPrefix, kpCasePathSetting, false);
  std::vector<const char*> names;
  names.reserve(dirs.size());
  // The array borrows pointers into the strings of dirs, which stay unchanged until the call below
  // returns.
  for (const std::string& dir : dirs) names.push_back(dir.c_str());
  kpAddDirsArray(path, names.data(), static_cast<int>(names.size()), kpAddAtEnd);
  return path;
}

void removePath(kpPath& path) {
  kpRemovePath(path);
  // Clears the caller's handle, so it no longer refers to the removed path.
  path = kpPath();
}

kpDir firstPathDir(kpPath path) { return kpGetNextPathDir(kpGetCWD(path)); }

namespace {
// Walks from the current directory until the handle is null or its type is kpDirNone; either one
// marks the end of the list.
int countDirs(kpPath path, bool frozen) {
  int n = 0;
  for (kpDir dir = kpGetCWD(path); dir.get() != nullptr && kpGetDirType(dir) != kpDirNone;
       dir = kpGetNextPathDir(dir)) {
    if (kpIsFrozen(dir) == frozen) ++n;
  }
  return n;
}
}  // namespace

int unfrozenDirs(kpPath path) { return countDirs(path, false); }
int frozenDirs(kpPath path) { return countDirs(path, true); }

void spinFor(long ns) { bxtest::spinFor(ns); }

double nowSeconds() {
  struct timespec now;
  // The monotonic clock does not jump when the wall clock is set. Its zero point is arbitrary, so
  // only differences between two readings mean anything.
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double timed(const std::function<void()>& fn) {
  double start = nowSeconds();
  fn();
  return nowSeconds() - start;
}

// Sorts its own copy, leaving the caller's samples in order. An even count averages the middle
// two: {4, 1, 3, 2} gives 2.5. No samples give 0.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

void interleaved(benchmark::State& state, const std::vector<Variant>& variants,
                 const std::vector<std::pair<std::string, std::string>>& ratios) {
  size_t n = variants.size();
  std::vector<std::vector<double>> perOp(n);
  std::vector<std::vector<double>> ratioSamples(ratios.size());
  auto indexOf = [&](const std::string& name) {
    for (size_t i = 0; i < n; ++i) {
      if (variants[i].name == name) return i;
    }
    // n stands for "no such variant"; a ratio naming one collects no samples and is reported as 0.
    return n;
  };
  size_t round = 0;
  for (auto _ : state) {
    std::vector<double> ns(n);
    double total = 0;
    for (size_t k = 0; k < n; ++k) {
      // With three variants, round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0, so none keeps the same
      // place. Results are stored under i, not k, to stay with their variant.
      size_t i = (k + round) % n;
      double seconds = variants[i].run(variants[i].batch);
      total += seconds;
      ns[i] = seconds * 1e9 / variants[i].batch;
      perOp[i].push_back(ns[i]);
    }
    for (size_t r = 0; r < ratios.size(); ++r) {
      size_t a = indexOf(ratios[r].first), b = indexOf(ratios[r].second);
      // The ratio is taken within one round, where both sides saw similar load, and the median
      // comes afterwards. A at 10 and 30 ns against B at 5 and 10 ns gives 2 and 3, hence 2.5, not
      // the ratio of the two medians.
      if (a < n && b < n && ns[b] > 0) ratioSamples[r].push_back(ns[a] / ns[b]);
    }
    // Reports only the seconds the variants returned, so set-up they left out is not counted. The
    // library uses this figure for benchmarks registered with UseManualTime().
    state.SetIterationTime(total);
    ++round;
  }
  for (size_t i = 0; i < n; ++i) state.counters[variants[i].name + "_ns"] = median(perOp[i]);
  for (size_t r = 0; r < ratios.size(); ++r) {
    state.counters["ratio_" + ratios[r].first + "_" + ratios[r].second] = median(ratioSamples[r]);
  }
  state.counters["rounds"] = static_cast<double>(round);
}

benchmark::internal::Benchmark* add(const std::string& name,
                                    std::function<void(benchmark::State&)> fn) {
  benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name.c_str(), fn);
  if (config().smoke) b->Iterations(1)->Repetitions(1);
  return b;
}

benchmark::internal::Benchmark* once(benchmark::internal::Benchmark* b) {
  return b->Iterations(1)->Repetitions(1);
}

// Returns 2 if the working directory cannot be entered, 1 for unknown arguments and 0 after a run.
// With a tree configured, its cwd directory must already exist, as makeDiskTrees leaves it.
int runMain(int argc, char** argv, const std::function<void()>& registerAll) {
  const Config& cfg = config();
  std::string cwd = cfg.tree.empty() ? std::string() : cfg.cwdDir();
  if (cwd.empty()) {
    char pattern[] = "/tmp/bxkpath-bench-cwd-XXXXXX";
    if (mkdtemp(pattern) != nullptr) cwd = pattern;
  }
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
    fprintf(stderr, "cannot enter %s: %s\n", cwd.c_str(), strerror(errno));
    return 2;
  }
  printf("posix host: %s\n", posixHostName());
  fflush(stdout);
  // Removes the library's own flags from argc and argv, so whatever remains for the next check is
  // unrecognised.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  kpTerminate();
  // Only the temporary directory is removed, never the tree's own; rmdir succeeds only if the run
  // left it empty.
  if (cfg.tree.empty()) rmdir(cwd.c_str());
  return 0;
}

}  // namespace bxbench

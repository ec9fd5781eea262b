// kpath lsp on a warm path: a definition and a completion answered by the
// server (JSON in and out included), each as a ratio to one `which` lookup
// made inside the same server, and the refresh that precedes every answer.
//
// The path holds BXKPATH_BENCH_DISK_DIRS directories of BXKPATH_BENCH_FILES
// files (1000 x 100: 100,000 entries), written under $BXKPATH_BENCH_TREE/lsp
// or a temporary directory, with their time stamps an hour back so that a
// refresh finds them unchanged. The variants run interleaved, one round per
// iteration, so that machine load weighs on all of them alike; the counters
// are medians over the rounds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "context.h"
#include "lsp/freshness.h"
#include "lsp/server.h"
#include "messages.h"
#include "options.h"
#include "reports.h"

namespace {

// An unset or empty variable gives the fallback, but text that is not a number goes through atoi
// and gives 0.
int envInt(const char* name, int fallback) {
  const char* v = getenv(name);
  return v != nullptr && *v != '\0' ? atoi(v) : fallback;
}

// Seconds as a double, from a clock that does not jump when the wall time is set, so differences
// between two calls are usable as durations.
double now() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Takes its own copy, so sorting leaves the caller's samples in order. An even count yields the
// upper of the two middle values: for 100 samples, index 50 of the sorted list.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Filled by writeTree before the benchmark runs, read by it and used by removeTree. An empty root
// means that no directory has been chosen and there is nothing to delete.
struct Tree {
  std::string root;
  std::vector<std::string> dirs;
  int files = 0;
};

Tree& tree() {
  static Tree t;
  return t;
}

// Directories d00000... of files f<j>_<i>.k/.p; the last one also holds
// target.k, which every definition asks for.
bool writeTree(int dirCount, int files) {
  Tree& t = tree();
  t.files = files;
  const char* base = getenv("BXKPATH_BENCH_TREE");
  if (base != nullptr && *base != '\0') {
    t.root = std::string(base) + "/lsp";
  } else {
    // mkdtemp replaces the X's in place, so this has to be a writable array. The root is set only
    // after it succeeds; on failure it stays empty and removeTree does nothing.
    char pattern[] = "/tmp/bxkpath-lsp-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return false;
    t.root = pattern;
  }
  // Results are ignored because the directory may already exist, as it does after mkdtemp. A
  // directory that is really missing shows up when open fails below.
  mkdir(t.root.c_str(), 0755);
  mkdir((t.root + "/home").c_str(), 0755);
  struct timeval past[2];
  gettimeofday(&past[0], nullptr);
  past[0].tv_sec -= 3600;
  past[1] = past[0];
  char name[64];
  for (int i = 0; i < dirCount; ++i) {
    snprintf(name, sizeof name, "/d%05d", i);
    std::string dir = t.root + name;
    mkdir(dir.c_str(), 0755);
    for (int j = 0; j < files; ++j) {
      // The target takes the place of f0 in the last directory, so each directory still gets the
      // same number of files.
      if (i == dirCount - 1 && j == 0) {
        snprintf(name, sizeof name, "/target.k");
      } else {
        snprintf(name, sizeof name, "/f%d_%d.%s", j, i, j % 2 == 0 ? "k" : "p");
      }
      int fd = open((dir + name).c_str(), O_CREAT | O_WRONLY, 0644);
      if (fd < 0) return false;
      close(fd);
    }
    // Has to follow the file creation, since every new entry sets the directory's modification
    // time to the present again.
    utimes(dir.c_str(), past);
    t.dirs.push_back(dir);
  }
  int fd = open((t.root + "/home/script.k").c_str(), O_CREAT | O_WRONLY, 0644);
  if (fd >= 0) close(fd);
  utimes((t.root + "/home").c_str(), past);
  return true;
}

void removeTree() {
  Tree& t = tree();
  if (t.root.empty()) return;
  std::string command = "rm -rf '" + t.root + "'";
  if (system(command.c_str()) != 0) {
    fprintf(stderr, "lsp_bench: could not remove %s\n", t.root.c_str());
  }
}

// The id and params are pasted in as raw JSON, so "1" becomes the number 1. An empty id leaves the
// field out, which makes the message a JSON-RPC notification that expects no response.
std::string message(const std::string& id, const std::string& method, const std::string& params) {
  return "{\"jsonrpc\":\"2.0\"" + (id.empty() ? std::string() : ",\"id\":" + id) +
         ",\"method\":\"" + method + "\",\"params\":" + params + "}";
}

void BM_LspWarmPath(benchmark::State& state) {
  kpath::Options options;
  options.startDir = tree().root;
  options.command = "lsp";
  options.havePath = true;
  for (const std::string& d : tree().dirs) {
    options.pathList += (options.pathList.empty() ? "" : ":") + d;
  }
  options.cwd = tree().root + "/home";
  kpath::installHost();
  std::string last;
  // Keeps only the latest body the server sends, for the checks below. The callback holds a
  // reference to last, which is therefore declared before the server and outlives it.
  kpath::LspServer server(options, [&](const std::string& body) { last = body; });
  std::string uri = "file://" + tree().root + "/home/script.k";
  // The protocol wants this order: initialize, initialized, then the document opened before any
  // request refers to it.
  server.handle(message("1", "initialize", "{\"capabilities\":{}}"));
  server.handle(message("", "initialized", "{}"));
  server.handle(message("", "textDocument/didOpen",
                        "{\"textDocument\":{\"uri\":\"" + uri +
                            "\",\"languageId\":\"k\",\"version\":1,"
                            "\"text\":\"x = target(1);\\ny = f7_99\"}}"));
  auto at = [&](int line, int character) {
    return "{\"textDocument\":{\"uri\":\"" + uri +
           "\"},\"position\":{\"line\":" + std::to_string(line) +
           ",\"character\":" + std::to_string(character) + "}}";
  };
  const std::string definition = message("2", "textDocument/definition", at(0, 6));
  const std::string completion = message("3", "textDocument/completion", at(1, 9));
  server.handle(definition);
  if (last.find("/target.k") == std::string::npos) {
    state.SkipWithError("the definition did not find the target");
    return;
  }
  server.handle(completion);
  // A name ending in _999 exists only when there is a directory d00999, so smaller trees skip this
  // check.
  if (last.find("f7_999") == std::string::npos && tree().dirs.size() >= 1000) {
    state.SkipWithError("the completion did not list f7_999");
    return;
  }
  kpath::Context& ctx = server.context();
  kpPath path = server.path();
  kpath::WhichQuery which;
  which.name = "target";
  which.from = tree().root + "/home";
  const int batch = 100;
  std::vector<double> lookup;
  std::vector<double> define;
  std::vector<double> complete;
  std::vector<double> refresh;
  std::vector<double> request;
  for (auto _ : state) {
    // With syncing off, the batches of definitions and completions are timed without the refresh.
    // It is then timed alone, and once more as part of a full request after syncing is turned back
    // on.
    server.setSyncBeforeAnswer(false);
    double t0 = now();
    for (int i = 0; i < batch; ++i) {
      benchmark::DoNotOptimize(kpath::gatherWhich(ctx, path, which).hits.size());
    }
    double t1 = now();
    for (int i = 0; i < batch; ++i) server.handle(definition);
    double t2 = now();
    for (int i = 0; i < batch; ++i) server.handle(completion);
    double t3 = now();
    kpath::syncWithDisk(path);
    double t4 = now();
    server.setSyncBeforeAnswer(true);
    server.handle(definition);
    double t5 = now();
    // The first three spans cover a whole batch and are divided by it: 100 lookups in 2 ms count
    // as 20 us each. The refresh and the full request run once per round and are kept as they are.
    lookup.push_back((t1 - t0) / batch);
    define.push_back((t2 - t1) / batch);
    complete.push_back((t3 - t2) / batch);
    refresh.push_back(t4 - t3);
    request.push_back(t5 - t4);
  }
  double which_s = median(lookup);
  state.counters["dirs"] = static_cast<double>(kpGetNumPathDirs(path));
  state.counters["entries"] = static_cast<double>(tree().dirs.size()) * tree().files;
  state.counters["which_us"] = which_s * 1e6;
  state.counters["definition_us"] = median(define) * 1e6;
  state.counters["completion_us"] = median(complete) * 1e6;
  // The ratio divides two medians, not the samples of each round; a zero lookup time reports 0
  // instead of dividing by it.
  state.counters["definition_per_which"] = which_s > 0 ? median(define) / which_s : 0;
  state.counters["completion_per_which"] = which_s > 0 ? median(complete) / which_s : 0;
  state.counters["refresh_us"] = median(refresh) * 1e6;
  state.counters["definition_request_us"] = median(request) * 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke = envInt("BXKPATH_BENCH_SMOKE", 0) == 1;
  int dirs = envInt("BXKPATH_BENCH_DISK_DIRS", 1000);
  int files = envInt("BXKPATH_BENCH_FILES", 100);
  if (!writeTree(dirs, files)) {
    fprintf(stderr, "lsp_bench: could not write the tree\n");
    // A failed write can leave part of the tree behind, so it is removed before leaving.
    removeTree();
    return 1;
  }
  auto* warm = benchmark::RegisterBenchmark("lsp/warm_path", BM_LspWarmPath);
  warm->Unit(benchmark::kMicrosecond);
  if (smoke) {
    warm->Iterations(1)->Repetitions(1);
  } else {
    warm->Iterations(100);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The server is local to the benchmark function and already destroyed here, so the library shuts
  // down after its last user and before the files are deleted.
  kpTerminate();
  removeTree();
  return 0;
}

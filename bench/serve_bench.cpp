// kpath serve on a warm path: the cost of a request beyond the refresh that
// precedes it, the refresh of the unchanged path, and a whole request, in
// process and through the real program's pipes.
//
// The path holds BXKPATH_BENCH_DISK_DIRS directories of BXKPATH_BENCH_FILES
// files (1000 x 100: 100,000 entries), written under $BXKPATH_BENCH_TREE/serve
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
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "context.h"
#include "messages.h"
#include "options.h"
#include "path_build.h"
#include "serve.h"

namespace {

int envInt(const char* name, int fallback) {
  const char* v = getenv(name);
  return v != nullptr && *v != '\0' ? atoi(v) : fallback;
}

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

struct Tree {
  std::string root;
  std::vector<std::string> dirs;
  bool temporary = false;
  int files = 0;
};

Tree& tree() {
  static Tree t;
  return t;
}

bool writeTree(int dirCount, int files) {
  Tree& t = tree();
  t.files = files;
  const char* base = getenv("BXKPATH_BENCH_TREE");
  if (base != nullptr && *base != '\0') {
    t.root = std::string(base) + "/serve";
  } else {
    char pattern[] = "/tmp/bxkpath-serve-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return false;
    t.root = pattern;
    t.temporary = true;
  }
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
      // The last directory holds the name every which asks for.
      if (i == dirCount - 1 && j == 0) {
        snprintf(name, sizeof name, "/target.k");
      } else {
        snprintf(name, sizeof name, "/f%d_%d.%s", j, i, j % 2 == 0 ? "k" : "p");
      }
      int fd = open((dir + name).c_str(), O_CREAT | O_WRONLY, 0644);
      if (fd < 0) return false;
      close(fd);
    }
    utimes(dir.c_str(), past);
    t.dirs.push_back(dir);
  }
  utimes((t.root + "/home").c_str(), past);
  return true;
}

void removeTree() {
  Tree& t = tree();
  if (t.root.empty()) return;
  std::string command = "rm -rf '" + t.root + "'";
  if (system(command.c_str()) != 0)
    fprintf(stderr, "serve_bench: could not remove %s\n", t.root.c_str());
}

std::string pathList() {
  std::string list;
  for (const std::string& d : tree().dirs) list += (list.empty() ? "" : ":") + d;
  return list;
}

const std::string kWhich =
    R"({"jsonrpc":"2.0","id":1,"method":"which","params":{"name":"target","all":true}})";

// In process: the server's own answer, the refresh, and both.
void BM_ServeWarmPath(benchmark::State& state) {
  kpath::Options options;
  options.startDir = tree().root;
  options.command = "serve";
  options.havePath = true;
  options.pathList = pathList();
  options.cwd = tree().root + "/home";
  kpath::Context ctx;
  std::string error;
  if (!kpath::resolveContext(options, ctx, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  kpath::installHost();
  int code = 0;
  kpPath path = kpath::openPath(ctx, code);
  if (path == nullptr) {
    state.SkipWithError("the path could not be built");
    return;
  }
  kpath::Server server(ctx, path);
  if (server.handle(kWhich).find("/target.k") == std::string::npos) {
    state.SkipWithError("which did not find the target");
    return;
  }
  const int batch = 200;
  std::vector<double> answer;
  std::vector<double> refresh;
  std::vector<double> request;
  for (auto _ : state) {
    server.setRefreshBeforeAnswer(false);
    double t0 = now();
    for (int i = 0; i < batch; ++i) benchmark::DoNotOptimize(server.handle(kWhich));
    double t1 = now();
    server.refresh();
    double t2 = now();
    server.setRefreshBeforeAnswer(true);
    benchmark::DoNotOptimize(server.handle(kWhich));
    double t3 = now();
    answer.push_back((t1 - t0) / batch);
    refresh.push_back(t2 - t1);
    request.push_back(t3 - t2);
  }
  state.counters["dirs"] = static_cast<double>(kpGetNumPathDirs(path));
  state.counters["entries"] = static_cast<double>(tree().dirs.size()) * tree().files;
  state.counters["which_us"] = median(answer) * 1e6;
  state.counters["refresh_us"] = median(refresh) * 1e6;
  state.counters["request_us"] = median(request) * 1e6;
  state.counters["refresh_per_dir_ns"] = median(refresh) * 1e9 / kpGetNumPathDirs(path);
  kpRemovePath(path);
}

// Through the program: one request written to kpath serve's stdin and its
// response read from its stdout, as an editor sees it.
void BM_ServeRoundTrip(benchmark::State& state) {
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) {
    state.SkipWithError("pipe failed");
    return;
  }
  std::string list = pathList();
  std::string cwd = tree().root + "/home";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    execl(KPATH_PROGRAM, "kpath", "serve", "--path", list.c_str(), "--cwd", cwd.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  std::string line = kWhich + "\n";
  std::string buffer;
  auto roundTrip = [&]() {
    if (write(in[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
    for (;;) {
      size_t nl = buffer.find('\n');
      if (nl != std::string::npos) {
        buffer.erase(0, nl + 1);
        return true;
      }
      char chunk[4096];
      ssize_t n = read(out[0], chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer.append(chunk, static_cast<size_t>(n));
    }
  };
  // The first answer waits for the path to be built.
  double start = now();
  bool ok = roundTrip();
  double built = now() - start;
  std::vector<double> times;
  for (auto _ : state) {
    double t0 = now();
    if (!ok || !(ok = roundTrip())) break;
    times.push_back(now() - t0);
  }
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  if (!ok) {
    state.SkipWithError("kpath serve did not answer");
    return;
  }
  state.counters["start_and_first_answer_ms"] = built * 1e3;
  state.counters["round_trip_us"] = median(times) * 1e6;
  state.counters["exit"] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke = envInt("BXKPATH_BENCH_SMOKE", 0) == 1;
  int dirs = envInt("BXKPATH_BENCH_DISK_DIRS", 1000);
  int files = envInt("BXKPATH_BENCH_FILES", 100);
  if (!writeTree(dirs, files)) {
    fprintf(stderr, "serve_bench: could not write the tree\n");
    removeTree();
    return 1;
  }
  auto* warm = benchmark::RegisterBenchmark("serve/warm_path", BM_ServeWarmPath);
  auto* trip = benchmark::RegisterBenchmark("serve/round_trip", BM_ServeRoundTrip);
  warm->Unit(benchmark::kMicrosecond);
  trip->Unit(benchmark::kMicrosecond);
  if (smoke) {
    warm->Iterations(1)->Repetitions(1);
    trip->Iterations(1)->Repetitions(1);
  } else {
    warm->Iterations(200);
    trip->Iterations(300);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  kpTerminate();
  removeTree();
  return 0;
}

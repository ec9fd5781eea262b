// bxkpath_bench_scale: runs one scale scenario and prints its result as one
// JSON object.
//
//   bxkpath_bench_scale SCENARIO --tree DIR [--kpath FILE] [--smoke]
//                       [--rounds N] [--min-time SECONDS]
//   bxkpath_bench_scale peer --tree DIR [--smoke]
//
// SCENARIO is S1 ... S9. DIR holds the on-disk trees, written on first use
// and kept for later runs (bench/run.sh and bench/compare.sh remove it).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <string>

#include "bxkpath.h"
#include "scale_disk.h"
#include "scale_scenarios.h"

namespace {

using scale::Result;

struct Entry {
  const char* id;
  void (*run)(Result&);
  const char* what;
};

const Entry kScenarios[] = {
    {"S1", scale::rescanScaling, "rescan of a changed directory"},
    {"S2", scale::cacheStartup, "start-up from the toolbox cache"},
    {"S3", scale::bytesPerEntry, "heap bytes per file entry"},
    {"S4", scale::oneShotLookup, "one-shot lookup vs unordered_map::find"},
    {"S5", scale::buildVsListing, "building an on-disk path vs listing it"},
    {"S6", scale::refreshVsStat, "refresh of unchanged directories vs stat()"},
    {"S7", scale::whichVsFind, "kpath which vs find"},
    {"S8", scale::buildScaling, "build time per entry against size"},
    {"S9", scale::cacheWriteScaling, "kpath cache write against directory size"},
};

const char* const kNoThreadCache = "glibc.malloc.tcache_count=0";

void printString(const std::string& text) {
  putchar('"');
  for (char c : text) {
    if (c == '"' || c == '\\') {
      printf("\\%c", c);
    } else if (static_cast<unsigned char>(c) < 0x20) {
      printf("\\u%04x", c);
    } else {
      putchar(c);
    }
  }
  putchar('"');
}

void printNumbers(const char* key, const std::map<std::string, double>& values) {
  printf(",\n \"%s\": {", key);
  bool first = true;
  for (const auto& v : values) {
    printf("%s", first ? "" : ", ");
    printString(v.first);
    printf(": %.6g", v.second);
    first = false;
  }
  printf("}");
}

void printResult(const Result& r, const char* what) {
  printf("{\"id\": ");
  printString(r.id);
  printf(", \"what\": ");
  printString(what);
  printf(", \"library\": ");
  printString(libbxkpath_version);
  printNumbers("figures", r.figures);
  printNumbers("ratios", r.ratios);
  printf(",\n \"notes\": {");
  bool first = true;
  for (const auto& n : r.notes) {
    printf("%s", first ? "" : ", ");
    printString(n.first);
    printf(": ");
    printString(n.second);
    first = false;
  }
  printf("},\n \"error\": ");
  printString(r.error);
  printf("}\n");
}

int usage() {
  fprintf(stderr,
          "usage: bxkpath_bench_scale S1..S9|peer --tree DIR [--kpath FILE] [--smoke]\n"
          "                           [--rounds N] [--min-time SECONDS]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string id = argv[1];
  scale::Settings& s = scale::mutableSettings();
  bool roundsGiven = false, minGiven = false;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    if (a == "--smoke") {
      s.smoke = true;
    } else if (a == "--tree" && more) {
      s.tree = argv[++i];
    } else if (a == "--kpath" && more) {
      s.kpath = argv[++i];
    } else if (a == "--rounds" && more) {
      s.rounds = atoi(argv[++i]);
      roundsGiven = true;
    } else if (a == "--min-time" && more) {
      s.minSeconds = atof(argv[++i]);
      minGiven = true;
    } else {
      return usage();
    }
  }
  if (s.tree.empty()) return usage();
  if (!scale::makeDirs(s.tree)) return 1;
  char resolved[4096];
  if (realpath(s.tree.c_str(), resolved) != nullptr) s.tree = resolved;
  // The scenarios run from inside the tree (below), so a relative program
  // name given on the command line is made absolute first.
  if (!s.kpath.empty() && realpath(s.kpath.c_str(), resolved) != nullptr) s.kpath = resolved;
  if (!roundsGiven && s.smoke) s.rounds = 1;
  if (!minGiven) s.minSeconds = s.smoke ? 0 : 0.02;
  // Heap bytes are counted with the allocator's thread cache off; it can
  // only be switched off before the process starts.
  if (id == "S3") {
    const char* t = getenv("GLIBC_TUNABLES");
    if (t == nullptr || strstr(t, kNoThreadCache) == nullptr) {
      std::string value = t != nullptr && *t != '\0' ? std::string(t) + ":" : std::string();
      value += kNoThreadCache;
      setenv("GLIBC_TUNABLES", value.c_str(), 1);
      execv("/proc/self/exe", argv);
      perror("bxkpath_bench_scale: re-exec");
      return 1;
    }
  }
  // The working directory is the path's current directory: an old stamp, so
  // that a refresh finds it unchanged.
  if (!scale::makeDirs(scale::cwdDir()) || !scale::ageStamps({scale::cwdDir()}) ||
      chdir(scale::cwdDir().c_str()) != 0) {
    fprintf(stderr, "bxkpath_bench_scale: cannot enter %s\n", scale::cwdDir().c_str());
    return 1;
  }
  int status = 0;
  if (id == "peer") {
    status = scale::peerServer();
  } else {
    const Entry* entry = nullptr;
    for (const Entry& e : kScenarios) {
      if (id == e.id) entry = &e;
    }
    if (entry == nullptr) return usage();
    Result r;
    r.id = entry->id;
    entry->run(r);
    printResult(r, entry->what);
    status = r.error.empty() ? 0 : 1;
  }
  fflush(stdout);
  kpTerminate();
  return status;
}

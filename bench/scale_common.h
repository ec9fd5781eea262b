// Shared pieces of the scale benchmarks (bxkpath_bench_scale): settings,
// interleaved timing, and the result each scenario reports.
//
// These benchmarks reach the library only through its public headers
// (bxkpath.h, bxkpath/posix_host.h) and the kpath binary, so that the same
// source builds against the library of any commit (bench/compare.sh does).
#ifndef BXKPATH_BENCH_SCALE_COMMON_H
#define BXKPATH_BENCH_SCALE_COMMON_H

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bxkpath.h"

namespace scale {

struct Settings {
  bool smoke = false;     // small sizes, one round
  int rounds = 5;         // interleaved rounds per scenario
  double minSeconds = 0;  // each timed side of a round runs at least this long
  std::string tree;       // scratch directory for on-disk trees
  std::string kpath;      // the kpath binary (S7, S9)
};
const Settings& settings();
Settings& mutableSettings();

// What one scenario reports. Figures are medians over the rounds; ratios are
// medians of the per-round ratios of two figures timed in the same round.
struct Result {
  std::string id;
  std::map<std::string, double> figures;
  std::map<std::string, double> ratios;
  std::map<std::string, std::string> notes;
  std::string error;  // non-empty: the scenario could not be measured
};

// One side of a comparison: runs its operation batch times and returns the
// seconds that count (set-up may be left out).
struct Side {
  std::string name;
  std::function<double()> once;
  int batch = 1;
};

// Runs the sides round by round, rotating their order each round so that
// drifting machine load weighs on all of them alike. In every round a side
// repeats its operation until settings().minSeconds have passed (at least
// once); its figure NAME_ns is the median over the rounds of the time per
// operation. Each ratio (A, B) becomes ratios["A/B"], the median of A's time
// over B's, round by round.
void interleave(Result& result, const std::vector<Side>& sides,
                const std::vector<std::pair<std::string, std::string>>& ratios, int rounds = 0);

double nowSeconds();
double median(std::vector<double> values);
// Seconds fn takes.
double timed(const std::function<void()>& fn);

// Quiet message functions: the scenarios count messages instead of printing.
void quietMessages();
int messageCount();
const std::string& firstMessage();

// A path of unfrozen directories (or frozen ones under preFrozenPrefix)
// with dirs added at its end, in order.
kpPath makePath(const std::string& name, const std::vector<std::string>& dirs,
                const char* preFrozenPrefix = nullptr);
// The first directory after the current directory.
kpDir firstPathDir(kpPath path);

// Directory I of a generated tree: ROOT/dNNNNN.
std::string dirName(const std::string& root, int i);
std::vector<std::string> dirNames(const std::string& root, int count);

}  // namespace scale

#endif

/*
 * Times operations against one another and holds the settings and message count that the scenarios
 * share. A scenario hands interleave a list of sides, whose once functions return seconds, and the
 * medians land in the Result as figures and ratios. The settings must be filled in before a
 * scenario runs, because interleave takes its round count and minimum time from them. Once
 * quietMessages has been called, library messages are counted and not printed, and the first text
 * is kept for error reports.
 */
#include "scale_common.h"

#include <stdio.h>
#include <time.h>

#include <algorithm>

namespace scale {

namespace {
Settings current;
int messages = 0;
std::string first;

// The text is copied only while the count is still zero, so later messages raise the count but
// never replace it. A null text is kept as an empty string.
void noteMessage(const char* text) {
  if (messages++ == 0) first = text != nullptr ? text : "";
}
}  // namespace

const Settings& settings() { return current; }
Settings& mutableSettings() { return current; }

double nowSeconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Takes a copy because sorting would reorder the caller's samples. An even count averages the
// middle two, so 1, 2, 4, 10 gives 3; no samples give 0.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double timed(const std::function<void()>& fn) {
  double start = nowSeconds();
  fn();
  return nowSeconds() - start;
}

void interleave(Result& result, const std::vector<Side>& sides,
                const std::vector<std::pair<std::string, std::string>>& ratios, int rounds) {
  // Zero, the default argument, and negative counts fall back to the settings.
  if (rounds <= 0) rounds = settings().rounds;
  size_t n = sides.size();
  std::vector<std::vector<double>> perOp(n);
  std::vector<std::vector<double>> ratioSamples(ratios.size());
  auto indexOf = [&](const std::string& name) {
    for (size_t i = 0; i < n; ++i) {
      if (sides[i].name == name) return i;
    }
    // An unknown name yields n, which no side has; its ratio then gets no samples and is reported
    // as 0.
    return n;
  };
  for (int round = 0; round < rounds; ++round) {
    std::vector<double> ns(n);
    for (size_t k = 0; k < n; ++k) {
      // With three sides, round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0.
      size_t i = (k + static_cast<size_t>(round)) % n;
      double seconds = 0;
      long count = 0;
      do {
        seconds += sides[i].once();
        ++count;
      } while (seconds < settings().minSeconds);
      // One call of 0.02 s with a batch of 2,000 is 10,000 ns per operation.
      ns[i] = seconds * 1e9 / (static_cast<double>(count) * sides[i].batch);
      perOp[i].push_back(ns[i]);
    }
    for (size_t r = 0; r < ratios.size(); ++r) {
      size_t a = indexOf(ratios[r].first), b = indexOf(ratios[r].second);
      if (a < n && b < n && ns[b] > 0) ratioSamples[r].push_back(ns[a] / ns[b]);
    }
  }
  for (size_t i = 0; i < n; ++i) result.figures[sides[i].name + "_ns"] = median(perOp[i]);
  for (size_t r = 0; r < ratios.size(); ++r) {
    result.ratios[ratios[r].first + "/" + ratios[r].second] = median(ratioSamples[r]);
  }
  result.figures["rounds"] = rounds;
}

void quietMessages() { kpSetMessageFcns(noteMessage, noteMessage, noteMessage); }
int messageCount() { return messages; }
const std::string& firstMessage() { return first; }

kpPath makePath(const std::string& name, const std::vector<std::string>& dirs,
                const char* preFrozenPrefix) {
  kpPath path =
      kpCreatePathWithPreFrozen(0, name.c_str(), preFrozenPrefix, kpCasePathSetting, false);
  // These pointers refer into the strings of dirs, which must stay unchanged until the array has
  // been added.
  std::vector<const char*> names;
  names.reserve(dirs.size());
  for (const std::string& dir : dirs) names.push_back(dir.c_str());
  if (!names.empty()) {
    kpAddDirsArray(path, names.data(), static_cast<int>(names.size()), kpAddAtEnd);
  }
  return path;
}

kpDir firstPathDir(kpPath path) { return kpGetNextPathDir(kpGetCWD(path)); }

std::string dirName(const std::string& root, int i) {
  char text[32];
  snprintf(text, sizeof text, "/d%05d", i);
  return root + text;
}

std::vector<std::string> dirNames(const std::string& root, int count) {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) names.push_back(dirName(root, i));
  return names;
}

}  // namespace scale

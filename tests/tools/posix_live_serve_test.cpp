// kpath serve on a live path: an answer on an unchanged path of 1,000
// directories asks the file system about no directory (counted with strace,
// against the same answer with --poll).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/time.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "posix_host_runs.h"
#include "posix_live_support.h"
#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

constexpr int kDirectories = 1000;
// What an answer may cost: the hit's own stat, which `which` asks to tell
// one file reached twice from two, and no more.
constexpr int kMaxStatsPerAnswer = 2;

// The stat-family calls strace saw between the second and the third
// response (the third answer and the refresh before it).
int statsOfThirdAnswer(const std::string& log) {
  std::ifstream in(log);
  std::string line;
  int responses = 0;
  int stats = 0;
  std::regex statCall(R"(^\d+\s+(newfstatat|fstatat64|statx|stat|lstat|fstat|statfs)\()");
  std::regex response(R"(^\d+\s+write\(1,)");
  while (std::getline(in, line)) {
    if (std::regex_search(line, response)) {
      ++responses;
    } else if (responses == 2 && std::regex_search(line, statCall)) {
      ++stats;
    }
  }
  return responses >= 3 ? stats : -1;
}

int serveStats(const bxtest::TempDir& t, const std::string& pathList, const std::string& mode) {
  std::string request = R"({"jsonrpc":"2.0","id":1,"method":"which","params":{"name":"f500"}})";
  bxtools::writeFile(t / "requests", request + "\n" + request + "\n" + request + "\n");
  std::string log = t / ("strace" + mode + ".log");
  // LeakSanitizer cannot run under ptrace; the sanitizer build's kpath
  // still counts.
  std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -o '" + log + "' '" +
                        bxtools::kpathProgram() + "' serve " + mode + " --path '" + pathList +
                        "' --cwd '" + (t / "home") + "' < '" + (t / "requests") + "' > '" +
                        (t / "responses") + "' 2>&1";
  if (system(command.c_str()) != 0) return -1;
  return statsOfThirdAnswer(log);
}

TEST(LiveServe, AnAnswerOnAnUnchangedPathOfAThousandDirectoriesMakesAtMostTwoStats) {
  if (!bxtools::onPath("strace")) GTEST_SKIP() << "strace is not installed";
  bxtest::TempDir t;
  t.makeDir("home");
  std::string list;
  struct timeval past[2];
  gettimeofday(&past[0], nullptr);
  past[0].tv_sec -= 3600;  // out of the library's recently-changed window
  past[1] = past[0];
  for (int i = 0; i < kDirectories; ++i) {
    std::string dir = t.makeDir("d" + std::to_string(i));
    t.makeFile("d" + std::to_string(i) + "/f" + std::to_string(i) + ".k");
    utimes(dir.c_str(), past);
    list += (list.empty() ? "" : ":") + dir;
  }
  int live = serveStats(t, list, "");
  ASSERT_GE(live, 0) << "kpath serve under strace failed";
  EXPECT_LE(live, kMaxStatsPerAnswer);
  int polled = serveStats(t, list, "--poll");
  EXPECT_GE(polled, kDirectories);
  EXPECT_NE(bxtools::readFile(t / "responses").find("/d500/f500.k"), std::string::npos);
}

}  // namespace

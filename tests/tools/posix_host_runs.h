// Running a program for the POSIX host tests: as an unprivileged user (with
// setpriv, when the tests run as root) or under strace with injected errors,
// with its output collected from files.
#ifndef BXKPATH_TESTS_TOOLS_POSIX_HOST_RUNS_H
#define BXKPATH_TESTS_TOOLS_POSIX_HOST_RUNS_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools_support.h"

namespace bxtools {

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs a program with its output in files of scratch (a directory only root
// reads), so that a program run as another user can still write it.
inline ProgramRun runProgram(const std::vector<std::string>& args, const bxtest::TempDir& scratch) {
  std::string outName = scratch / "run.out";
  std::string errName = scratch / "run.err";
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err = open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0 || err < 0) _exit(126);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  ProgramRun run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = readFile(outName);
  run.err = readFile(errName);
  return run;
}

inline bool onPath(const char* program) {
  std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return system(command.c_str()) == 0;
}

// The driver program: lists a directory, or answers one callback (see
// drivers/posix_list_driver.cpp).
const std::string kDriver = BXKPATH_POSIX_LIST_DRIVER;
constexpr int kDriverFailed = 3;  // the adapter returned null

// args as nobody, the program (args[0]) run from a copy nobody can reach.
inline std::vector<std::string> asNobody(const std::vector<std::string>& args) {
  std::vector<std::string> run = programAsNobody(args[0]);
  run.insert(run.end(), args.begin() + 1, args.end());
  return run;
}

// args run under strace with one injection (strace's -e inject=...) into
// the calls on path only. Leak checking is switched off in the traced
// program of a sanitizer build, since LeakSanitizer cannot work under
// ptrace.
inline std::vector<std::string> underStrace(const std::string& path, const std::string& injection,
                                            const std::vector<std::string>& args) {
  const char* options = getenv("ASAN_OPTIONS");
  std::string asan = std::string("ASAN_OPTIONS=") + (options != nullptr ? options : "") +
                     (options != nullptr && options[0] != '\0' ? ":" : "") + "detect_leaks=0";
  std::vector<std::string> run = {
      "strace", "-f", "-o", "/dev/null", "-P", path, "-e", "inject=" + injection, "-E", asan};
  run.insert(run.end(), args.begin(), args.end());
  return run;
}

}  // namespace bxtools

// Tests that need another user's view of permissions run as root and
// drop to "nobody" with setpriv.
#define REQUIRE_PRIVILEGE_DROP()                                                              \
  do {                                                                                        \
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the driver as another user";       \
    if (!bxtools::onPath("setpriv")) GTEST_SKIP() << "setpriv (util-linux) is not installed"; \
    std::string unavailable = bxtools::unprivilegedRunsUnavailable();                         \
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;                                    \
  } while (0)

#define REQUIRE_STRACE()          \
  if (!bxtools::onPath("strace")) \
  GTEST_SKIP() << "strace is not installed (scripts/ensure-deps.sh strace)"

#endif

// kpath's usage errors say where to read on, and every command's help
// lists its exit statuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools_support.h"

namespace {

using bxtools::runKpath;
using bxtools::RunResult;

// Runs kpath with faulty and with valid command lines and checks what a user is told. A usage
// error must exit 2, print nothing on stdout and give one line on stderr that names the help to
// read: that of the command when one was recognised, otherwise the general help. The other tests
// hold the interval's accepted values to the bounds its message states, and the help texts to a
// list of exit statuses.
TEST(KpathUsage, AUsageErrorPointsToTheHelpOfItsCommand) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"which"}, "which: missing NAME (see kpath help which)"},
      {{"--path", "which", "class"}, "class: missing NAME (see kpath help class)"},
      {{"--path=x", "ls", "--methods", "--private"},
       "ls: --methods and --private exclude each other (see kpath help ls)"},
      {{"cache", "write"}, "cache write: missing FILE (see kpath help cache)"},
      {{"watch", "--interval", "0"},
       "option '--interval' needs a number of seconds above 0 and at most 86400 (such as 0.5 "
       "or 2), got '0' (see kpath help watch)"},
      {{"watch", "--interval=86401"},
       "option '--interval' needs a number of seconds above 0 and at most 86400 (such as 0.5 "
       "or 2), got '86401' (see kpath help watch)"},
      // An unknown letter among bundled flags, first or last.
      {{"which", "-xa", "f"}, "unknown option '-xa' (see kpath help which)"},
      {{"which", "-ax", "f"}, "unknown option '-ax' (see kpath help which)"},
      {{"which", "--ext=", "f"},
       "option '--ext' needs at least one extension (see kpath help which)"},
      {{"path", "extra"}, "path: unexpected argument 'extra' (see kpath help path)"},
      // No command, or none kpath knows: the general help.
      {{}, "no command given (see kpath --help)"},
      {{"frob"}, "unknown command 'frob' (see kpath --help)"},
      {{"help", "frob"}, "help: unknown command 'frob' (see kpath --help)"},
      {{"--bogus"}, "unknown option '--bogus' (see kpath --help)"},
  };
  for (const Case& c : cases) {
    RunResult r = runKpath(c.args);
    // Labels a failure with the arguments as typed, such as " which -ax f"; for the case without
    // arguments it stays empty.
    std::string question;
    for (const std::string& a : c.args) question += " " + a;
    EXPECT_EQ(r.exitCode, 2) << question;
    EXPECT_EQ(r.out, "") << question;
    EXPECT_EQ(r.err, "kpath: error: " + c.err + "\n") << question;
  }
}

TEST(KpathUsage, TheWatchIntervalTakesWhatItsErrorSays) {
  // The bounds the message gives are accepted: --help stops before watching.
  for (const char* interval : {"0.5", "2", "86400"}) {
    RunResult r = runKpath({"watch", "--interval", interval, "--help"});
    EXPECT_EQ(r.exitCode, 0) << interval << r.err;
  }
  // A bad value wins over --help, which is why these exit 2. 86400.5 lies just above the upper
  // bound, and nan compares false with both bounds, so a test for being outside them would let it
  // through.
  for (const char* interval : {"0", "-1", "86400.5", "soon", "nan"}) {
    RunResult r = runKpath({"watch", "--interval", interval, "--help"});
    EXPECT_EQ(r.exitCode, 2) << interval;
  }
}

TEST(KpathUsage, EveryCommandsHelpListsItsExitStatuses) {
  for (const char* command :
       {"which", "path", "shadows", "class", "ls", "cache", "watch", "help", "complete"}) {
    RunResult r = runKpath({"help", command});
    EXPECT_EQ(r.exitCode, 0) << command;
    size_t at = r.out.find("\nExit status: ");
    // Stops here when the heading is absent, because substr with npos would throw.
    ASSERT_NE(at, std::string::npos) << command << "\n" << r.out;
    // Success, and a usage error ("2 usage error", "2 unknown command").
    std::string statuses = r.out.substr(at);
    // Joins wrapped lines, so that a break between "2" and "usage" does not hide the match. "Exit
    // status: 0 success" supplies the ": 0 " looked for.
    for (char& c : statuses) c = c == '\n' ? ' ' : c;
    EXPECT_NE(statuses.find(": 0 "), std::string::npos) << command << statuses;
    EXPECT_NE(statuses.find("2 u"), std::string::npos) << command << statuses;
  }
}

}  // namespace

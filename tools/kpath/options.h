// kpath's command line: global options, commands and their own options.
#ifndef KPATH_OPTIONS_H
#define KPATH_OPTIONS_H

#include <string>
#include <vector>

namespace kpath {

struct Options {
  std::string command;     // which, path, shadows, class, ls, cache, watch (empty: none)
  std::string subcommand;  // cache: write or check
  std::vector<std::string> operands;

  bool help = false;
  bool version = false;
  bool json = false;

  bool havePath = false;
  std::string pathList;  // --path, else $KPATH
  std::string cwd;       // --cwd
  std::string ext = "k,p";
  std::string cache;  // --cache
  std::string root;   // --root

  std::string from;       // which --from
  bool all = false;       // which -a
  bool longForm = false;  // which -l
  bool quiet = false;     // which -q
  // --case-sensitive / --ignore-case: the path's case mode (default: the
  // library's, names ignoring case).
  enum class CaseMode { Default, Sensitive, Ignore } caseMode = CaseMode::Default;
  bool files = false;  // watch --files
  bool methods = false;
  bool privates = false;
  double interval = 1.0;  // watch --interval

  // The directory kpath was started in; relative names on the command line
  // are taken relative to it.
  std::string startDir;
};

// Parses argv. On a usage error returns false with a one-line reason.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

// Where a usage error sends the user: "kpath help CMD" for the command the
// arguments name, else "kpath --help".
std::string usageHint(int argc, char** argv);

// The help text of a command (empty: the general help).
const char* helpText(const std::string& command);

}  // namespace kpath

#endif

/*
 * Turns the command line into a checked Options, and supplies the help texts and the hint that
 * follows a usage error. parseOptions first sorts the arguments into words and known options,
 * takes the command from the first word, then applies the options in the order given and last
 * checks operands and combinations for that command. The option table and the command list drive
 * both the parser and usageHint, which scans the arguments afresh. A false return leaves the
 * reason in error and may leave options partly filled.
 */
#include "options.h"

#include <stdlib.h>
#include <string.h>

#include "complete.h"
#include "lsp/lsp.h"
#include "serve.h"

namespace kpath {

namespace {

// The first word, the operand of help and the scan in usageHint are checked against this list. A
// new command also needs its operand rule in parseOptions and a branch in main's dispatch.
const char* const kCommands[] = {"which", "path",  "shadows", "class",    "ls", "cache",
                                 "watch", "serve", "help",    "complete", "lsp"};

bool isCommand(const std::string& word) {
  for (const char* c : kCommands) {
    if (word == c) return true;
  }
  return false;
}

enum class Arg { None, Value };

struct OptionInfo {
  const char* longName;
  char shortName;
  Arg arg;
  const char* commands;  // space-separated commands that take it; null: every command
};

// A row only makes an option known and says where it applies; its effect is the branch for its
// long name in the second half of parseOptions. A row without such a branch would be accepted and
// do nothing.
const OptionInfo kOptions[] = {
    {"--path", 0, Arg::Value, nullptr},          {"--cwd", 0, Arg::Value, nullptr},
    {"--ext", 0, Arg::Value, nullptr},           {"--cache", 0, Arg::Value, nullptr},
    {"--root", 0, Arg::Value, nullptr},          {"--json", 0, Arg::None, nullptr},
    {"--help", 'h', Arg::None, nullptr},         {"--version", 'V', Arg::None, nullptr},
    {"--case-sensitive", 0, Arg::None, nullptr}, {"--ignore-case", 0, Arg::None, nullptr},
    {"--from", 0, Arg::Value, "which"},          {"--all", 'a', Arg::None, "which"},
    {"--long", 'l', Arg::None, "which"},         {"--quiet", 'q', Arg::None, "which"},
    {"--files", 0, Arg::None, "watch"},          {"--methods", 0, Arg::None, "ls"},
    {"--private", 0, Arg::None, "ls"},           {"--interval", 0, Arg::Value, "watch"},
    {"--poll", 0, Arg::None, "watch serve lsp"},
};

bool appliesTo(const OptionInfo& info, const std::string& command) {
  if (info.commands == nullptr) return true;
  // The spaces around both sides make the match one of whole words: in " watch serve lsp ", " lsp
  // " is found but " ls " is not. An empty command becomes two spaces, which no list holds, so a
  // restricted option without a command is refused.
  std::string list = std::string(" ") + info.commands + " ";
  return list.find(" " + command + " ") != std::string::npos;
}

// Matches the whole name, with no abbreviations, and returns null when there is no such option.
// The pointer leads into the constant table, so callers may keep it.
const OptionInfo* findOption(const std::string& name) {
  for (const OptionInfo& info : kOptions) {
    if (name == info.longName) return &info;
    if (info.shortName != 0 && name.size() == 2 && name[0] == '-' && name[1] == info.shortName) {
      return &info;
    }
  }
  return nullptr;
}

// The longest refresh interval of watch: a day.
constexpr double kMaxIntervalSeconds = 86400.0;

// Takes the whole text as a number above 0 and up to the maximum; value is written only on
// success, so a refused text leaves the earlier interval in place.
bool parseInterval(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  double v = strtod(text.c_str(), &end);
  // A leftover character means trailing text, as in "2s", or no number at all. Writing !(v > 0.0)
  // instead of v <= 0.0 also turns away NaN, for which both comparisons are false; infinity fails
  // the upper bound.
  if (end == nullptr || *end != '\0' || !(v > 0.0) || v > kMaxIntervalSeconds) return false;
  value = v;
  return true;
}

}  // namespace

bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
  // Options are held back here because they may stand before the command, as in "kpath --all which
  // area", and whether one applies is known only with the command. name keeps the spelling the
  // user gave, for error messages.
  struct Pending {
    const OptionInfo* info;
    std::string name;
    std::string value;
  };
  std::vector<Pending> given;
  std::vector<std::string> words;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-" and an empty argument are too short to be options and count as words; after "--"
    // so does everything, which lets an operand begin with a dash.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg[1] != '-' && arg.size() > 2) {
      // Bundled short flags: -al is -a -l.
      std::vector<const OptionInfo*> flags;
      for (size_t k = 1; k < arg.size(); ++k) {
        const OptionInfo* info = findOption(std::string("-") + arg[k]);
        // One unknown letter, or one whose option needs a value, gives up the whole bundle. The
        // argument then goes through the ordinary lookup below, where "-ax" fails as an unknown
        // option under its full name.
        if (info == nullptr || info->arg != Arg::None) {
          flags.clear();
          break;
        }
        flags.push_back(info);
      }
      if (!flags.empty()) {
        for (size_t k = 0; k < flags.size(); ++k) {
          // arg[0] is the dash, so the letter of flags[k] is arg[k + 1]: for "-al", flags[1] is -l
          // from arg[2].
          given.push_back(Pending{flags[k], std::string("-") + arg[k + 1], std::string()});
        }
        continue;
      }
    }
    std::string name = arg;
    std::string value;
    bool inlineValue = false;
    size_t eq = arg.find('=');
    // Only the first '=' splits, so "--path=/a=b" has the value "/a=b". inlineValue tells
    // "--path=", an empty value, from "--path", which takes the next argument.
    if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inlineValue = true;
    }
    const OptionInfo* info = findOption(name);
    if (info == nullptr) {
      error = "unknown option '" + name + "'";
      return false;
    }
    if (info->arg == Arg::Value) {
      if (!inlineValue) {
        if (i + 1 >= argc) {
          error = "option '" + name + "' needs a value";
          return false;
        }
        // The next argument is taken whatever it looks like, so "--path --json" makes "--json" the
        // path. Moving i past it keeps it from being read as an option or a word.
        value = argv[++i];
      }
    } else if (inlineValue) {
      error = "option '" + name + "' takes no value";
      return false;
    }
    given.push_back(Pending{info, name, value});
  }

  size_t next = 0;
  if (next < words.size()) {
    if (!isCommand(words[next])) {
      error = "unknown command '" + words[next] + "'";
      return false;
    }
    options.command = words[next++];
  }
  // Only cache has a second word of its own. Its absence is let through here so that "kpath cache
  // --help" works, and is reported further down; a wrong one fails at once, even with --help.
  if (options.command == "cache" && next < words.size()) {
    options.subcommand = words[next++];
    if (options.subcommand != "write" && options.subcommand != "check") {
      error = "cache: unknown subcommand '" + options.subcommand + "' (write or check)";
      return false;
    }
  }
  options.operands.assign(words.begin() + static_cast<long>(next), words.end());

  // Applied in the order given, so of a repeated option with a value the last one counts. An
  // option that does not fit the command is an error even when --help or --version is also there.
  for (const Pending& p : given) {
    if (!appliesTo(*p.info, options.command)) {
      error = "option '" + p.name + "' does not apply to " +
              (options.command.empty() ? std::string("kpath without a command")
                                       : "'" + options.command + "'");
      return false;
    }
    std::string n = p.info->longName;
    if (n == "--path") {
      // Kept apart from the list because an empty --path is still a given path and must keep KPATH
      // from being read below.
      options.havePath = true;
      options.pathList = p.value;
    } else if (n == "--cwd") {
      if (p.value.empty()) {
        error = "option '--cwd' needs a directory";
        return false;
      }
      options.cwd = p.value;
    } else if (n == "--ext") {
      options.ext = p.value;
    } else if (n == "--cache") {
      options.cache = p.value;
    } else if (n == "--root") {
      options.root = p.value;
    } else if (n == "--json") {
      options.json = true;
    } else if (n == "--help") {
      options.help = true;
    } else if (n == "--version") {
      options.version = true;
    } else if (n == "--from") {
      options.from = p.value;
    } else if (n == "--all") {
      options.all = true;
    } else if (n == "--long") {
      options.longForm = true;
    } else if (n == "--quiet") {
      options.quiet = true;
    } else if (n == "--files") {
      options.files = true;
    } else if (n == "--poll") {
      options.poll = true;
    } else if (n == "--case-sensitive" || n == "--ignore-case") {
      Options::CaseMode mode =
          n == "--ignore-case" ? Options::CaseMode::Ignore : Options::CaseMode::Sensitive;
      // Default means neither was given yet. Repeating the same one passes; the opposite one is
      // refused instead of winning as the later option.
      if (options.caseMode != Options::CaseMode::Default && options.caseMode != mode) {
        error = "--case-sensitive and --ignore-case exclude each other";
        return false;
      }
      options.caseMode = mode;
    } else if (n == "--methods") {
      options.methods = true;
    } else if (n == "--private") {
      options.privates = true;
    } else if (n == "--interval") {
      if (!parseInterval(p.value, options.interval)) {
        error = "option '--interval' needs a number of seconds above 0 and at most " +
                std::to_string(static_cast<long>(kMaxIntervalSeconds)) +
                " (such as 0.5 or 2), got '" + p.value + "'";
        return false;
      }
    }
  }
  // Leaves before the operand checks, which would refuse "kpath which --help" for its missing
  // NAME, and before the check that a command is given, which would refuse "kpath --version".
  if (options.help || options.version) return true;

  // KPATH is only a fallback for --path. Set but empty, it still counts as a path given; only an
  // unset variable leaves havePath false.
  if (!options.havePath) {
    const char* env = getenv("KPATH");
    if (env != nullptr) {
      options.havePath = true;
      options.pathList = env;
    }
  }

  const std::string& c = options.command;
  // Checks the operand count against an inclusive range and writes the error itself, so callers
  // just return false. The message carries the subcommand if there is one, as in "cache write:
  // missing FILE". what is used only when operands are missing, so a minimum of 0 goes with an
  // empty one.
  auto operandCount = [&](size_t min, size_t max, const char* what) {
    if (options.operands.size() < min) {
      error =
          c + (options.subcommand.empty() ? "" : " " + options.subcommand) + ": missing " + what;
      return false;
    }
    if (options.operands.size() > max) {
      error = c + (options.subcommand.empty() ? "" : " " + options.subcommand) +
              ": unexpected argument '" + options.operands[max] + "'";
      return false;
    }
    return true;
  };
  if (c.empty()) {
    error = "no command given";
    return false;
  }
  if (c == "which" || c == "class") {
    // For which the upper limit is the count itself, so it takes one NAME or more; class takes
    // exactly one.
    if (!operandCount(1, c == "which" ? options.operands.size() : 1, "NAME")) return false;
    for (const std::string& name : options.operands) {
      if (name.empty()) {
        error = c + ": NAME is empty";
        return false;
      }
    }
  } else if (c == "help") {
    if (!operandCount(0, 1, "")) return false;
    // helpText answers an unknown name with the general text, so the mistake has to be caught here
    // to be reported.
    if (!options.operands.empty() && !isCommand(options.operands[0])) {
      error = "help: unknown command '" + options.operands[0] + "'";
      return false;
    }
  } else if (c == "complete") {
    if (!operandCount(0, 1, "")) return false;
  } else if (c == "path" || c == "shadows" || c == "watch" || c == "serve" || c == "lsp") {
    if (!operandCount(0, 0, "")) return false;
  } else if (c == "ls") {
    if (!operandCount(0, 1, "DIR")) return false;
    if (options.methods && options.privates) {
      error = "ls: --methods and --private exclude each other";
      return false;
    }
  } else if (c == "cache") {
    // This comes before operandCount, which would report a missing FILE for a bare "kpath cache"
    // although the first gap is the subcommand.
    if (options.subcommand.empty()) {
      error = "cache: missing subcommand (write or check)";
      return false;
    }
    if (!operandCount(1, 1, "FILE")) return false;
    if (options.root.empty()) {
      error = "cache " + options.subcommand + ": missing --root ROOT";
      return false;
    }
    if (!options.cache.empty()) {
      error = "cache " + options.subcommand + ": --cache does not apply; name the file as FILE";
      return false;
    }
  }
  // Outside the cache command --cache and --root are given together or not at all. For cache
  // itself this first test cannot hold, since --cache was refused above, and the second leaves it
  // out because there --root stands alone.
  if (!options.cache.empty() && options.root.empty()) {
    error = "option '--cache' needs --root ROOT";
    return false;
  }
  if (options.cache.empty() && !options.root.empty() && c != "cache") {
    error = "option '--root' needs --cache FILE";
    return false;
  }
  return true;
}

// The parse may have stopped before it stored a command, so the arguments are scanned again, more
// loosely: unknown options are stepped over and nothing is reported.
std::string usageHint(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") break;
    if (arg.size() > 1 && arg[0] == '-') {
      const OptionInfo* info = findOption(arg.substr(0, arg.find('=')));
      // The value of an option must not be mistaken for the command: in "--cwd which path" the
      // word which is the directory, and the hint is "kpath help path". With an '=' the value is
      // in the same argument and nothing is skipped.
      if (info != nullptr && info->arg == Arg::Value && arg.find('=') == std::string::npos) ++i;
      continue;
    }
    // Only the first word can be the command, so the scan ends at it either way; help itself and
    // an unknown word get the general hint.
    if (isCommand(arg) && arg != "help") return "kpath help " + arg;
    break;
  }
  return "kpath --help";
}

// An empty or unknown name falls through to the general help at the end. The texts written here
// are string literals, so the pointer stays valid after the command string, in one call from main
// a temporary, is gone.
const char* helpText(const std::string& command) {
  if (command == "serve") return serveHelpText();
  if (command == "complete") return completeHelpText();
  if (command == "lsp") return lspHelpText();
  if (command == "help") {
    return "usage: kpath help [COMMAND]\n"
           "\n"
           "Prints the help of COMMAND (as kpath COMMAND --help does), or the\n"
           "general help.\n"
           "\n"
           "Exit status: 0 printed, 1 the output could not be written, 2 unknown\n"
           "command.\n";
  }
  if (command == "which") {
    return "usage: kpath which NAME... [--from DIR] [-a|--all] [-l|--long] [-q|--quiet]\n"
           "                         [global options]\n"
           "\n"
           "Prints the file that code in DIR (default: the current directory) gets\n"
           "for each NAME: DIR's private functions first, then class constructors,\n"
           "then the current directory, then the path in order. NAME may carry an\n"
           "extension (area.k) and a package (geo.distance or geo/distance); a\n"
           "package class (geo.Point) gives its constructor, as class does.\n"
           "\n"
           "  --from DIR   resolve as code in DIR does\n"
           "  -a, --all    every candidate, one file per line, the winner first; a\n"
           "               file reached both as the current directory and through\n"
           "               the path is listed once\n"
           "  -l, --long   add the winner/shadowed and kind columns (kind cwd+path\n"
           "               for a file reached both ways)\n"
           "  -q, --quiet  print nothing; only the exit status tells\n"
           "\n"
           "A file the path lists but that cannot be read is skipped with a warning\n"
           "naming it and why. With --json, one object per NAME (a list of them for\n"
           "several names).\n"
           "\n"
           "Exit status: 0 every NAME found, 1 some NAME not found or a directory\n"
           "could not be read, 2 usage error.\n";
  }
  if (command == "path") {
    return "usage: kpath path [global options]\n"
           "\n"
           "Lists the directories of the path in order, the current directory\n"
           "first, with the number of program files, @class directories, +package\n"
           "directories and private functions in each.\n"
           "\n"
           "Exit status: 0 listed, 1 a directory could not be read, 2 usage error.\n";
  }
  if (command == "shadows") {
    return "usage: kpath shadows [global options]\n"
           "\n"
           "Lists every name defined in more than one place on the path (functions,\n"
           "class constructors and package members), the winner first. A place is\n"
           "a file: the current directory also on the path is one place. Names\n"
           "that differ only in case are one name (see kpath --help on case).\n"
           "\n"
           "Exit status: 0 (also when nothing is shadowed), 1 a directory could not\n"
           "be read, 2 usage error.\n";
  }
  if (command == "class") {
    return "usage: kpath class NAME [global options]\n"
           "\n"
           "Prints the class-definition file of a class: @NAME/NAME.k in a class\n"
           "directory, or a NAME.k directly in a path directory, whose first word\n"
           "is classdef in both cases. A class directory whose NAME.k holds a\n"
           "plain function (which -l still calls it the class's constructor)\n"
           "defines no class: the message says \"FILE is not a class definition\".\n"
           "Package classes are written pkg.NAME. Class names compare letter for\n"
           "letter, whatever the case mode: class SHAPE does not find @Shape, and\n"
           "the message names Shape when it exists. A class directory that cannot\n"
           "be read is named in a warning.\n"
           "\n"
           "Exit status: 0 found, 1 not found or a directory could not be read, 2\n"
           "usage error.\n";
  }
  if (command == "ls") {
    return "usage: kpath ls [DIR] [--methods|--private] [global options]\n"
           "\n"
           "Lists the entries of DIR (default: the current directory), which must be\n"
           "on the path or inside a path directory (@class, +package, private):\n"
           "files, then +packages/, @classes/, private/ and plain subdirectories/.\n"
           "\n"
           "  --methods    the program files of every @class directory (of DIR only\n"
           "               when DIR is given)\n"
           "  --private    the program files of every private directory (of DIR\n"
           "               only when DIR is given)\n"
           "\n"
           "Exit status: 0 listed, 1 DIR is not a directory of the path or a\n"
           "directory could not be read, 2 usage error.\n";
  }
  // One text serves both subcommands, because the subcommand is not part of command: "kpath cache
  // write --help" prints this too.
  if (command == "cache") {
    return "usage: kpath cache write FILE --root ROOT [--path DIRS]\n"
           "       kpath cache check FILE --root ROOT [--path DIRS]\n"
           "\n"
           "write  reads the directories under ROOT/toolbox (those of --path or\n"
           "       $KPATH that lie there; without a path, every plain directory\n"
           "       below ROOT/toolbox, staying inside it by real name: links out\n"
           "       of it or to a directory already read are skipped with a\n"
           "       warning), notes which program files are class definitions,\n"
           "       and writes them to the toolbox cache FILE (mode 0644). It\n"
           "       counts the path directories it wrote and the cached\n"
           "       directories in all (with their class, package and private\n"
           "       directories). FILE must not be a symbolic link, a directory or\n"
           "       a FIFO. The new cache is written beside FILE and loaded before\n"
           "       it replaces FILE: one that cannot be written or would not load\n"
           "       leaves FILE as it was.\n"
           "check  loads FILE for ROOT, adds the same directories through it, and\n"
           "       reports the cached directories in all (as write counts them),\n"
           "       the lookups it answered, load errors, and directories whose\n"
           "       contents changed on disk since.\n"
           "       A check that compares no directory (none lies under\n"
           "       ROOT/toolbox) fails.\n"
           "\n"
           "Errors go to stderr as \"kpath: error: ...\".\n"
           "Exit status: 0 good, 1 the file could not be written, loaded, or is\n"
           "stale, or nothing was checked, 2 usage error.\n";
  }
  // The bounds on S repeat those of parseInterval and kMaxIntervalSeconds in words; a change there
  // has to be made here too. Unlike for path or ls, main does not turn read failures of this
  // long-running command into exit status 1.
  if (command == "watch") {
    return "usage: kpath watch [--interval S] [--files] [--poll] [global options]\n"
           "\n"
           "Keeps the path loaded and prints a line for every directory read again\n"
           "(changed, with the entries added and removed), added or removed (also\n"
           "a path directory deleted from disk), until interrupted (Ctrl-C, exit\n"
           "status 130). With --json, one JSON object per line.\n"
           "\n"
           "On Linux the directories are watched with the kernel's change events\n"
           "and a change is reported as soon as it is made; directories that\n"
           "cannot be watched (network or FUSE file systems, the watch limit) are\n"
           "checked every S seconds (default 1). --poll checks every directory's\n"
           "time stamp every S seconds instead, as on other systems.\n"
           "\n"
           "A file whose contents are edited in place is not reported, because its\n"
           "directory does not change. --files also reports such edits (\"edited\n"
           "FILE\"): from change events, or with --poll through the library's file\n"
           "time stamps, one stat per program file at every refresh, with a\n"
           "resolution of one second.\n"
           "\n"
           "Exit status: 0 stopped by SIGTERM, 1 the output could not be written,\n"
           "2 usage error (S must be above 0 and at most 86400 seconds), 130\n"
           "interrupted (Ctrl-C).\n";
  }
  // Reached for an empty name, as with "kpath --help", and for a name without a branch above. The
  // commands and options listed are plain text, independent of kCommands and kOptions, and must be
  // kept in step with them by hand.
  return "usage: kpath COMMAND [ARGS] [options]\n"
         "\n"
         "Resolves names on a search path the way the runtime does.\n"
         "\n"
         "Commands:\n"
         "  which NAME...  the file code gets for NAME (-a: every candidate)\n"
         "  path           the directories in order, with what they hold\n"
         "  shadows        names defined in more than one place\n"
         "  class NAME     the class-definition file of a class\n"
         "  ls [DIR]       entries of a directory (--methods, --private)\n"
         "  cache write FILE --root ROOT   write a toolbox path cache\n"
         "  cache check FILE --root ROOT   load one and check it\n"
         "  watch          print changes as directories change\n"
         "  serve          answer JSON-RPC requests on stdin (for editors)\n"
         "  lsp            a language server on stdin and stdout (for editors)\n"
         "  help [COMMAND] this help, or a command's\n"
         "  complete [PREFIX]  names on the path, for shell completion\n"
         "\n"
         "Global options:\n"
         "  --path DIR:DIR...   the path (default: $KPATH; an empty path is a warning)\n"
         "  --cwd DIR           the current directory (default: the process's)\n"
         "  --ext k,p           program file extensions (default: k,p)\n"
         "  --cache FILE --root ROOT   take ROOT/toolbox from a cache file\n"
         "  --case-sensitive    names match letter for letter\n"
         "  --ignore-case       names match ignoring case (the default)\n"
         "  --json              output for scripts\n"
         "  -h, --help          help (kpath COMMAND --help for a command)\n"
         "  -V, --version       the library's version\n"
         "Options take their value as --option VALUE or --option=VALUE.\n"
         "\n"
         "Case: function, package and file names match ignoring case unless\n"
         "--case-sensitive is given (which FOO finds foo.k); class names in class\n"
         "lookups (kpath class) always compare letter for letter.\n"
         "\n"
         "--cache is an optimisation: a cache that cannot be loaded gives one\n"
         "warning naming the file and the cause, and the answers come from the\n"
         "disk; the exit status is the command's own. A loaded cache is checked\n"
         "with one stat per cached directory: one changed after the cache was\n"
         "written gives a warning and the cache write command, with the path\n"
         "directories under ROOT/toolbox, that rebuilds the cache.\n"
         "\n"
         "Names in text output: a name holding a control character (ESC, CR,\n"
         "newline...), a double quote, a backslash or bytes that are not UTF-8\n"
         "is printed in double quotes with C escapes (\\n, \\t, \\\", \\\\, \\033\n"
         "for other bytes), as git and ls do; other names print as they are.\n"
         "JSON is valid UTF-8; a name that is not UTF-8 also has a \"<key>_bytes\"\n"
         "field with those bytes as \\xHH.\n"
         "\n"
         "Errors go to stderr as \"kpath: error: ...\", warnings as\n"
         "\"kpath: warning: ...\". A failed write of the output is an error.\n"
         "Exit status: 0 success, 1 nothing found or failure (a directory that\n"
         "could not be read included: the answer may be incomplete), 2 usage error.\n";
}

}  // namespace kpath

// The README's kpath examples, run as a reader runs them: from the
// directory it names, with its KPATH, and kpath found on PATH.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

// Takes the commands shown in the README and runs each in a shell, so that the documentation fails
// a test when it stops matching the program. The parser picks out the directory, the KPATH value
// and the kpath commands of one indented block, and the test joins them into a script per command.
// Every command run must exit 0 and leave stderr empty.
struct Examples {
  std::string cd;
  std::string kpathVariable;
  std::vector<std::string> commands;
};

// Drops the indentation and a trailing comment set off by two spaces: "    kpath path  # list"
// becomes "kpath path". A line of spaces alone becomes empty, since npos + 1 wraps to 0 in the
// last erase.
std::string trimmed(std::string line) {
  line.erase(0, line.find_first_not_of(' '));
  size_t comment = line.find("  #");
  if (comment != std::string::npos) line.erase(comment);
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

// The indented block that begins with "cd DIR" and "export KPATH=...".
Examples readmeExamples(const std::string& readme) {
  Examples examples;
  std::istringstream in(readme);
  std::string line;
  bool inBlock = false;
  while (std::getline(in, line)) {
    bool indented = line.compare(0, 4, "    ") == 0;
    std::string text = trimmed(line);
    if (!inBlock) {
      if (indented && text.compare(0, 3, "cd ") == 0) {
        examples.cd = text.substr(3);
        inBlock = true;
      }
      continue;
    }
    if (!indented) break;
    if (text.compare(0, 13, "export KPATH=") == 0) {
      examples.kpathVariable = text.substr(13);
    } else if (text.compare(0, 6, "kpath ") == 0) {
      examples.commands.push_back(text);
    }
  }
  return examples;
}

TEST(KpathReadme, TheExamplesRunWhereTheReadmeSays) {
  const char* source = getenv("BXKPATH_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  Examples examples = readmeExamples(bxtools::readFile(std::string(source) + "/README.md"));
  ASSERT_EQ(examples.cd, "examples/demo-tree/app");
  ASSERT_FALSE(examples.kpathVariable.empty());
  ASSERT_GE(examples.commands.size(), 10u);
  bxtest::TempDir scratch;
  std::string program = bxtools::kpathProgram();
  std::string kpathDir = program.substr(0, program.rfind('/'));
  int ran = 0;
  for (std::string command : examples.commands) {
    // The long-running commands wait for input or a signal.
    if (command.find("kpath watch") == 0 || command.find("kpath serve") == 0 ||
        command.find("kpath lsp") == 0) {
      continue;
    }
    // The search resumes after the inserted path, which may itself lie below /tmp/; starting again
    // at the same place could then match forever.
    for (size_t at = command.find("/tmp/"); at != std::string::npos;
         at = command.find("/tmp/", at + scratch.path().size())) {
      command.replace(at, 5, scratch.path() + "/");
    }
    // The KPATH value stays unquoted, so the shell expands it as it would for a reader.
    std::string script = "cd '" + std::string(source) + "/" + examples.cd +
                         "' && export KPATH=" + examples.kpathVariable + " && PATH='" + kpathDir +
                         "':$PATH && " + command;
    bxtools::RunResult r = bxtools::runShell(script);
    EXPECT_EQ(r.exitCode, 0) << command << "\n" << r.err;
    EXPECT_EQ(r.err, "") << command;
    if (command == "kpath which -a helper") {
      std::string app = std::string(source) + "/examples/demo-tree/";
      EXPECT_EQ(r.out, app + "app/private/helper.k\n" + app + "lib/helper.k\n");
    }
    ++ran;
  }
  EXPECT_GE(ran, 10);
}

}  // namespace

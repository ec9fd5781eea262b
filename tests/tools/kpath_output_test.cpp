// What kpath writes: names a terminal or a script could misread are quoted
// in text and recoverable in JSON, JSON strings are escaped right, and a
// failed write of the output is an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "json_parse.h"
#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

using bxtools::runKpath;

TEST(KpathOutput, TextQuotesNamesWithControlCharactersAsGitDoes) {
  bxtest::TempDir t;
  struct Case {
    std::string stem;
    std::string shown;  // the file name as printed, without the directory
  };
  std::vector<Case> cases = {
      {"plain", "plain.k"},
      {"gr\xC3\xBC\xC3\x9F", "gr\xC3\xBC\xC3\x9F.k"},  // UTF-8 prints as it is
      {"new\nline", "\"new\\nline.k\""},
      {"esc\033[2J", "\"esc\\033[2J.k\""},
      {"cr\rtab\t", "\"cr\\rtab\\t.k\""},
      {"quote\"back\\", "\"quote\\\"back\\\\.k\""},
      {"latin\xE9", "\"latin\\351.k\""},  // not UTF-8
  };
  for (const Case& c : cases) t.makeFile("lib/" + c.stem + ".k");
  t.makeDir("home");
  for (const Case& c : cases) {
    bxtools::RunResult r = runKpath({"which", c.stem, "--path", t / "lib"}, t / "home");
    EXPECT_EQ(r.exitCode, 0) << c.shown;
    std::string dir = t / "lib/";
    std::string expected = c.shown[0] == '"' ? "\"" + dir + c.shown.substr(1) : dir + c.shown;
    EXPECT_EQ(r.out, expected + "\n");
  }
  // ls shows the entries the same way, one per line.
  bxtools::RunResult ls = runKpath({"ls", t / "lib", "--path", t / "lib"}, t / "home");
  EXPECT_NE(ls.out.find("\"new\\nline.k\"\n"), std::string::npos) << ls.out;
  EXPECT_EQ(ls.out.find('\033'), std::string::npos);
  EXPECT_EQ(ls.out.find('\r'), std::string::npos);
}

TEST(KpathOutput, JsonIsValidUtf8AndNamesEveryFileLosslessly) {
  bxtest::TempDir t;
  struct Case {
    std::string stem;
    bool utf8;
  };
  std::vector<Case> cases = {
      {"latin\xE9", false}, {"latin\xE8", false},   {"cut\xC3", false},
      {"nl\nx", true},      {"\xE2\x82\xAC", true},
  };
  for (const Case& c : cases) t.makeFile("lib/" + c.stem + ".k");
  t.makeDir("home");
  for (const Case& c : cases) {
    bxtools::RunResult r = runKpath({"which", "--json", c.stem, "--path", t / "lib"}, t / "home");
    bxtools::JsonValue v;
    std::string error;
    ASSERT_TRUE(bxtools::parseJson(r.out, v, error)) << error << r.out;  // also checks UTF-8
    std::string file = t / ("lib/" + c.stem + ".k");
    if (c.utf8) {
      EXPECT_EQ(v["file"].text, file);
      EXPECT_FALSE(v.has("file_bytes"));
    } else {
      ASSERT_TRUE(v.has("file_bytes")) << r.out;
      // \xHH for the bytes that are not UTF-8: decoded, the exact name.
      std::string bytes = v["file_bytes"].text;
      std::string decoded;
      for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\\' && bytes[i + 1] == 'x') {
          decoded += static_cast<char>(std::stoi(bytes.substr(i + 2, 2), nullptr, 16));
          i += 3;
        } else if (bytes[i] == '\\' && bytes[i + 1] == '\\') {
          decoded += '\\';
          ++i;
        } else {
          decoded += bytes[i];
        }
      }
      EXPECT_EQ(decoded, file);
    }
  }
  // Two names differing only in a byte that is not UTF-8 stay apart.
  bxtools::RunResult ls = runKpath({"ls", "--json", t / "lib", "--path", t / "lib"}, t / "home");
  bxtools::JsonValue v;
  std::string error;
  ASSERT_TRUE(bxtools::parseJson(ls.out, v, error)) << error;
  std::vector<std::string> seen;
  for (const auto& e : v["entries"].items) {
    seen.push_back(e.has("name_bytes") ? e["name_bytes"].text : e["name"].text);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(seen.size(), cases.size());
}

TEST(KpathOutput, JsonEscapesNewlinesAndKeepsAMultibyteCharacterAtTheEnd) {
  bxtest::TempDir t;
  struct Case {
    std::string stem;
    std::string literal;  // the JSON text of the file name's last part
  };
  std::vector<Case> cases = {
      {"a\nb", "a\\nb.k\""},
      {"tab\t", "tab\\t.k\""},
      {"bell\a", "bell\\u0007.k\""},
      {"q\"", "q\\\".k\""},
  };
  for (const Case& c : cases) t.makeFile("lib/" + c.stem + ".k");
  // A name that ends in a multibyte character: a directory, so that the
  // character is the last of the "dir" string.
  std::string euro = t.makeDir("\xE2\x82\xAC");
  t.makeFile("\xE2\x82\xAC/f.k");
  for (const Case& c : cases) {
    bxtools::RunResult r = runKpath({"which", "--json", c.stem, "--path", t / "lib"}, t.path());
    EXPECT_NE(r.out.find(c.literal), std::string::npos) << r.out;
    bxtools::JsonValue v;
    std::string error;
    ASSERT_TRUE(bxtools::parseJson(r.out, v, error)) << error;
    EXPECT_EQ(v["file"].text, t / ("lib/" + c.stem + ".k"));
  }
  bxtools::RunResult r = runKpath({"path", "--json", "--path", euro}, t.path());
  EXPECT_NE(r.out.find("\"dir\": \"" + euro + "\""), std::string::npos) << r.out;
  bxtools::JsonValue v;
  std::string error;
  ASSERT_TRUE(bxtools::parseJson(r.out, v, error)) << error;
  EXPECT_EQ(v["directories"][1]["dir"].text, euro);
}

TEST(KpathOutput, AFailedWriteOfTheOutputIsAnErrorAndExitOne) {
  std::string tree = bxtools::demoTree();
  std::vector<std::string> commands = {"path", "which area", "which --json -a area", "ls",
                                       "--help"};
  for (const std::string& c : commands) {
    bxtools::RunResult r = bxtools::runShell(
        "\"$kpath\" " + c + " --path '" + tree + "/lib' >/dev/full", tree + "/app");
    EXPECT_EQ(r.exitCode, 1) << c;
    EXPECT_EQ(r.err, "kpath: error: cannot write the output: No space left on device\n") << c;
  }
  // A closed stdout too.
  bxtools::RunResult closed =
      bxtools::runShell("\"$kpath\" path --path '" + tree + "/lib' >&-", tree + "/app");
  EXPECT_EQ(closed.exitCode, 1);
  EXPECT_EQ(closed.err, "kpath: error: cannot write the output: Bad file descriptor\n");
}

}  // namespace

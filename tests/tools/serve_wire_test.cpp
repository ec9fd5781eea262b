// kpath serve's bytes on the wire: a fixed session of requests, good and
// bad (malformed JSON, invalid UTF-8, batches, notifications, every invalid
// request, a line over the limit, a last line without newline), answered on
// a settled copy of the demo tree exactly as recorded in
// serve_wire/responses.golden.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(KpathServeWire, ASessionIsAnsweredByteForByteAsRecorded) {
  namespace fs = std::filesystem;
  bxtest::TempDir t;
  std::string tree = t / "demo-tree";
  fs::copy(bxtools::demoTree(), tree, fs::copy_options::recursive);
  // An hour back, no directory is read again by a refresh unless it changes.
  auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(tree, past);
  for (const auto& entry : fs::recursive_directory_iterator(tree)) {
    if (entry.is_directory()) fs::last_write_time(entry.path(), past);
  }
  std::string wire = bxtools::demoTree() + "/../../tests/tools/serve_wire/";
  std::string requests = bxtools::readFile(wire + "requests.txt");
  // The line over the limit of 1 MiB is made here rather than stored.
  requests = replaced(requests, "@a line of 1,100,008 bytes@",
                      "{\"x\":\"" + std::string(1100000, 'a') + "\"}");
  bxtools::writeFile(t / "requests.txt", requests);
  bxtools::RunResult run = bxtools::runShell(
      "\"$kpath\" --path ../lib:../base serve < " + (t / "requests.txt"), tree + "/app");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(replaced(run.out, tree, "<TREE>"), bxtools::readFile(wire + "responses.golden"));
}

}  // namespace

/*
 * Makes real directories and files for a test and cleans up through destructors. Setup problems
 * are reported as test failures and do not throw, so a test goes on after one.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace bxtest {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // An unset and an empty TMPDIR both lead to /tmp.
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/bxkpath-XXXXXX";
  // mkdtemp writes the final name over the X characters, so it needs a writable, terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed for " << pattern;
    return;
  }
  std::error_code error;
  fs::path canonical = fs::canonical(name.data(), error);
  // If the name cannot be resolved, the one mkdtemp made is kept, so the directory is still
  // removed later.
  path_ = error ? std::string(name.data()) : canonical.string();
}

TempDir::~TempDir() {
  // Empty when mkdtemp failed; there is nothing to remove.
  if (path_.empty()) return;
  std::error_code error;
  fs::remove_all(path_, error);
}

std::string TempDir::operator/(const std::string& relative) const { return path_ + "/" + relative; }

std::string TempDir::makeDir(const std::string& relative) const {
  std::string full = *this / relative;
  std::error_code error;
  fs::create_directories(full, error);
  if (error) ADD_FAILURE() << "cannot create " << full << ": " << error.message();
  return full;
}

std::string TempDir::makeFile(const std::string& relative, const std::string& contents) const {
  std::string full = *this / relative;
  std::error_code error;
  fs::create_directories(fs::path(full).parent_path(), error);
  std::ofstream out(full, std::ios::binary);
  out << contents;
  if (!out) ADD_FAILURE() << "cannot write " << full;
  return full;
}

ScopedChdir::ScopedChdir(const std::string& dir) {
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer) != nullptr) previous_ = buffer;
  if (chdir(dir.c_str()) != 0) ADD_FAILURE() << "chdir " << dir << " failed";
}

ScopedChdir::~ScopedChdir() {
  // Without a saved directory there is nowhere to return to.
  if (!previous_.empty() && chdir(previous_.c_str()) != 0) {
    ADD_FAILURE() << "chdir back to " << previous_ << " failed";
  }
}

}  // namespace bxtest

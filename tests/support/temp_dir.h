// Real directories for the few tests that need the operating system: the
// working directory, the automounter prefix, cache files.
#ifndef BXKPATH_TESTS_SUPPORT_TEMP_DIR_H
#define BXKPATH_TESTS_SUPPORT_TEMP_DIR_H

#include <string>

namespace bxtest {

// A fresh directory under $TMPDIR (or /tmp), removed with its contents on
// destruction. path() is absolute and has no symbolic links in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + relative.
  std::string operator/(const std::string& relative) const;
  // Creates a directory (with its parents) or a file below path(); returns
  // the full name.
  std::string makeDir(const std::string& relative) const;
  std::string makeFile(const std::string& relative, const std::string& contents = "") const;

 private:
  std::string path_;
};

// Changes the process's working directory for its lifetime.
class ScopedChdir {
 public:
  explicit ScopedChdir(const std::string& dir);
  ~ScopedChdir();
  ScopedChdir(const ScopedChdir&) = delete;
  ScopedChdir& operator=(const ScopedChdir&) = delete;

 private:
  std::string previous_;
};

}  // namespace bxtest

#endif

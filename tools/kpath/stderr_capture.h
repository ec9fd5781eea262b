// Collecting what the library's diagnostic printer writes on stderr (the
// toolbox cache reports its load and its lookups through it).
#ifndef KPATH_STDERR_CAPTURE_H
#define KPATH_STDERR_CAPTURE_H

#include <stdio.h>

#include <string>
#include <vector>

namespace kpath {

// Collects what is written on stderr while it is alive.
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  // Stops capturing and returns the lines written, leading blanks removed.
  std::vector<std::string> finish();

 private:
  int saved_ = -1;
  FILE* file_ = nullptr;
};

}  // namespace kpath

#endif

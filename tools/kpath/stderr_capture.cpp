/*
 * Points stderr's descriptor at a temporary file while a capture is active, then restores it and
 * returns what was written as lines; finish() may run twice, as the destructor calls it too.
 */
#include "stderr_capture.h"

#include <unistd.h>

namespace kpath {

StderrCapture::StderrCapture() {
  fflush(stderr);
  file_ = tmpfile();
  if (file_ == nullptr) return;
  saved_ = dup(fileno(stderr));
  // If the redirection fails, saved_ ends as -1 and finish() only reads and closes the empty file.
  if (saved_ < 0 || dup2(fileno(file_), fileno(stderr)) < 0) {
    if (saved_ >= 0) close(saved_);
    saved_ = -1;
  }
}

StderrCapture::~StderrCapture() { finish(); }

std::vector<std::string> StderrCapture::finish() {
  std::vector<std::string> lines;
  // A null file_ means no capture, or one already finished.
  if (file_ == nullptr) return lines;
  fflush(stderr);
  if (saved_ >= 0) {
    dup2(saved_, fileno(stderr));
    close(saved_);
    saved_ = -1;
  }
  rewind(file_);
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, n);
  fclose(file_);
  file_ = nullptr;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // The cache's trace lines begin with blanks; its report lines with a tab.
    size_t b = line.find_first_not_of(" \t");
    if (b != std::string::npos) lines.push_back(line.substr(b));
    start = end + 1;
  }
  return lines;
}

}  // namespace kpath

// The class-definition test: opens only regular files, without blocking,
// and reads at most kClassTestReadLimit bytes, which hold the first code
// line of any class file.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../include/bxkpath/posix_host.h"
#include "allocation.h"
#include "posix_limits.h"

namespace bxposix {

namespace {

bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

bool hasProgramExtension(const char* name) {
  size_t n = strlen(name);
  if (n < 3 || name[n - 2] != '.') return false;
  return name[n - 1] == 'k' || name[n - 1] == 'p';
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens fullName for reading when it is a regular file; -1 otherwise. The
// name is examined before it is opened (so that no device or FIFO is ever
// opened) and the open file afterwards (so that a swap in between is
// caught).
int openRegularFile(const char* fullName) {
  struct stat before;
  if (stat(fullName, &before) != 0 || !S_ISREG(before.st_mode)) return -1;
  int fd;
  int interrupted = 0;
  do {
    fd = open(fullName, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR && ++interrupted <= kMaxInterruptedRetries);
  if (fd < 0) return -1;
  struct stat opened;
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !sameFile(before, opened)) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads up to limit bytes; the count read, or -1 on a read error.
ssize_t readPrefix(int fd, char* buffer, size_t limit) {
  size_t total = 0;
  int interrupted = 0;
  while (total < limit) {
    ssize_t n = read(fd, buffer + total, limit - total);
    if (n < 0) {
      if (errno == EINTR && ++interrupted <= kMaxInterruptedRetries) continue;
      return -1;
    }
    if (n == 0) break;
    total += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(total);
}

// Whether the text decides for a class: the first word after blank lines,
// '%' line comments and "%{" ... "%}" blocks (each marker alone on its line)
// is "classdef". A line cut by the end of the text counts as it stands.
bool startsWithClassdef(const char* text, size_t size) {
  size_t pos = 0;
  if (size >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) pos = 3;  // byte-order mark
  int blockDepth = 0;
  while (pos < size) {
    const char* end = static_cast<const char*>(memchr(text + pos, '\n', size - pos));
    size_t lineEnd = end != nullptr ? static_cast<size_t>(end - text) : size;
    size_t begin = pos;
    size_t stop = lineEnd;
    pos = lineEnd + 1;
    while (begin < stop && isBlank(text[begin])) ++begin;
    while (stop > begin && isBlank(text[stop - 1])) --stop;
    const char* line = text + begin;
    size_t length = stop - begin;
    bool opensBlock = length == 2 && line[0] == '%' && line[1] == '{';
    bool closesBlock = length == 2 && line[0] == '%' && line[1] == '}';
    if (opensBlock) {
      ++blockDepth;
      continue;
    }
    if (blockDepth > 0) {
      if (closesBlock) --blockDepth;
      continue;
    }
    if (length == 0 || line[0] == '%') continue;
    size_t word = 0;
    while (word < length && isWordChar(line[word])) ++word;
    return word == 8 && memcmp(line, "classdef", 8) == 0;
  }
  return false;
}

}  // namespace

}  // namespace bxposix

bool kpPosixIsClassFile(const char* fullName) {
  if (fullName == nullptr || !bxposix::hasProgramExtension(fullName)) return false;
  int fd = bxposix::openRegularFile(fullName);
  if (fd < 0) return false;
  char* buffer = static_cast<char*>(bxposix::allocate(bxposix::kClassTestReadLimit));
  bool result = false;
  if (buffer != nullptr) {
    ssize_t size = bxposix::readPrefix(fd, buffer, bxposix::kClassTestReadLimit);
    result = size > 0 && bxposix::startsWithClassdef(buffer, static_cast<size_t>(size));
    free(buffer);
  }
  close(fd);
  return result;
}

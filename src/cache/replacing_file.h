// A file written under a temporary name beside its target and moved over
// the target with one rename once every byte is known to be on disk, so
// that readers see either the old file or the complete new one.
#ifndef BXKPATH_CACHE_REPLACING_FILE_H
#define BXKPATH_CACHE_REPLACING_FILE_H

#include <stdio.h>

#include "host/limits.h"

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  // Removes the temporary file unless commit() succeeded.
  ~ReplacingFile();

  // Creates the temporary file (mode 0644 before the umask, never through
  // a link). Refuses a target that exists and is neither a regular file
  // nor a symbolic link (a directory, a FIFO, a device): nothing is opened
  // there, so nothing can block. A link at the target is replaced by the
  // rename, never written through.
  bool open(const char* target);
  // Formatted output; a failed write is remembered and fails commit().
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Flushes, syncs and closes the temporary file, then renames it over the
  // target. On any failure the temporary file is removed, the target is
  // left as it was, and the result is false.
  bool commit();

 private:
  void abandon();

  // Both names live here: writing a cache file allocates nothing.
  char target_[kCacheFileNameBufferSize] = {};
  char temporary_[kCacheFileNameBufferSize] = {};
  FILE* file_ = nullptr;
  bool failed_ = false;
};

#endif

// Writing a file beside its target and renaming it into place.
#include "cache/replacing_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/limits.h"

namespace {

// Whether a file may be put at target: nothing there yet, a regular file,
// or a symbolic link (which the rename replaces itself).
bool targetIsReplaceable(const char* target) {
  struct stat info;
  if (lstat(target, &info) != 0) return errno == ENOENT;
  return S_ISREG(info.st_mode) || S_ISLNK(info.st_mode);
}

// "<dir>/.<base>.<pid>-<attempt>.tmp" beside target into name, the base
// shortened so that the temporary name stays a legal file name. False
// when it does not fit.
bool temporaryNameFor(const char* target, unsigned attempt, char* name, size_t size) {
  const char* slash = strrchr(target, '/');
  size_t dirLength = slash != nullptr ? static_cast<size_t>(slash - target) + 1 : 0;
  const char* base = target + dirLength;
  size_t baseLength = strlen(base);
  if (baseLength > kMaxCacheTempBaseLength) baseLength = kMaxCacheTempBaseLength;
  int written = snprintf(name, size, "%.*s.%.*s.%ld-%u.tmp", static_cast<int>(dirLength), target,
                         static_cast<int>(baseLength), base, static_cast<long>(getpid()), attempt);
  return written > 0 && static_cast<size_t>(written) < size;
}

// The directory holding target, synced so that the rename itself survives
// a crash. Best effort: the new file is complete either way.
void syncDirectoryOf(const char* target) {
  const char* slash = strrchr(target, '/');
  char dir[kFullNameBufferSize];
  if (slash == nullptr) {
    strcpy(dir, ".");
  } else {
    size_t length = slash == target ? 1 : static_cast<size_t>(slash - target);
    if (length >= sizeof dir) return;
    memcpy(dir, target, length);
    dir[length] = '\0';
  }
  int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

ReplacingFile::~ReplacingFile() { abandon(); }

bool ReplacingFile::open(const char* target) {
  abandon();
  if (target == nullptr || target[0] == '\0' || strlen(target) >= sizeof target_ ||
      !targetIsReplaceable(target)) {
    return false;
  }
  strcpy(target_, target);
  static unsigned counter = 0;
  for (unsigned attempt = 0; attempt < kMaxCacheTempAttempts; ++attempt) {
    if (!temporaryNameFor(target, counter++, temporary_, sizeof temporary_)) {
      temporary_[0] = '\0';
      break;
    }
    int fd = ::open(temporary_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      temporary_[0] = '\0';
      if (errno == EEXIST) continue;
      break;
    }
    file_ = fdopen(fd, "w");
    if (file_ == nullptr) {
      close(fd);
      break;
    }
    failed_ = false;
    return true;
  }
  abandon();
  return false;
}

void ReplacingFile::print(const char* format, ...) {
  if (file_ == nullptr || failed_) return;
  va_list args;
  va_start(args, format);
  if (vfprintf(file_, format, args) < 0) failed_ = true;
  va_end(args);
}

bool ReplacingFile::commit() {
  if (file_ == nullptr) return false;
  bool written = !failed_ && fflush(file_) == 0 && !ferror(file_) && fsync(fileno(file_)) == 0;
  bool closed = fclose(file_) == 0;
  file_ = nullptr;
  if (!written || !closed || rename(temporary_, target_) != 0) {
    abandon();
    return false;
  }
  temporary_[0] = '\0';
  syncDirectoryOf(target_);
  target_[0] = '\0';
  return true;
}

void ReplacingFile::abandon() {
  if (file_ != nullptr) {
    fclose(file_);
    file_ = nullptr;
  }
  if (temporary_[0] != '\0') unlink(temporary_);
  temporary_[0] = '\0';
  target_[0] = '\0';
  failed_ = false;
}

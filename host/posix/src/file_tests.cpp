// The accessibility, readability, directory and time-stamp callbacks, with
// stat and access, and the change-directory callback.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../include/bxkpath/posix_host.h"

// Answers the library's questions about a name by asking the file system afresh on each call, with
// no state kept between calls. stat follows links, so a link to a directory counts as a directory.
kpDirAccessibility kpPosixDirAccessibility(kpPath, const char* dirName) {
  if (dirName == nullptr || dirName[0] == '\0') return kpDirNonexistent;
  struct stat st;
  if (stat(dirName, &st) != 0) {
    switch (errno) {
      case EACCES:
        return kpDirPermissionDenied;
      case ENOENT:
      case ENOTDIR:
        return kpDirNonexistent;
      default:
        return kpPosixDirAccessFailure;
    }
  }
  if (!S_ISDIR(st.st_mode)) return kpDirNonexistent;
  // stat needs no permission on the directory itself, so listing it (read) and reaching its
  // entries (search) are tested separately.
  if (access(dirName, R_OK | X_OK) != 0) {
    return errno == EACCES ? kpDirPermissionDenied : kpPosixDirAccessFailure;
  }
  return kpDirAccessible;
}

bool kpPosixIsReadable(const char* fileName) {
  return fileName != nullptr && access(fileName, R_OK) == 0;
}

bool kpPosixIsDirectory(kpPath, const char* name) {
  struct stat st;
  return name != nullptr && stat(name, &st) == 0 && S_ISDIR(st.st_mode);
}

// Whole seconds: two changes within one second give the same stamp. A failed stat gives 0.
long kpPosixModificationTime(kpPath, const char* name) {
  struct stat st;
  if (name == nullptr || stat(name, &st) != 0) return 0;
  return static_cast<long>(st.st_mtime);
}

int kpPosixChangeDirectory(const char* dirName) {
  if (dirName == nullptr) return -1;
  return chdir(dirName);
}

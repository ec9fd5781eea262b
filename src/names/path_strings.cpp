// Path-name strings: comparison, separation, joining, extensions and the
// current pathname. Names use '/' as the only separator.
#include "names/path_strings.h"

#include <stdint.h>
#include <string.h>

#include "bxkpath.h"
#include "host/host.h"
#include "host/limits.h"

namespace {

const char* currentPathname = nullptr;

// strncmp / strncasecmp over at most n bytes; case folding is ASCII only so
// that the result does not depend on the process locale.
int compareBounded(const char* a, const char* b, size_t n, bool caseSensitive) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (!caseSensitive) {
      ca = foldAscii(ca);
      cb = foldAscii(cb);
    }
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == '\0') return 0;
  }
  return 0;
}

// Byte index of the last '/' of the first length bytes of path, or SIZE_MAX.
// 7-bit names take a plain backward byte scan; others go through the
// multibyte-aware host service.
size_t lastSeparatorIndex(const char* path, size_t length) {
  if (!isSevenBitString(path, length)) return pathnameIndex(path, length);
  for (size_t i = length; i > 0; --i) {
    if (path[i - 1] == '/') return i - 1;
  }
  return SIZE_MAX;
}

}  // namespace

// ---- Comparison.

int compareNames(const char* a, const char* b, bool caseSensitive) {
  if (caseSensitive) {
    // The library's strcmp compares whole words at a time; its sign is the
    // byte loop's.
    int order = strcmp(a != nullptr ? a : "", b != nullptr ? b : "");
    return (order > 0) - (order < 0);
  }
  return compareBounded(a, b, SIZE_MAX, caseSensitive);
}

int compareNamePrefix(const char* a, const char* b, size_t n, bool caseSensitive) {
  return compareBounded(a, b, n, caseSensitive);
}

// ---- The current pathname (kept as given, never dereferenced).

const char* kpGetCurrentPathname() { return currentPathname; }

void kpSetCurrentPathname(const char* pathname) { currentPathname = pathname; }

void kpSetDefaultPathname(const char* pathname) { currentPathname = pathname; }

bool kpCurrentPathExists() { return currentPathname != nullptr; }

// ---- Classification.

bool kpIsAbsolutePath(const char* name) { return name[0] == '/' || name[0] == '~'; }

bool kpIsWinPathRemote(const char* /*name*/) { return false; }

// ---- Separation.

const char* lastPathComponent(const char* path, size_t* dirLength) {
  if (dirLength != nullptr) *dirLength = 0;
  if (path == nullptr) return nullptr;
  size_t slash = lastSeparatorIndex(path, strlen(path));
  if (slash == SIZE_MAX) return path;
  if (dirLength != nullptr) *dirLength = slash > 0 ? slash : 1;
  return path + slash + 1;
}

// In place (dirOut == path) the directory part is terminated inside path.
// For a name whose only '/' is its first character the directory part "/"
// needs the byte the last component starts at; the directory wins and the
// returned last component is then empty, rather than leaving a directory
// part that still carries the last component.
char* kpSeparatePathName(char* path, char* dirOut) {
  if (path == nullptr) {
    if (dirOut != nullptr) dirOut[0] = '\0';
    return nullptr;
  }
  size_t dirLength = 0;
  char* last = const_cast<char*>(lastPathComponent(path, &dirLength));
  if (dirLength == 0) {
    if (dirOut != nullptr && dirOut != path) dirOut[0] = '\0';
    return path;
  }
  if (dirOut == path) {
    path[dirLength] = '\0';
  } else if (dirOut != nullptr) {
    memmove(dirOut, path, dirLength);
    dirOut[dirLength] = '\0';
  }
  return last;
}

char* kpExtractSubdir(char* out, const char* dirName) {
  if (out == nullptr) return nullptr;
  if (dirName == nullptr || dirName[0] == '\0') {
    out[0] = '\0';
    return out;
  }
  size_t end = strlen(dirName);
  if (dirName[end - 1] == '/') --end;  // one trailing '/' is ignored
  size_t slash = lastSeparatorIndex(dirName, end);
  size_t begin = slash == SIZE_MAX ? 0 : slash + 1;
  memmove(out, dirName + begin, end - begin);
  out[end - begin] = '\0';
  return out;
}

// ---- Joining.

char* appendPathComponent(char* buf, size_t n, const char* tail) {
  if (n > 0) {
    if (buf[n - 1] != '/') buf[n++] = '/';
    if (tail[0] == '/') ++tail;
  }
  memmove(buf + n, tail, strlen(tail) + 1);
  return buf;
}

char* kpCombinePathName(char* out, const char* dir, const char* name) {
  size_t dirLength = strlen(dir);
  memmove(out, dir, dirLength);
  return appendPathComponent(out, dirLength, name);
}

char* kpConcatPathName(char* path, const char* name) {
  return appendPathComponent(path, strlen(path), name);
}

char* kpConcatPathSubdir(char* path, const char* subdir) { return kpConcatPathName(path, subdir); }

int kpCombineDirectory(char* out, const char* dir, const char* name) {
  bool usedAsIs = name[0] == '/' || name[0] == '~' || (name[0] == '.' && name[1] == '/') ||
                  (name[0] == '.' && name[1] == '.' && name[2] == '/');
  size_t nameLength = strlen(name);
  if (usedAsIs) {
    if (nameLength > kMaxFullNameLength) return 0;
    memmove(out, name, nameLength + 1);
    return 1;
  }
  // dir, '/' and name together may hold at most kMaxFullNameLength characters.
  size_t dirLength = strlen(dir);
  if (dirLength >= kMaxFullNameLength || nameLength > kMaxFullNameLength - 1 - dirLength) {
    return 0;
  }
  // The name is moved first so that out may be dir.
  memmove(out + dirLength + 1, name, nameLength + 1);
  memmove(out, dir, dirLength);
  out[dirLength] = '/';
  return 1;
}

// ---- Extensions.

int kpFindFileExt(const char* name) {
  if (name == nullptr || name[0] == '\0') return -1;
  const char* slash = strrchr(name, '/');
  const char* dot = strrchr(name, '.');
  if (dot == nullptr || (slash != nullptr && dot < slash)) return -1;
  return static_cast<int>(dot - name);
}

char* kpChangeFileExtension(const char* name, char* out, const char* newExt) {
  int dot = kpFindFileExt(name);
  size_t keep = dot < 0 ? strlen(name) : static_cast<size_t>(dot);
  memmove(out, name, keep);
  memmove(out + keep, newExt, strlen(newExt) + 1);
  return out;
}

char* kpGetBaseFileName(const char* name, char* out) {
  if (name == nullptr) {
    out[0] = '\0';
    return out;
  }
  const char* dot = strrchr(name, '.');
  size_t keep = (dot == nullptr || dot == name) ? strlen(name) : static_cast<size_t>(dot - name);
  memmove(out, name, keep);
  out[keep] = '\0';
  return out;
}

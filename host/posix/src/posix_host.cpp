// The POSIX host adapter: directory listings with opendir/readdir, the
// accessibility, readability, directory and time-stamp tests with stat and
// access, chdir, message lines on a stream, and the class-definition test.
#include "../include/bxkpath/posix_host.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace {

// ---- Message lines.

std::string messagePrefix = "bxkpath";
FILE* messageStream = nullptr;

void writeLine(const char* kind, const char* text) {
  FILE* out = messageStream != nullptr ? messageStream : stderr;
  if (kind != nullptr) {
    fprintf(out, "%s: %s: %s\n", messagePrefix.c_str(), kind, text != nullptr ? text : "");
  } else {
    fprintf(out, "%s: %s\n", messagePrefix.c_str(), text != nullptr ? text : "");
  }
  fflush(out);
}

void writeError(const char* text) { writeLine("error", text); }
void writeWarning(const char* text) { writeLine("warning", text); }
void writeInfo(const char* text) { writeLine(nullptr, text); }

unsigned short attributeOfMode(mode_t mode) {
  return S_ISDIR(mode) ? KP_POSIX_ATTR_DIRECTORY : KP_POSIX_ATTR_FILE;
}

struct Entry {
  std::string name;
  unsigned short attribute;
};

// ---- The class-definition test.

bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// The line without leading and trailing blanks.
std::string trimmed(const std::string& line) {
  size_t begin = 0;
  while (begin < line.size() && isBlank(line[begin])) ++begin;
  size_t end = line.size();
  while (end > begin && isBlank(line[end - 1])) --end;
  return line.substr(begin, end - begin);
}

bool hasProgramExtension(const char* name) {
  size_t n = strlen(name);
  if (n < 3 || name[n - 2] != '.') return false;
  return name[n - 1] == 'k' || name[n - 1] == 'p';
}

bool readLine(FILE* in, std::string& line) {
  line.clear();
  int c;
  while ((c = fgetc(in)) != EOF) {
    if (c == '\n') return true;
    line.push_back(static_cast<char>(c));
  }
  return !line.empty();
}

}  // namespace

unsigned short kpPosixEntryAttribute(int dirFd, const char* entryName, unsigned char direntType) {
  switch (direntType) {
    case DT_REG:
      return KP_POSIX_ATTR_FILE;
    case DT_DIR:
      return KP_POSIX_ATTR_DIRECTORY;
    case DT_UNKNOWN:
    case DT_LNK: {
      struct stat st;
      if (fstatat(dirFd, entryName, &st, 0) != 0) {
        // A dangling symbolic link is still an entry of the directory; it is
        // no directory. Anything else that cannot be examined is left to the
        // library.
        if (direntType == DT_LNK) return KP_POSIX_ATTR_FILE;
        if (fstatat(dirFd, entryName, &st, AT_SYMLINK_NOFOLLOW) == 0) return KP_POSIX_ATTR_FILE;
        return 0;
      }
      return attributeOfMode(st.st_mode);
    }
    default:
      return KP_POSIX_ATTR_FILE;  // fifos, sockets and devices list as files
  }
}

char* kpPosixReadDirectory(kpPath, const char* dirName, unsigned short** entryAttributes) {
  if (entryAttributes != nullptr) *entryAttributes = nullptr;
  if (dirName == nullptr) return nullptr;
  DIR* dir = opendir(dirName);
  if (dir == nullptr) return nullptr;
  char* names = nullptr;
  unsigned short* attributes = nullptr;
  try {
    std::vector<Entry> entries;
    int fd = dirfd(dir);
    errno = 0;
    while (struct dirent* d = readdir(dir)) {
      if (d->d_name[0] == '.') continue;  // never entries of a directory
      entries.push_back(Entry{d->d_name, kpPosixEntryAttribute(fd, d->d_name, d->d_type)});
    }
    closedir(dir);
    dir = nullptr;
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    size_t total = 1;
    for (const Entry& e : entries) total += e.name.size() + 1;
    names = static_cast<char*>(malloc(total));
    if (names == nullptr) return nullptr;
    if (!entries.empty() && entryAttributes != nullptr) {
      attributes = static_cast<unsigned short*>(malloc(sizeof(unsigned short) * entries.size()));
      if (attributes == nullptr) {
        free(names);
        return nullptr;
      }
    }
    char* cursor = names;
    for (size_t i = 0; i < entries.size(); ++i) {
      memcpy(cursor, entries[i].name.c_str(), entries[i].name.size() + 1);
      cursor += entries[i].name.size() + 1;
      if (attributes != nullptr) attributes[i] = entries[i].attribute;
    }
    *cursor = '\0';
  } catch (const std::bad_alloc&) {
    if (dir != nullptr) closedir(dir);
    free(names);
    free(attributes);
    return nullptr;
  }
  if (entryAttributes != nullptr) *entryAttributes = attributes;
  return names;
}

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

long kpPosixModificationTime(kpPath, const char* name) {
  struct stat st;
  if (name == nullptr || stat(name, &st) != 0) return 0;
  return static_cast<long>(st.st_mtime);
}

int kpPosixChangeDirectory(const char* dirName) {
  if (dirName == nullptr) return -1;
  return chdir(dirName);
}

bool kpPosixIsClassFile(const char* fullName) {
  if (fullName == nullptr || !hasProgramExtension(fullName)) return false;
  FILE* in = fopen(fullName, "r");
  if (in == nullptr) return false;
  bool result = false;
  try {
    std::string line;
    int blockDepth = 0;
    bool first = true;
    while (readLine(in, line)) {
      if (first) {
        first = false;
        if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);  // byte-order mark
      }
      std::string text = trimmed(line);
      if (text == "%{") {
        ++blockDepth;
        continue;
      }
      if (blockDepth > 0) {
        if (text == "%}") --blockDepth;
        continue;
      }
      if (text.empty() || text[0] == '%') continue;
      size_t n = 0;
      while (n < text.size() && isWordChar(text[n])) ++n;
      result = text.compare(0, n, "classdef") == 0 && n == 8;
      break;
    }
  } catch (const std::bad_alloc&) {
    result = false;
  }
  fclose(in);
  return result;
}

bool kpPosixInstallHost(const kpPosixHostOptions* options) {
  kpPosixHostOptions defaults = {nullptr, nullptr, nullptr, nullptr, nullptr, true};
  const kpPosixHostOptions& o = options != nullptr ? *options : defaults;
  messagePrefix = o.messagePrefix != nullptr ? o.messagePrefix : "bxkpath";
  messageStream = o.messageStream;
  kpSetMessageFcns(o.errorFcn != nullptr ? o.errorFcn : writeError,
                   o.warningFcn != nullptr ? o.warningFcn : writeWarning,
                   o.infoFcn != nullptr ? o.infoFcn : writeInfo);
  if (o.installClassTest) kpSetIsClassFcn(kpPosixIsClassFile);
  return kpSetDefaultIOFcnsNew(kpPosixReadDirectory, kpPosixDirAccessibility, kpPosixIsReadable,
                               kpPosixIsDirectory, kpPosixModificationTime, kpPosixChangeDirectory);
}

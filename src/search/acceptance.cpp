// Candidate acceptance: splitting the search name into its parts, matching
// a candidate's extension against the extension list, and the tests that
// give the name its meaning (package depth, readability, the @/+ prefix
// and the directory part).
#include <string.h>

#include "dir/items.h"
#include "host/host.h"
#include "host/limits.h"
#include "names/path_strings.h"
#include "path/path_mgr.h"
#include "search/candidate_test.h"
#include "search/search.h"

namespace {

bool isPrefixChar(char c) { return c == '@' || c == '+'; }

// The one path-name separator.
bool isSeparator(char c) { return c == '/'; }

bool sameChar(char a, char b, bool exact) { return exact ? a == b : foldAscii(a) == foldAscii(b); }

// compareNames(a, b, exact) == 0 for the short texts of extensions, without
// a call; null reads as "".
bool sameName(const char* a, const char* b, bool exact) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  if (exact) {
    for (; *a == *b; ++a, ++b) {
      if (*a == '\0') return true;
    }
    return false;
  }
  for (; foldAscii(*a) == foldAscii(*b); ++a, ++b) {
    if (*a == '\0') return true;
  }
  return false;
}

// True for the types that end the climb out of nested directories.
bool isPathLevel(kpDirType type) { return type == kpDirCurrent || type == kpDirPath; }

// The directory's type as dirTypeOf gives it, except that the path
// directory at position 0 stays kpDirPath: no test here tells the two
// apart, and this needs no call.
kpDirType storedType(const PathAllDirItemInfo* dir) {
  return dir != nullptr ? static_cast<kpDirType>(dir->dirType) : kpDirNone;
}

}  // namespace

void splitSearchName(char* buffer, SearchName& parts) {
  size_t n = strlen(buffer);
  // Extension: the last '.' of the last component; position 0 is never
  // looked at, so ".foo" keeps its dot.
  size_t stop = 0;
  for (size_t i = n; i-- > 1;) {
    if (isSeparator(buffer[i])) {
      stop = i;
      break;
    }
    if (buffer[i] == '.') {
      parts.hadDot = true;
      parts.dot = buffer + i;
      buffer[i] = '\0';
      if (buffer[i + 1] != '\0') parts.extension = buffer + i + 1;
      stop = i;
      break;
    }
  }
  // Directory part: everything before the rightmost separator; every
  // separator counts.
  char* base = buffer;
  bool separated = false;
  for (size_t i = stop; i >= 1; --i) {
    if (!isSeparator(buffer[i])) continue;
    ++parts.separatorCount;
    if (!separated) {
      separated = true;
      buffer[i] = '\0';
      base = buffer + i + 1;
    }
  }
  parts.dirPart = separated ? buffer : nullptr;
  if (isPrefixChar(base[0])) {
    parts.prefix = base[0];
    ++base;
  }
  parts.baseName = base;
}

int matchExtension(const CandidateTest& test, PathItemInfo* candidate) {
  const bool caseFlag = test.caseFlag;
  const char* e = candidate->getExtension();
  const char* x = test.name->extension;
  // An array holding no extension at all counts as no list.
  if (test.extensionCount == 0) {
    if (x != nullptr && (e == nullptr || !sameName(e, x, caseFlag))) return 0;
    return -1;
  }
  int index = 0;
  for (size_t i = 0; i < test.extensionCount; ++i) {
    const char* entry = test.extensions[i];
    bool match;
    if (entry[0] == '\0') {
      match = e == nullptr || e[0] == '\0' || (x != nullptr && sameName(e, x, caseFlag));
    } else {
      match = sameName(entry, e, caseFlag);
    }
    if (match) {
      index = static_cast<int>(i) + 1;
      break;
    }
  }
  if (index != 0 && x != nullptr && (e == nullptr || !sameName(e, x, caseFlag))) return 0;
  return index;
}

namespace {

// Package visibility: one separator in the name for every level between
// the candidate and the path directory above its outermost package. A Dir
// search sees a package's contents by their plain names. type is dir's.
bool packageDepthAllows(const CandidateTest& test, PathAllDirItemInfo* dir, kpDirType type) {
  if (test.kind == SearchKindDir || isPathLevel(type)) return true;
  int32_t depth = 0;
  PathAllDirItemInfo* d = dir;
  kpDirType t = type;
  while (d != nullptr && !isPathLevel(t) && t != kpDirPackage) {
    d = d->parent;
    t = storedType(d);
    ++depth;
  }
  if (d == nullptr || t != kpDirPackage) return true;
  while (d != nullptr && !isPathLevel(storedType(d))) {
    d = d->parent;
    ++depth;
  }
  return test.name->separatorCount >= depth;
}

// Readability: whether the host must be asked; frozen directories are
// trusted without a call.
bool mustAskHost(const CandidateTest& test, PathAllDirItemInfo* dir, kpDirType type) {
  return test.readCheck == kpCheckReadable && !(type != kpDirNone && dir->frozen());
}

// Whether any test reads the candidate's full name.
bool testsReadName(const SearchName& name, bool askHost) {
  return askHost || name.prefix != 0 || (name.dirPart != nullptr && name.dirPart[0] != '\0');
}

// The tests that read the full name (fullLength bytes): readability, the
// prefix and the directory part; on acceptance the name is copied into
// buffer.
Verdict acceptByFullName(const CandidateTest& test, const char* fullName, size_t fullLength,
                         bool askHost, char* buffer) {
  const SearchName& name = *test.name;
  if (askHost && !test.path->callIsReadable(fullName)) return Verdict::Rejected;

  // Prefix: @cls only matches a name ending in @cls, +pkg one in +pkg.
  if (name.prefix != 0) {
    size_t baseLength = strlen(name.baseName);
    if (fullLength <= baseLength || fullName[fullLength - baseLength - 1] != name.prefix) {
      return Verdict::Rejected;
    }
  }

  // Directory part: the candidate's directory path must end with it, at a
  // component boundary; the candidate's own @ and + are skipped unless the
  // name spells them.
  const char* dirPart = name.dirPart;
  if (dirPart != nullptr && dirPart[0] != '\0') {
    const char* last = lastPathComponent(fullName);
    size_t slash = static_cast<size_t>(last - fullName);  // one past the last '/'
    if (slash < 2) return Verdict::Rejected;              // no '/' at all, or only the leading one
    long p = static_cast<long>(slash) - 2;
    long q = static_cast<long>(strlen(dirPart)) - 1;
    while (p >= 0 && q >= 0) {
      if (isPrefixChar(fullName[p]) && !isPrefixChar(dirPart[q])) {
        --p;
        continue;
      }
      if (!sameChar(fullName[p], dirPart[q], test.caseFlag)) return Verdict::Rejected;
      --p;
      --q;
    }
    if (q >= 0) return Verdict::Rejected;
    if (p >= 0 && isPrefixChar(fullName[p])) --p;
    if (p >= 0 && fullName[p] != '/') return Verdict::Rejected;
  }

  if (buffer != nullptr) memcpy(buffer, fullName, fullLength + 1);
  return Verdict::Accepted;
}

}  // namespace

Verdict acceptCandidate(const CandidateTest& test, PathAllDirItemInfo* dir, const char* fullName,
                        char* buffer, bool hostAllowed) {
  const kpDirType type = storedType(dir);
  if (!packageDepthAllows(test, dir, type)) return Verdict::Rejected;
  bool askHost = mustAskHost(test, dir, type);
  if (askHost && !hostAllowed) return Verdict::NeedsHost;
  return acceptByFullName(test, fullName, strlen(fullName), askHost, buffer);
}

Verdict acceptCandidate(const CandidateTest& test, PathItemInfo* candidate, PathAllDirItemInfo* dir,
                        char* buffer, bool hostAllowed) {
  const kpDirType type = storedType(dir);
  if (!packageDepthAllows(test, dir, type)) return Verdict::Rejected;
  bool askHost = mustAskHost(test, dir, type);
  if (askHost && !hostAllowed) return Verdict::NeedsHost;
  if (testsReadName(*test.name, askHost)) {
    char fullName[kFullNameBufferSize];
    size_t fullLength = writeCandidateName(candidate, fullName);
    return acceptByFullName(test, fullName, fullLength, askHost, buffer);
  }
  // Nothing reads the name: it is written once, where it is wanted.
  if (buffer != nullptr) writeCandidateName(candidate, buffer);
  return Verdict::Accepted;
}

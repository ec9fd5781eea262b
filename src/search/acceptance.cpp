// Candidate acceptance: splitting the search name into its parts, matching
// a candidate's extension against the extension list, and the tests that
// give the name its meaning (package depth, readability, the @/+ prefix
// and the directory part).
#include <string.h>

#include "dir/items.h"
#include "names/path_strings.h"
#include "path/path_mgr.h"
#include "search/candidate_test.h"
#include "search/search.h"

namespace {

bool isPrefixChar(char c) { return c == '@' || c == '+'; }

// The one path-name separator.
bool isSeparator(char c) { return c == '/'; }

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameChar(char a, char b, bool exact) { return exact ? a == b : foldAscii(a) == foldAscii(b); }

// True for the types that end the climb out of nested directories.
bool isPathLevel(kpDirType type) { return type == kpDirCurrent || type == kpDirPath; }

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
    if (x != nullptr && (e == nullptr || compareNames(e, x, caseFlag) != 0)) return 0;
    return -1;
  }
  int index = 0;
  for (size_t i = 0; i < test.extensionCount; ++i) {
    const char* entry = test.extensions[i];
    bool match;
    if (entry[0] == '\0') {
      match = e == nullptr || e[0] == '\0' || (x != nullptr && compareNames(e, x, caseFlag) == 0);
    } else {
      match = compareNames(entry, e, caseFlag) == 0;
    }
    if (match) {
      index = static_cast<int>(i) + 1;
      break;
    }
  }
  if (index != 0 && x != nullptr && (e == nullptr || compareNames(e, x, caseFlag) != 0)) {
    return 0;
  }
  return index;
}

Verdict acceptCandidate(const CandidateTest& test, PathAllDirItemInfo* dir, const char* fullName,
                        char* buffer, bool hostAllowed) {
  const SearchName& name = *test.name;
  // Package visibility: one separator in the name for every level between
  // the candidate and the path directory above its outermost package. A
  // Dir search sees a package's contents by their plain names.
  if (test.kind != SearchKindDir) {
    int32_t depth = 0;
    PathAllDirItemInfo* d = dir;
    while (d != nullptr && !isPathLevel(dirTypeOf(d)) && dirTypeOf(d) != kpDirPackage) {
      d = d->parent;
      ++depth;
    }
    if (d != nullptr && dirTypeOf(d) == kpDirPackage) {
      while (d != nullptr && !isPathLevel(dirTypeOf(d))) {
        d = d->parent;
        ++depth;
      }
      if (name.separatorCount < depth) return Verdict::Rejected;
    }
  }

  // Readability: frozen directories are trusted without a call.
  if (test.readCheck == kpCheckReadable) {
    bool frozen = dirTypeOf(dir) != kpDirNone && dir->frozen();
    if (!frozen) {
      if (!hostAllowed) return Verdict::NeedsHost;
      if (!test.path->callIsReadable(fullName)) return Verdict::Rejected;
    }
  }

  size_t fullLength = strlen(fullName);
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

// Candidate acceptance: splitting the search name into its parts, matching
// a candidate's extension against the extension list, and the tests that
// give the name its meaning (package depth, readability, the @/+ prefix
// and the directory part).
#include <string.h>

#include "names/path_strings.h"
#include "path/path_mgr.h"
#include "search/search_context.h"

namespace {

bool isPrefixChar(char c) { return c == '@' || c == '+'; }

// The one path-name separator.
bool isSeparator(char c) { return c == '/'; }

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameChar(char a, char b, bool exact) { return exact ? a == b : foldAscii(a) == foldAscii(b); }

// True for the types that end the climb out of nested directories.
bool isPathLevel(kpDirType type) { return type == kpDirCurrent || type == kpDirPath; }

}  // namespace

void kpSearchContextI::splitSearchName() {
  char* buffer = nameBuffer_;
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
      hadDot_ = true;
      dot_ = buffer + i;
      buffer[i] = '\0';
      if (buffer[i + 1] != '\0') extension_ = buffer + i + 1;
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
    ++separatorCount_;
    if (!separated) {
      separated = true;
      buffer[i] = '\0';
      base = buffer + i + 1;
    }
  }
  dirPart_ = separated ? buffer : nullptr;
  if (isPrefixChar(base[0])) {
    prefix_ = base[0];
    ++base;
  }
  baseName_ = base;
}

int kpSearchContextI::matchExtension(PathItemInfo* candidate) const {
  const char* e = candidate->getExtension();
  const char* x = extension_;
  // An array holding no extension at all counts as no list.
  if (extensionCount_ == 0) {
    if (x != nullptr && (e == nullptr || compareNames(e, x, caseFlag_) != 0)) return 0;
    return -1;
  }
  int index = 0;
  for (size_t i = 0; i < extensionCount_; ++i) {
    const char* entry = extensions_[i];
    bool match;
    if (entry[0] == '\0') {
      match = e == nullptr || e[0] == '\0' || (x != nullptr && compareNames(e, x, caseFlag_) == 0);
    } else {
      match = compareNames(entry, e, caseFlag_) == 0;
    }
    if (match) {
      index = static_cast<int>(i) + 1;
      break;
    }
  }
  if (index != 0 && x != nullptr && (e == nullptr || compareNames(e, x, caseFlag_) != 0)) {
    return 0;
  }
  return index;
}

bool kpSearchContextI::acceptCandidate(PathAllDirItemInfo* dir, const char* fullName,
                                       char* buffer) {
  // Package visibility: one separator in the name for every level between
  // the candidate and the path directory above its outermost package. A
  // Dir search sees a package's contents by their plain names.
  if (kind_ != SearchKindDir) {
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
      if (separatorCount_ < depth) return false;
    }
  }

  // Readability: frozen directories are trusted without a call.
  if (readCheck_ == kpCheckReadable) {
    bool frozen = dirTypeOf(dir) != kpDirNone && dir->frozen();
    if (!frozen && !path_.get()->callIsReadable(fullName)) return false;
  }

  size_t fullLength = strlen(fullName);
  // Prefix: @cls only matches a name ending in @cls, +pkg one in +pkg.
  if (prefix_ != 0) {
    size_t baseLength = strlen(baseName_);
    if (fullLength <= baseLength || fullName[fullLength - baseLength - 1] != prefix_) return false;
  }

  // Directory part: the candidate's directory path must end with it, at a
  // component boundary; the candidate's own @ and + are skipped unless the
  // name spells them.
  if (dirPart_ != nullptr && dirPart_[0] != '\0') {
    const char* last = lastPathComponent(fullName);
    size_t slash = static_cast<size_t>(last - fullName);  // one past the last '/'
    if (slash < 2) return false;                          // no '/' at all, or only the leading one
    long p = static_cast<long>(slash) - 2;
    long q = static_cast<long>(strlen(dirPart_)) - 1;
    while (p >= 0 && q >= 0) {
      if (isPrefixChar(fullName[p]) && !isPrefixChar(dirPart_[q])) {
        --p;
        continue;
      }
      if (!sameChar(fullName[p], dirPart_[q], caseFlag_)) return false;
      --p;
      --q;
    }
    if (q >= 0) return false;
    if (p >= 0 && isPrefixChar(fullName[p])) --p;
    if (p >= 0 && fullName[p] != '/') return false;
  }

  if (buffer != nullptr) memcpy(buffer, fullName, fullLength + 1);
  return true;
}

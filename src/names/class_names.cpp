// Recognising package ('+'), class ('@') and private directories in names,
// and deriving dotted package, class and object names from full names.
//
// A name is a sequence of components separated by one or more '/'. The
// derivations walk the caller's text in place: nothing is copied or
// allocated, and a result is written to out only when it fits in outSize
// bytes with its NUL.
#include <string.h>

#include "bxkpath.h"
#include "names/path_strings.h"

namespace {

// True when position p of name begins a component.
bool beginsComponent(const char* name, const char* p) { return p == name || p[-1] == '/'; }

// The first occurrence of lead in name that begins a component, or null.
const char* findComponentLead(const char* name, char lead) {
  for (const char* p = strchr(name, lead); p != nullptr; p = strchr(p + 1, lead)) {
    if (beginsComponent(name, p)) return p;
  }
  return nullptr;
}

const char* skipSeparators(const char* p) {
  while (*p == '/') ++p;
  return p;
}

const char* componentEnd(const char* p) { return p + strcspn(p, "/"); }

// The run of consecutive components beginning with lead that starts at
// first (which begins with lead). Returns the length of their names (lead
// dropped) joined by '.', and sets *stop to the first component after the
// run (or the end of the name).
size_t measureRun(const char* first, char lead, const char** stop) {
  size_t length = 0;
  bool more = false;
  const char* p = first;
  while (*p == lead) {
    const char* end = componentEnd(p);
    length += static_cast<size_t>(end - p - 1) + (more ? 1 : 0);
    more = true;
    p = skipSeparators(end);
  }
  *stop = p;
  return length;
}

// Writes the dotted names of the run measured by measureRun to dst and
// returns the position after them (not terminated).
char* writeRun(const char* first, char lead, char* dst) {
  bool more = false;
  const char* p = first;
  while (*p == lead) {
    const char* end = componentEnd(p);
    if (more) *dst++ = '.';
    size_t length = static_cast<size_t>(end - p - 1);
    memcpy(dst, p + 1, length);
    dst += length;
    more = true;
    p = skipSeparators(end);
  }
  return dst;
}

// True when every component after the one holding at, up to the component
// that begins at lastClass, begins with '@'.
bool onlyClassComponentsBetween(const char* at, const char* lastClass) {
  const char* p = skipSeparators(componentEnd(at));
  while (p < lastClass) {
    if (*p != '@') return false;
    p = skipSeparators(componentEnd(p));
  }
  return true;
}

}  // namespace

bool kpIsPrivateDirName(const char* name) {
  const char* last = lastPathComponent(name);
  return last != nullptr && compareNames(last, "private", false) == 0;
}

bool kpIsPathNameSep(const char* /*start*/, const char* p) { return p != nullptr && *p == '/'; }

const char* kpGetPackageDirName(const char* name) { return findComponentLead(name, '+'); }

bool kpIsDirNamePackageDirName(const char* name) { return kpGetPackageDirName(name) != nullptr; }

bool kpIsDirNameMethodDirName(const char* name) { return findComponentLead(name, '@') != nullptr; }

char* kpGetPackageNameFromFullName(const char* fullName, char* out, unsigned long outSize) {
  if (out == nullptr || outSize == 0) return nullptr;
  out[0] = '\0';
  if (fullName == nullptr) return nullptr;
  const char* first = findComponentLead(fullName, '+');
  if (first == nullptr) return nullptr;
  const char* stop = nullptr;
  if (measureRun(first, '+', &stop) >= outSize) return nullptr;
  *writeRun(first, '+', out) = '\0';
  return out;
}

char* kpGetClassNameFromFullName(const char* fullName, char* out, unsigned long outSize) {
  if (out == nullptr || outSize == 0) return nullptr;
  out[0] = '\0';
  if (fullName == nullptr) return nullptr;

  // With a package run, the class run must follow it directly.
  size_t length = 0;
  const char* classes = nullptr;
  const char* packages = findComponentLead(fullName, '+');
  if (packages != nullptr) {
    length = measureRun(packages, '+', &classes);
    if (length >= outSize || *classes != '@') return nullptr;
    ++length;  // the '.' between package and class names
  } else {
    classes = findComponentLead(fullName, '@');
    if (classes == nullptr) return nullptr;
  }
  const char* stop = nullptr;
  length += measureRun(classes, '@', &stop);
  if (length >= outSize) return nullptr;

  char* end = out;
  if (packages != nullptr) {
    end = writeRun(packages, '+', end);
    *end++ = '.';
  }
  *writeRun(classes, '@', end) = '\0';
  return out;
}

// The class chain of the class directory holding fileName: the last class
// component, extended to the left over directly enclosing class components.
char* kpGetObjectNameFromPath(kpPath /*path*/, const char* fileName, char* out,
                              unsigned long outSize) {
  if (out == nullptr || outSize == 0) return nullptr;
  out[0] = '\0';
  if (fileName == nullptr) return nullptr;

  const char* lastClass = strrchr(fileName, '@');
  if (lastClass == nullptr || !beginsComponent(fileName, lastClass)) return nullptr;
  const char* lastEnd = componentEnd(lastClass);

  // Behind the class directory: nothing, one file name, or a private directory.
  if (*lastEnd != '\0' && strchr(lastEnd + 1, '/') != nullptr &&
      compareNamePrefix(lastEnd, "/private", 8, false) != 0) {
    return nullptr;
  }

  const char* start = lastClass;
  for (const char* at = strchr(fileName, '@'); at != lastClass; at = strchr(at + 1, '@')) {
    if (onlyClassComponentsBetween(at, lastClass)) {
      start = at;
      break;
    }
  }

  // The fit test takes the text as it stands in the name, before each
  // separator and the '@' behind it turn into one '.'.
  const char* text = start + 1;
  size_t length = static_cast<size_t>(lastEnd - text);
  if (length >= outSize) return nullptr;

  char* dst = out;
  for (const char* p = text; p < lastEnd;) {
    if (*p == '/') {
      *dst++ = '.';
      p = skipSeparators(p);
      if (*p == '@') ++p;
    } else {
      *dst++ = *p++;
    }
  }
  *dst = '\0';
  return out;
}

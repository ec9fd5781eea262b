// Directory-name normalisation and directory-list stepping.
//
// A normalised name is the (tilde-expanded) name without trailing '/'
// characters (a name of only '/' keeps one) and, on request, without trailing
// list separators. Inner separators, "." and ".." elements and letter case
// are kept as they are.
#include <stdint.h>
#include <string.h>

#include "bxkpath.h"
#include "host/host.h"
#include "host/limits.h"
#include "host/messages.h"
#include "names/path_strings.h"
#include "names/tilde.h"

namespace {

const char kNameTooLong[] = "Directory name too long";
const char kNoMemory[] = "Not enough memory to add directory";

bool isListSeparator(char c) { return c == ':' || c == ';'; }

// How many bytes of name a message quotes: at most kMaxQuotedNameLength,
// shortened further so that no multibyte character is cut in two.
size_t quotedLength(const char* name) {
  size_t length = strnlen(name, kMaxQuotedNameLength + 1);
  if (length <= kMaxQuotedNameLength) return length;
  length = kMaxQuotedNameLength;
  if ((static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) {
    length = static_cast<size_t>(prevMultiByteChar(name, name + length) - name);
  }
  return length;
}

// "<failure>: <name>" handed to send with no argument, so that a '%' in the
// name is passed on as it is.
void reportFailure(void (*send)(const char*, const char*), const char* failure, const char* name) {
  char text[kNormalizeFailureTextRoom + 2 + kMaxQuotedNameLength + 1];
  size_t failureLength = strnlen(failure, kNormalizeFailureTextRoom);
  size_t nameLength = quotedLength(name);
  memcpy(text, failure, failureLength);
  memcpy(text + failureLength, ": ", 2);
  memcpy(text + failureLength + 2, name, nameLength);
  text[failureLength + 2 + nameLength] = '\0';
  send(text, nullptr);
}

}  // namespace

const char* kpNormalizeDirName(const char* name, bool stripListSeparators, int /*reserved*/,
                               int* outLen, char** outName) {
  *outName = nullptr;
  *outLen = 0;
  if (name == nullptr || name[0] == '\0') return nullptr;

  // An expansion that does not fit here is longer than any directory name.
  char expanded[kDirNameBufferSize];
  const char* working = name;
  switch (expandTilde(expanded, sizeof expanded, name)) {
    case TildeExpansion::kExpanded:
      working = expanded;
      break;
    case TildeExpansion::kTooLong:
      return kNameTooLong;
    case TildeExpansion::kUnchanged:
      break;
  }

  size_t length = strnlen(working, kMaxDirNameLength + 1);
  if (length > kMaxDirNameLength) return kNameTooLong;

  char* copy = static_cast<char*>(hostMalloc(length + 2));
  if (copy == nullptr) return kNoMemory;
  memcpy(copy, working, length + 1);

  if (stripListSeparators) {
    while (length > 0 && isListSeparator(copy[length - 1])) --length;
  }
  while (length > 1 && copy[length - 1] == '/') --length;
  copy[length] = '\0';

  *outName = copy;
  *outLen = static_cast<int>(length);
  return nullptr;
}

void kpFreeNormalizedDirName(char* name) {
  if (name != nullptr) hostFree(name);
}

int normalizeAndSplitDirName(const char* name, char** outName, int* lastLen) {
  if (lastLen != nullptr) *lastLen = 0;
  if (name == nullptr || name[0] == '\0') {
    *outName = nullptr;
    return 0;
  }
  int length = 0;
  const char* failure = kpNormalizeDirName(name, false, 0, &length, outName);
  if (failure != nullptr) {
    reportFailure(sendError, failure, name);
    *outName = nullptr;
    return -1;
  }

  // Backwards one whole character at a time, the first character included.
  const char* start = *outName;
  const char* p = start + length;
  while (p > start) {
    p = prevMultiByteChar(start, p);
    if (*p == '/') {
      int slash = static_cast<int>(p - start);
      if (lastLen != nullptr) *lastLen = length - slash - 1;
      return slash + 1;
    }
  }
  if (lastLen != nullptr) *lastLen = length;
  return 0;
}

int normalizeDirNameWithWarning(const char* name, bool stripListSeparators, char** outName) {
  int length = 0;
  const char* failure = kpNormalizeDirName(name, stripListSeparators, 1, &length, outName);
  if (failure != nullptr) {
    reportFailure(sendWarning, failure, name);
    return 0;
  }
  return length;
}

const char* nextPathListElement(const char* list) {
  if (list == nullptr) return nullptr;
  size_t elementLength = strcspn(list, ":;");
  if (elementLength > kMaxDirNameLength) {
    sendWarning("Directory name too long: %s", list);
    return nullptr;
  }
  const char* end = list + elementLength;
  return *end != '\0' ? end + 1 : end;
}

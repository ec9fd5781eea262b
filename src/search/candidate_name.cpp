// The full name of a search candidate. Nearly every hit is a file entry
// right in a path directory: its full name is the directory's stored full
// name, '/', the entry's exact name and its extension, whose lengths are
// known or short, so it is put together in place with no intermediate
// copy and no length scan of the long part. Everything else (nested
// entries, directories, names that reach the buffer's bound) goes through
// fullNameOf, which also defines the result.
#include <string.h>

#include "dir/items.h"
#include "host/limits.h"
#include "search/candidate_test.h"

namespace {

// The length of a short text, or kFullNameBufferSize when it is not
// shorter (a bound, which also keeps the loop a plain loop).
size_t shortLength(const char* text) {
  size_t n = 0;
  while (n < kFullNameBufferSize && text[n] != '\0') ++n;
  return n;
}

}  // namespace

size_t writeCandidateName(PathItemInfo* candidate, char* buffer) {
  PathAllDirItemInfo* parent = candidate->parent;
  if (candidate->isFile() && candidate->named() && parent != nullptr && parent->isPathDir()) {
    const PathDirItemInfo* dir = static_cast<const PathDirItemInfo*>(parent);
    size_t dirLength = dir->fullNameText != nullptr ? dir->fullNameLength : 0;
    const PathNameInfo* record = candidate->nameInfo;
    const char* name = record->exactName(candidate->nameIndex);
    // Every letter-case variant of a name is as long as its record's key.
    size_t nameLength = record->keyLength;
    const char* extension = static_cast<PathFileItemInfo*>(candidate)->getExtension();
    size_t extensionLength = extension != nullptr ? shortLength(extension) : 0;
    // The directory name, one '/', the name, '.' and the extension, and
    // the NUL must fit: no part is cut then. A name that begins with '/'
    // would lose it; fullNameOf handles that too.
    size_t total = dirLength + 1 + nameLength + (extension != nullptr ? 1 + extensionLength : 0);
    if (dirLength > 0 && total < kFullNameBufferSize && name[0] != '/') {
      memcpy(buffer, dir->fullNameText, dirLength);
      size_t length = dirLength;
      if (buffer[length - 1] != '/') buffer[length++] = '/';
      memcpy(buffer + length, name, nameLength);
      length += nameLength;
      if (extension != nullptr) {
        buffer[length++] = '.';
        memcpy(buffer + length, extension, extensionLength);
        length += extensionLength;
      }
      buffer[length] = '\0';
      return length;
    }
  }
  fullNameOf(candidate, buffer);
  return strlen(buffer);
}

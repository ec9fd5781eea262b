// Reading a directory's listing through the host and classifying entries.
#ifndef BXKPATH_DIR_DIR_READER_H
#define BXKPATH_DIR_DIR_READER_H

#include <stddef.h>
#include <stdint.h>

class PathView;
class PathAllDirItemInfo;
class PathFileItemInfo;

enum EntryKind : int32_t {
  EntryUnknown = 0,
  EntryPlainDir = 1,
  EntryFile = 2,
  EntryClassDir = 3,
  EntryPackageDir = 4,
  EntryPrivateDir = 5,
};

// One walk over one listing.
struct DirReader {
  PathView* path = nullptr;
  char* names = nullptr;                 // owned listing buffer
  unsigned short* attributes = nullptr;  // owned, may be null
  const char* dirName = nullptr;
  char* cursor = nullptr;
  size_t cursorLength = 0;  // of the name at cursor, once the walk is there
  int32_t index = 0;
  char* entry = nullptr;
  int32_t kind = EntryUnknown;
  uint8_t confirmed = 0;
  uint32_t attribute = 0;
  // Taken once per listing: the readable bytes of names, the number of
  // attribute words, and the length of dirName.
  size_t namesBytes = 0;
  size_t attributeCount = 0;
  size_t dirNameLength = 0;
  // The host gave no listing (or none could be allocated): the walk sees
  // an empty directory, but the read must not count as current.
  bool failed = false;
  // The entry name of the file filed last from this listing (it points
  // into names).
  const char* lastFiledFile = nullptr;
  // The look-ahead of warmAhead: the next name it has not warmed yet, and
  // that name's index (null once it passed the listing's end).
  const char* ahead = nullptr;
  int32_t aheadIndex = 0;

  DirReader() = default;
  DirReader(const DirReader&) = delete;
  DirReader& operator=(const DirReader&) = delete;
  ~DirReader() { close(); }
  // Frees the listing buffer and attribute array.
  void close();
};

void openListing(DirReader& reader, PathView* path, const char* dirName);
// Steps to the first (or next) entry that does not begin with '.', and
// classifies it. False at the end of the listing.
bool firstEntry(DirReader& reader);
bool nextEntry(DirReader& reader);
int32_t classifyDirName(const PathView* path, const char* name);
void classifyEntry(DirReader& reader);
// Asks for the name-table slots of the entries up to a few places past the
// walk's current one to be brought into the cache, so that filing them in
// a large path does not wait on memory. Reads the listing only; files and
// changes nothing.
void warmAhead(DirReader& reader);

#endif

// The test every file candidate of a search passes: the search name cut
// into its parts, the extension match and the acceptance rules. The
// general search and the one-shot lookups share it, so both accept
// exactly the same candidates.
#ifndef BXKPATH_SEARCH_CANDIDATE_TEST_H
#define BXKPATH_SEARCH_CANDIDATE_TEST_H

#include <stddef.h>
#include <stdint.h>

#include "bxkpath.h"

class PathMgr;
class PathItemInfo;
class PathAllDirItemInfo;

// A search name cut in place: the buffer holds the name and one more NUL
// behind it (a directory search puts the cut dot back).
struct SearchName {
  char* baseName = nullptr;
  char prefix = 0;  // '@' or '+' when the base name began with one
  char* extension = nullptr;
  bool hadDot = false;
  char* dot = nullptr;  // where the dot was cut
  char* dirPart = nullptr;
  int32_t separatorCount = 0;
};

// Cuts buffer into base name, extension, directory part and prefix.
void splitSearchName(char* buffer, SearchName& parts);

// What a candidate is tested against.
struct CandidateTest {
  PathMgr* path;
  const SearchName* name;
  const char* const* extensions;  // each without its leading '.'; may be null when count is 0
  size_t extensionCount;
  int kind;  // a SearchKind
  kpReadCheck readCheck;
  bool caseFlag;  // names compare exactly
};

// -1 (no extension list, and the name's own extension, if any, matches),
// 0 (no match) or the 1-based position in the extension list.
int matchExtension(const CandidateTest& test, PathItemInfo* candidate);

enum class Verdict {
  Rejected,
  Accepted,
  NeedsHost,  // only the host's readability answer can decide
};

// Whether the candidate in directory dir with full name fullName is a hit;
// on acceptance fullName is copied into buffer (when given). Without
// hostAllowed the host is never called: NeedsHost comes back instead, and
// nothing has been written.
Verdict acceptCandidate(const CandidateTest& test, PathAllDirItemInfo* dir, const char* fullName,
                        char* buffer, bool hostAllowed);

// The same for the item candidate lying in dir, whose full name is put
// together only when a test reads it or buffer wants it.
Verdict acceptCandidate(const CandidateTest& test, PathItemInfo* candidate, PathAllDirItemInfo* dir,
                        char* buffer, bool hostAllowed);

// The candidate's full name into buffer (kFullNameBufferSize bytes), as
// fullNameOf writes it; returns its length.
size_t writeCandidateName(PathItemInfo* candidate, char* buffer);

#endif

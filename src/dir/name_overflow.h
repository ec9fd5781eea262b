// What few name records need, kept beside them rather than in every one:
// the lists of a name carried in more than one category and its further
// letter-case variants, found through a process-wide map keyed by the
// record's address.
#ifndef BXKPATH_DIR_NAME_OVERFLOW_H
#define BXKPATH_DIR_NAME_OVERFLOW_H

#include <stddef.h>
#include <stdint.h>

#include "dir/name_info.h"

struct NameOverflow {
  SameNameList* spread;  // owned; kNameCategoryCount lists, or null
  char** others;         // owned copies in an owned array
  uint32_t otherCount;
};

// The block filed for record, or null.
NameOverflow* findNameOverflow(const PathNameInfo* record);
// Files block for record (which has none yet); false when the map could
// not grow.
bool fileNameOverflow(const PathNameInfo* record, NameOverflow* block);
// Drops record's entry (the block itself is the caller's to free).
void forgetNameOverflow(const PathNameInfo* record);
// Entries in the map (read by the structure checks).
size_t nameOverflowCount();

#endif

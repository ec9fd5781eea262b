// How path directories are named in the name table.
#ifndef BXKPATH_PATH_DIR_NAMES_H
#define BXKPATH_PATH_DIR_NAMES_H

// The key a path directory of that (normalised) full name is filed and
// looked up under: its last component, or the whole name when the last
// component is empty (the root directory "/" is filed as "/").
const char* pathDirKey(const char* fullName);

// Copies one element of a directory list (start up to end, as
// nextPathListElement found it) into element (kDirNameBufferSize bytes),
// without the separator that ends it.
void copyListElement(char* element, const char* start, const char* end);

#endif

// How path directories are named in the name table.
#ifndef BXKPATH_PATH_DIR_NAMES_H
#define BXKPATH_PATH_DIR_NAMES_H

// The key a path directory of that (normalised) full name is filed and
// looked up under: its last component, or the whole name when the last
// component is empty (the root directory "/" is filed as "/").
const char* pathDirKey(const char* fullName);

#endif

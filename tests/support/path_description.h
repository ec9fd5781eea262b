// A path described as text: its directory list, every directory's
// children in order, the same-name lists of every name its trees hold,
// and the hits of searches of every kind for a vocabulary of names. Two
// paths over the same tree answer alike exactly when their descriptions
// are equal; the tests and the stateful fuzzer compare a path that lived
// through changes with one built afresh.
#ifndef BXKPATH_TESTS_SUPPORT_PATH_DESCRIPTION_H
#define BXKPATH_TESTS_SUPPORT_PATH_DESCRIPTION_H

#include <string>

#include "bxkpath.h"

namespace bxtest {

// Runs every search once before it describes the path, since searches
// confirm entries a listing left in doubt (and turn some into plain
// subdirectories). subdirsAsFound: the subdirectories of one position are
// given in name order, for listings without attribute words, where a
// subdirectory is filed when a search finds it one and their order so
// depends on what was asked before.
std::string describePath(const kpPath& path, bool subdirsAsFound);

}  // namespace bxtest

#endif

// Structural checks over a path's internal structures, shared by the unit
// tests and the stateful fuzzer.
//
// Each check walks the structures through the internal headers and returns
// an empty string when they hold, else a sentence naming the first rule
// broken. A test writes EXPECT_EQ(bxtest::checkPath(path), ""); the fuzzer
// aborts on a non-empty answer.
//
// The rules: list positions are 0..n-1 and lead back to their directory;
// every entry of a directory tree is linked, filed under a name and belongs
// to its path directory; every same-name list reachable from the name table
// is doubly linked, ordered by position and holds only live items of its
// own name, category and path, and a kept tail is its last item; every name
// a record holds finds the record, and its overflow block is where it says;
// a removed path keeps no name records; a
// valid directory handle is consistent with the list; the slots that file
// and subdirectory entries live in are accounted for (every block indexed
// and holding a live slot, live counts matching slot maps and free chains,
// the blocks with room listed) and every such entry is a live slot.
#ifndef BXKPATH_TESTS_SUPPORT_INVARIANTS_H
#define BXKPATH_TESTS_SUPPORT_INVARIANTS_H

#include <string>

#include "bxkpath.h"

class PathAllDirItemInfo;
class PathMgr;
class SlabPool;

namespace bxtest {

// The accounting of a slab pool.
std::string checkSlots(const SlabPool& pool);
// One directory and everything below it (files, subdirectories, class,
// package and private directories).
std::string checkTree(PathAllDirItemInfo* dir);
// The active directory list of a path, with each directory's tree.
std::string checkList(PathMgr* path);
// The name table of a path and every same-name list it reaches.
std::string checkNameTable(PathMgr* path);
// All of the above for a path handle; a null handle holds trivially.
std::string checkPath(const kpPath& path);
// A directory handle: its name fits the promised buffer and, while valid,
// it agrees with the list it is on.
std::string checkDirHandle(const kpDir& dir);
// checkPath over every path the process has registered, the answer led by
// the name of the first path that breaks a rule.
std::string checkRegisteredPaths();

}  // namespace bxtest

#endif

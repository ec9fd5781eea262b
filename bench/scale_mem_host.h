// The in-memory file system of the scale scenarios: the shared one
// (testing/memhost), which uses the public contract only; listings are
// handed over in buffers from malloc, which the library frees.
#ifndef BXKPATH_BENCH_SCALE_MEM_HOST_H
#define BXKPATH_BENCH_SCALE_MEM_HOST_H

#include <string>
#include <vector>

namespace scale {

// Time stamp of a directory that has not changed for a long time.
constexpr long kOldStamp = 1000000;

// Adds or replaces directory dir with the given entries (all files),
// listed in byte order as the POSIX adapter lists them.
void memAddDir(const std::string& dir, const std::vector<std::string>& files,
               long mtime = kOldStamp);
void memRemoveAll();
// Installs the in-memory callbacks as the process's defaults; paths created
// afterwards use them. The process's working directory is an empty
// directory of it.
void memInstall();

// File names of directory i of a tree of count directories: fJ_I.k / fJ_I.p
// (J even: .k), except that the last directory holds target.k first, and
// with shared every directory holds shared.k as its second file.
constexpr const char* kTarget = "target";
constexpr const char* kShared = "shared";
// The other extensions replace .k and .p (the peer's tree is all .py).
std::vector<std::string> treeFiles(int dir, int count, int files, bool shared,
                                   const char* evenExt = "k", const char* oddExt = "p");
// Adds such a tree under root (dirName(root, i)).
void memAddTree(const std::string& root, int count, int files, bool shared);

}  // namespace scale

#endif

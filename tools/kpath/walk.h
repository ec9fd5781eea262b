// Walking what a path holds through the library's searches and directory
// accessors.
#ifndef KPATH_WALK_H
#define KPATH_WALK_H

#include <string>
#include <vector>

#include "bxkpath.h"

namespace kpath {

// A file a search found and the kind of directory it lies in.
struct Hit {
  std::string file;
  kpDirType kind;
  // The other ways the same file is reached (the path, when the current
  // directory is also on it).
  std::vector<kpDirType> also;
};

// The hits with every file once, at its first place; the later places that
// reach the same file are noted in its `also`. Two names are the same file
// when they name the same inode.
std::vector<Hit> onePerFile(const std::vector<Hit>& hits);
// "cwd", or "cwd+path" for a file reached both ways.
std::string kindsLabel(const Hit& hit);
// The width of the kind column for hits: the longest label, at least 9.
int kindsWidth(const std::vector<Hit>& hits);

// The full name of a directory (empty for the null directory).
std::string dirName(const kpDir& dir);
// The text after the last '/'.
std::string lastComponent(const std::string& name);
// "cwd", "path", "package", "class", "private" (or "none").
const char* kindLabel(kpDirType type);

// A directory of the path by the name the user gave: as written (made
// absolute), else with symbolic links resolved.
kpDir findDir(kpPath path, const std::string& absolute);
// The path's current directory (empty when it has none).
std::string cwdName(kpPath path);
// Every file a visible search from scope (a directory name, or empty for no
// directory) finds for name, in precedence order; at most one unless all.
// False when the search cannot be made.
bool visibleHits(kpPath path, const std::string& scope, const std::string& name,
                 const char** extensions, bool all, std::vector<Hit>& hits);

// The path's directories in order, the current directory first.
std::vector<kpDir> pathDirs(kpPath path);
// The full names of the files directly in a directory (a Dir search without
// a name); extensions null for every file.
std::vector<std::string> filesOf(kpDir dir, const char** extensions);
// The full names of the plain subdirectories of a directory.
std::vector<std::string> subdirsOf(kpDir dir);
// The @class and +package directories of a directory, in its order.
std::vector<kpDir> classDirsOf(kpDir dir);
std::vector<kpDir> packageDirsOf(kpDir dir);
// The private directory, or an empty handle.
kpDir privateDirOf(kpDir dir);
// The program files of a directory's private directory.
std::vector<std::string> privateFilesOf(kpDir dir, const char** extensions);

// Everything a directory holds, as sorted relative names: files as "f.k",
// plain subdirectories as "sub/", and the contents of class, package and
// private directories below "@C/", "+p/" and "private/".
std::vector<std::string> snapshot(kpDir dir);

}  // namespace kpath

#endif

// What the C calls give, written out as text lines, for comparing the C++
// wrapper with them; and a random tree of every kind of entry.
#ifndef BXKPATH_TESTS_WRAPPER_WRAPPER_SUPPORT_H
#define BXKPATH_TESTS_WRAPPER_WRAPPER_SUPPORT_H

#include <string>
#include <vector>

#include "bxkpath.hpp"

namespace bxwrap {

// "file | directory | type | extension index" for one hit.
std::string hitLine(const std::string& file, const kpDir& dir, int extension);
std::string hitLine(const bxkpath::Hit& hit);

// Every hit of a C search (kpFindNextFile), which it then destroys.
std::vector<std::string> drainC(kpSearch* search);
// Every hit of a wrapper search.
std::vector<std::string> drain(bxkpath::Search search);

// The full names of the path's directories in order, by the C walk.
std::vector<std::string> dirNamesC(const kpPath& path);
// The full names of the files of one directory, by a C directory search.
std::vector<std::string> filesC(const kpDir& dir);
// The class file kpGetClassFile() gives, or "" when it finds none.
std::string classFileC(const kpPath& path, const std::string& className,
                       const std::vector<std::string>& extensions);

// The directories and names a comparison asks about.
struct Queries {
  std::vector<std::string> names;       // for searches
  std::vector<std::string> froms;       // directory full names; "" = the current directory
  std::vector<std::string> classNames;  // for class lookups
};

// Compares every wrapper call with its C counterpart on `path` and returns
// the differences, one line each ("" when they agree everywhere).
std::string differences(const bxkpath::Path& path, const Queries& queries);

// A random tree under `root` in the in-memory host: path directories
// holding program files and other files, class, package (nested) and
// `private` directories and plain subdirectories, names drawn from a small
// pool in several letter cases. Returns the path directories (relative
// names are never made).
struct RandomTree {
  std::vector<std::string> pathDirs;
  Queries queries;
};
RandomTree makeRandomTree(unsigned seed, const std::string& root);

}  // namespace bxwrap

#endif

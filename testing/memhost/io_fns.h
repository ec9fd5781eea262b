// The library's host I/O seam as one table of six callbacks, and the names
// of its entries. The in-memory host, the counting layer and the POSIX
// adapter each fill such a table.
#ifndef BXKPATH_TESTING_MEMHOST_IO_FNS_H
#define BXKPATH_TESTING_MEMHOST_IO_FNS_H

#include "bxkpath.h"

namespace bxtest {

// The six host I/O callbacks, in table order.
enum class Callback {
  ReadDirectory,
  DirAccessibility,
  IsReadable,
  IsDirectory,
  ModificationTime,
  ChangeDirectory,
};
constexpr int kCallbackCount = 6;
const char* callbackName(Callback callback);

// A null changeDirectory, once installed, keeps the library's own.
struct IoFns {
  kpReadDirectoryFcn readDirectory = nullptr;
  kpDirAccessibilityFcn dirAccessibility = nullptr;
  kpIsReadableFcn isReadable = nullptr;
  kpIsDirectoryFcn isDirectory = nullptr;
  kpModificationTimeFcn modificationTime = nullptr;
  kpChangeDirectoryFcn changeDirectory = nullptr;
};

// The table of a class that has the six callbacks as static members.
template <typename Host>
IoFns tableOf() {
  IoFns table;
  table.readDirectory = Host::readDirectory;
  table.dirAccessibility = Host::dirAccessibility;
  table.isReadable = Host::isReadable;
  table.isDirectory = Host::isDirectory;
  table.modificationTime = Host::modificationTime;
  table.changeDirectory = Host::changeDirectory;
  return table;
}

// Installs the table as the process's defaults (paths created afterwards
// use it), or for one path.
void installDefaults(const IoFns& fns);
void installOn(kpPath path, const IoFns& fns);

}  // namespace bxtest

#endif

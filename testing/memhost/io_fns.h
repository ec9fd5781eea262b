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

// The caller installs the table (kpSetDefaultIOFcnsNew, kpSetIOFcnsNew, or
// kpSetDefaultIOFcns for the first five, which keeps the library's own
// changeDirectory).
struct IoFns {
  kpReadDirectoryFcn readDirectory = nullptr;
  kpDirAccessibilityFcn dirAccessibility = nullptr;
  kpIsReadableFcn isReadable = nullptr;
  kpIsDirectoryFcn isDirectory = nullptr;
  kpModificationTimeFcn modificationTime = nullptr;
  kpChangeDirectoryFcn changeDirectory = nullptr;
};

}  // namespace bxtest

#endif

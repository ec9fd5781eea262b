// A tiny in-memory host for the fuzzers: a tree of directories and files
// built from fuzz input, behind the library's six I/O callbacks.
#ifndef BXKPATH_FUZZ_FUZZ_HOST_H
#define BXKPATH_FUZZ_FUZZ_HOST_H

#include <map>
#include <string>
#include <vector>

#include "bxkpath.h"

namespace fuzzhost {

struct Node {
  bool directory = false;
  long mtime = 1;
  std::vector<std::string> children;
};

// The fake file system; "/" always exists. A name that does not begin with
// '/' is looked up as if it did (relative names resolve against "/").
std::map<std::string, Node>& nodes();
void reset();
void addDir(const std::string& name);
void addFile(const std::string& name);
void remove(const std::string& name);
void touch(const std::string& name);
// Installs the callbacks as defaults and silences the message functions.
void install();

// The six callbacks, in table order, as the hook sees them.
enum CallbackId {
  kReadDirectory = 0,
  kDirAccessibility = 1,
  kIsReadable = 2,
  kIsDirectory = 3,
  kModificationTime = 4,
  kChangeDirectory = 5,
};
// Called on entry to every callback, before it looks at the tree, so the
// hook may edit the tree or call back into the library. Null: none.
typedef void (*CallHook)(CallbackId which, const char* name);
void setCallHook(CallHook hook);

}  // namespace fuzzhost

#endif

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

// The fake file system; "/" always exists.
std::map<std::string, Node>& nodes();
void reset();
void addDir(const std::string& name);
void addFile(const std::string& name);
void remove(const std::string& name);
void touch(const std::string& name);
// Installs the callbacks as defaults and silences the message functions.
void install();

}  // namespace fuzzhost

#endif

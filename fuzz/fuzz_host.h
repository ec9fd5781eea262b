// The fuzzers' view of the shared in-memory host (memhost/mem_host.h): a
// tree built from fuzz input, where an edit moves the parent's time stamp as
// a real file system would and a directory lists attribute words while its
// time stamp is odd, so that rescans meet both kinds of listing.
#ifndef BXKPATH_FUZZ_FUZZ_HOST_H
#define BXKPATH_FUZZ_FUZZ_HOST_H

#include <cstddef>
#include <string>
#include <vector>

#include "bxkpath.h"
#include "memhost/io_fns.h"

namespace fuzzhost {

// The tree; "/" always exists. A name that does not begin with '/' is
// looked up as if it did (relative names resolve against "/").
void reset();
// A new name gets time stamp 1 and moves its parent's stamp on by one;
// missing parents are made the same way. Names below a file are ignored.
void addDir(const std::string& name);
void addFile(const std::string& name);
// Removes a name and everything below it; moves the parent's stamp on.
void remove(const std::string& name);
// Moves a name's stamp on by two (its listing keeps its kind).
void touch(const std::string& name);
// Every name, and every directory name, sorted.
std::vector<std::string> names();
std::vector<std::string> dirNames();
std::size_t size();
// Installs the callbacks as defaults and silences the message functions.
void install();

// Called on entry to every callback, before it looks at the tree, so the
// hook may edit the tree or call back into the library. Null: none.
typedef void (*CallHook)(bxtest::Callback which, const char* name);
void setCallHook(CallHook hook);

}  // namespace fuzzhost

#endif

// What `kpath which` lets the library see of the path's directories: the
// listing of a path directory (or of the current directory) in which no
// entry can take part in the answer is handed over empty. Every directory
// is still checked, opened and read as before, with the same calls and the
// same messages; only entries that could never be a candidate are left
// unfiled, so the answers and their order stay those of the whole path.
#ifndef KPATH_WHICH_DIRS_H
#define KPATH_WHICH_DIRS_H

#include "bxkpath.h"
#include "context.h"

namespace kpath {

// True when the command's answers allow it: `which` from the current
// directory, without a toolbox cache, for names every element of which
// ("a" and "B" of "a.B" or "a/B") begins with a letter, digit or
// underscore.
bool whichCanTrimListings(const Context& ctx);

// The listing callback for ctx's `which`: the POSIX host's listing, empty
// for a directory of ctx (not nested in another of them) whose entries are
// all files none of whose names begins like an element of a name asked for.
kpReadDirectoryFcn whichListing(const Context& ctx);

}  // namespace kpath

#endif

// The directories of a toolbox tree, found on the file system, for the
// cache commands when no path is given.
#ifndef KPATH_TOOLBOX_H
#define KPATH_TOOLBOX_H

#include <string>
#include <vector>

#include "context.h"

namespace kpath {

// Every plain directory below toolbox (not toolbox itself; not @, +, private
// or dot directories), sorted. The walk stays inside the toolbox by real
// name: a link that leads out of it, or to a directory already read, is
// skipped with a warning naming it.
std::vector<std::string> toolboxDirs(const std::string& toolbox);

// The directories the cache commands read: those of the path, else every
// directory below ctx.toolbox.
std::vector<std::string> cacheDirs(Context& ctx);

}  // namespace kpath

#endif

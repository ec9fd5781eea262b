// The command that writes again the toolbox cache a run uses, given in the
// warning about a stale cache.
#ifndef KPATH_CACHE_REBUILD_H
#define KPATH_CACHE_REBUILD_H

#include <string>

#include "context.h"

namespace kpath {

// "kpath cache write FILE --root ROOT", with --path naming the run's path
// directories under ROOT/toolbox (the ones the cache is used for) and --ext
// when the extensions are not the default ones: run as shown, it writes the
// cache this run reads. Names that a shell would split or expand are
// single-quoted.
std::string cacheRebuildCommand(const Context& ctx);

}  // namespace kpath

#endif

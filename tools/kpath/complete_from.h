// Completion as code in one directory sees the path: the names `kpath
// complete` gives, with the private functions of that directory.
#ifndef KPATH_COMPLETE_FROM_H
#define KPATH_COMPLETE_FROM_H

#include <set>
#include <string>

#include "bxkpath.h"
#include "context.h"
#include "json.h"

namespace kpath {

// The names beginning with prefix that code in from (a directory name as
// given, relative to where kpath started; empty: no directory) can call.
// A directory that is not on the path sees what the null directory sees:
// the names kpath complete gives.
std::set<std::string> completionsFrom(Context& ctx, kpPath path, const std::string& prefix,
                                      const std::string& from);

// {"prefix": ..., "from": full name or null, "names": [...]}.
Json completionsJson(Context& ctx, kpPath path, const std::string& prefix, const std::string& from);

}  // namespace kpath

#endif

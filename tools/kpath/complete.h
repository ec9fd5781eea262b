// kpath complete: the names on the path that begin with a prefix, for
// shell completion scripts.
#ifndef KPATH_COMPLETE_H
#define KPATH_COMPLETE_H

#include <set>
#include <string>

#include "bxkpath.h"
#include "context.h"

namespace kpath {

// Every name code can call along the path: functions of the current and
// the path directories, class constructors, and package members and
// package classes with dots (geo.distance, geo.Point), beginning with
// prefix letter for letter. Private functions are left out: only their own
// directory sees them.
std::set<std::string> completions(Context& ctx, kpPath path, const std::string& prefix);

// Prints them one per line, sorted. Exit 0, also when none match.
int runComplete(Context& ctx);

const char* completeHelpText();

}  // namespace kpath

#endif

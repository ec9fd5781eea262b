// kpath's commands. Each returns the process's exit code.
#ifndef KPATH_COMMANDS_H
#define KPATH_COMMANDS_H

#include "session.h"

namespace kpath {

int runWhich(Context& ctx);
int runPath(Context& ctx);
int runShadows(Context& ctx);
int runClass(Context& ctx);
int runLs(Context& ctx);
int runCacheWrite(Context& ctx);
int runCacheCheck(Context& ctx);
int runWatch(Context& ctx);

// The name as the library's searches take it: package dots become '/'
// ("geo.distance" -> "geo/distance"), except the dot of an extension in the
// list ("geo.Point.k" -> "geo/Point.k").
std::string searchName(const std::string& name, const std::vector<std::string>& extensions);

}  // namespace kpath

#endif

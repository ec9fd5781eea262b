// kpath's commands, one per file. Each builds the path it needs, gathers its
// report, renders it and returns the process's exit code.
#ifndef KPATH_COMMANDS_H
#define KPATH_COMMANDS_H

#include "context.h"

namespace kpath {

int runWhich(Context& ctx);
int runPath(Context& ctx);
int runShadows(Context& ctx);
int runClass(Context& ctx);
int runLs(Context& ctx);
int runCacheWrite(Context& ctx);
int runCacheCheck(Context& ctx);
int runWatch(Context& ctx);

}  // namespace kpath

#endif

// bxkpath: search paths of an interactive language runtime.
//
// The host installs its I/O callbacks (kpSetDefaultIOFcns) and message
// functions (kpSetMessageFcns), creates named paths, adds directories and runs
// searches. The library lists no directory itself. Buffers the host hands to
// the library (directory listings and attribute arrays) are allocated with
// plain malloc; the library releases them with free.
#ifndef BXKPATH_H
#define BXKPATH_H

#include "bxkpath/cache.h"
#include "bxkpath/dir.h"
#include "bxkpath/names.h"
#include "bxkpath/path.h"
#include "bxkpath/search.h"
#include "bxkpath/types.h"

#endif

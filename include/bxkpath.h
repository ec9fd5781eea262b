/// \file
/// bxkpath: search paths of an interactive language runtime. The one header
/// a host includes.
///
/// The host installs its I/O callbacks (kpSetDefaultIOFcns()) and message
/// functions (kpSetMessageFcns()), creates named paths, adds directories and
/// runs searches. The library lists no directory itself. Buffers the host
/// hands to the library (directory listings and attribute arrays) are
/// allocated with plain `malloc`; the library releases them with `free`.
/// Everything the library allocates for the host (time-stamp records, saved
/// message functions, normalised names, searches) goes back through the call
/// named at its creation.
///
/// - bxkpath/types.h: handles, enumerations, callback types.
/// - bxkpath/path.h: callbacks and messages, paths, the directory list, the
///   current directory, listeners and change reports.
/// - bxkpath/dir.h: directory handles, refresh, freezing, time stamps.
/// - bxkpath/search.h: searches and class-definition files.
/// - bxkpath/names.h: path-string and class-name routines.
/// - bxkpath/cache.h: the toolbox path cache.
#ifndef BXKPATH_H
#define BXKPATH_H

#include "bxkpath/cache.h"
#include "bxkpath/dir.h"
#include "bxkpath/names.h"
#include "bxkpath/path.h"
#include "bxkpath/search.h"
#include "bxkpath/types.h"

#endif

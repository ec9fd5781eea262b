/// \file
/// The toolbox path cache file: writing, loading and reverting.
///
/// A large, rarely changing tree of directories (the toolbox tree, under
/// `<root>/toolbox/`) can be read at start-up from one file instead of
/// listing every directory. kpWritePathToCacheFile() writes the cached
/// contents of a path's frozen toolbox directories; kpUseToolboxCache() loads
/// such a file into one process-wide tree and installs callbacks on a path
/// that answer listings under the toolbox prefix from it, passing every
/// other question to the default callbacks.
///
/// The file is text: a header line, one `<D name="...">` element per
/// directory holding `<F|C|N|U|d name="..."/>` entry lines, and the trailer
/// `</Brisantex>`. Names are written without escaping, so names holding `"`
/// or a line break cannot be read back. Diagnostic lines of loading go to
/// the diagnostic stream (stderr).
#ifndef BXKPATH_CACHE_H
#define BXKPATH_CACHE_H

#include "bxkpath/types.h"

/// Writes the cache file of `path` to `fileName`, replacing it. Only
/// directories after the current directory that are frozen and lie under the
/// path's pre-frozen prefix are written, with their class, package and
/// `private` directories, named relative to the prefix; the file reflects the
/// path's memory as it is (nothing is read). A directory named by the prefix
/// itself (its relative name would be empty) is left out with its contents.
/// Program files (`.k`, `.p`) are marked `C` or `N` when the listing said
/// whether they are class definitions, other files `F`, plain
/// subdirectories `d`, entries the listing did not confirm `U`.
///
/// Returns false, writing nothing, when the file cannot be opened or the name
/// is null; true otherwise (write errors after opening are not detected). A
/// path without such directories gives a file with the header and trailer
/// only.
BXKPATH_API bool kpWritePathToCacheFile(kpPath path, const char* fileName);
/// Loads the cache file `cacheFile` and, on success, installs on `path` the
/// cache's listing, accessibility, is-directory and time-stamp callbacks
/// (the readable test stays the default): directories whose name begins with
/// `rootDir` followed by `/toolbox/` are then answered from the file, every
/// other name by the default callbacks, and every directory reports the time
/// stamp 0.
///
/// One tree serves the process: a new load replaces the last one. Resets the
/// lookup counters. With `reportLoadTime` the load time is printed. A failed
/// load (missing file, parse error, a name of 1281 characters or more)
/// prints the parser's message and `Error occurred loading: <file>` with
/// `Cache file ignored.` whatever the toggles, and leaves the path's
/// callbacks as they were. After kpDisableToolboxCache() the call only resets
/// the counters. Null `cacheFile` and `rootDir` count as empty. A null or
/// removed path asserts (see bxkpath/path.h) when the callbacks are
/// installed, and the cache mode is entered all the same.
BXKPATH_API void kpUseToolboxCache(kpPath path, const char* cacheFile, const char* rootDir,
                                   bool reportLoadTime);
/// Gives `path` the current default callbacks again, frees the loaded tree
/// and leaves cache mode. With the status report on, prints the lookup
/// counters. A null or removed path asserts; the tree is freed all the
/// same.
BXKPATH_API void kpRevertFromToolboxCache(kpPath path);
/// Ignores every later kpUseToolboxCache() for the life of the process; a
/// tree already loaded stays in use.
BXKPATH_API void kpDisableToolboxCache();
/// Whether a cache is loaded and not reverted.
BXKPATH_API bool kpInToolboxCacheMode();
/// Turns the summary lines of loading and reverting (load, prefix, counters)
/// on or off.
BXKPATH_API void kpEnableToolboxCacheDiagnosticStatusReport(bool on);
/// Turns the trace of every cache lookup on or off; the trace includes the
/// summary lines.
BXKPATH_API void kpEnableToolboxCacheDiagnosticTrace(bool on);

#endif

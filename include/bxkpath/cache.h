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
/// `</Brisantex>`. Names are written without escaping and read with `\`
/// taken for `/`: a name holding `"` or a line break cannot be read back, an
/// entry whose name holds `\` makes the load fail, and a directory whose
/// name holds one is read as another directory. Diagnostic lines of loading
/// go to the diagnostic stream (stderr).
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
/// The file is written under a temporary name in the target's directory
/// (created exclusively, never through a link, mode 0644 before the umask),
/// flushed and synced, then renamed over `fileName`: readers see the old file
/// or the complete new one, and a link at `fileName` is replaced, never
/// written through. Returns true when the new file is in place. Returns false
/// and sends no message when the name is null or empty, when something other
/// than a regular file or a link stands at `fileName` (a directory, a FIFO, a
/// device), when the temporary file cannot be created, or when any write,
/// flush, sync, close or the rename fails; the temporary file is then removed
/// and an existing file at `fileName` is left as it was. It fails the same
/// way, with `errno` set to `EILSEQ`, when a name it would write holds a
/// double quote, a backslash or the byte 0xFF, which the loader cannot read
/// back as written. A path without such directories gives a file with the
/// header and trailer only.
BXKPATH_API bool kpWritePathToCacheFile(kpPath path, const char* fileName);
/// Loads the cache file `cacheFile` and, on success, installs on `path` the
/// cache's listing, accessibility, is-directory and time-stamp callbacks
/// (the readable test stays the default): directories whose name begins with
/// `rootDir` followed by `/toolbox/` are then answered from the file, every
/// other name by the default callbacks. A directory the cache holds, and an
/// entry directly inside one, report the time stamp 0; every other name its
/// real time stamp.
///
/// One tree serves the process: a new load replaces the last one. Resets the
/// lookup counters. With `reportLoadTime` the load time is printed. A failed
/// load (a missing file, anything but a regular file, a parse error, a NUL
/// byte, a line of more than 4095 bytes, a name of 1281 characters or more,
/// an entry name holding `/` or `\`) prints the parser's message and
/// `Error occurred loading: <file>` with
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

/// What the last kpUseToolboxCache() did.
enum kpToolboxCacheLoad : int {
  kpToolboxCacheNotLoaded = 0,    ///< No load was asked for yet.
  kpToolboxCacheLoaded = 1,       ///< The file was read; the cache is in use.
  kpToolboxCacheIgnored = 2,      ///< kpDisableToolboxCache() had run; nothing was read.
  kpToolboxCacheCannotOpen = 3,   ///< Missing, unreadable, or not a regular file.
  kpToolboxCacheParseError = 4,   ///< Not a cache file; see kpToolboxCacheStats::failedLine.
  kpToolboxCacheRootTooLong = 5,  ///< `rootDir` followed by `/toolbox/` does not fit.
};

/// The toolbox cache's load outcome and lookup counters: the figures its
/// status lines report, as numbers.
struct kpToolboxCacheStats {
  kpToolboxCacheLoad lastLoad;  ///< What the last kpUseToolboxCache() did.
  bool inCacheMode;             ///< What kpInToolboxCacheMode() returns.
  int cachedDirCount;           ///< Directory elements read by the last load.
  int totalDirLookupRequests;   ///< Directory lookups asked since the last load.
  int totalDirLookupHits;       ///< Of those, the ones the cache answered.
  int numCompares;              ///< Cached directory names compared by them.
  int missedListings;           ///< Listings under the toolbox prefix that the cache did not hold.
  int failedLine;               ///< With kpToolboxCacheParseError, the line number the
                                ///< parser's message gives; 0 otherwise.
};

/// Fills `*stats` with the current figures of the process's toolbox cache,
/// the ones the status report prints as `TotalDirLookupRequests`,
/// `TotalDirLookupHits` and `NumCompares` among them. Every
/// kpUseToolboxCache() resets the counters, an ignored one too;
/// kpRevertFromToolboxCache() keeps them (it reports them) and clears
/// `inCacheMode`. Sends no message and allocates nothing; a null `stats`
/// does nothing. The caller owns `*stats`; nothing in it points into the
/// library.
BXKPATH_API void kpGetToolboxCacheStats(kpToolboxCacheStats* stats);

#endif

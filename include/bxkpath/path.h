/// \file
/// Paths, their directory lists, the current directory, listeners, change
/// reports and bulk refresh.
///
/// A path is a named, ordered directory list. Position 0 holds the current
/// directory; the directories the host adds follow from position 1. Each
/// directory is listed once, through the path's own kpReadDirectoryFcn, when
/// it joins the path, and is afterwards answered from memory until a refresh
/// reads it again (bxkpath/dir.h).
///
/// Messages go to the three functions installed with kpSetMessageFcns(); a
/// null function drops its messages. A text is at most 4095 bytes. A name a
/// refusal quotes is cut to 1281 bytes (never inside a multibyte character);
/// other warning arguments longer than 1280 bytes are quoted as their first
/// 1276 bytes and `...`. Every call that reads a directory (adding one,
/// changing the current directory, a refresh) sends the error `Cannot
/// allocate memory` when not even an empty listing can be allocated, and
/// reads the directory as empty. Calls that take a directory's full name
/// find it as kpFindDirFullName() does and send its warning when the name
/// cannot be normalised. Calls said to "assert"
/// print `asserted here` and a newline on the diagnostic stream (stderr) when
/// given a null or removed path, and then return their neutral result without
/// touching the path.
#ifndef BXKPATH_PATH_H
#define BXKPATH_PATH_H

#include "bxkpath/types.h"

// Callbacks and messages.
/// Installs the process-wide default I/O callbacks that every new path copies.
///
/// A non-null argument replaces that default; a null one keeps the default as
/// it was. Resets the default change-directory callback to the built-in one
/// (which calls `chdir`). Existing paths keep their own callbacks (see
/// kpUpdatePathArrayDefaultIOFcns()).
///
/// Returns whether all five defaults are now set: no path can be created
/// before they are.
BXKPATH_API bool kpSetDefaultIOFcns(kpReadDirectoryFcn readDirectory,
                                    kpDirAccessibilityFcn dirAccessibility,
                                    kpIsReadableFcn isReadable, kpIsDirectoryFcn isDirectory,
                                    kpModificationTimeFcn modificationTime);
/// As kpSetDefaultIOFcns(), with the sixth callback: a non-null
/// `changeDirectory` becomes the default, null the built-in one (`chdir`).
BXKPATH_API bool kpSetDefaultIOFcnsNew(kpReadDirectoryFcn readDirectory,
                                       kpDirAccessibilityFcn dirAccessibility,
                                       kpIsReadableFcn isReadable, kpIsDirectoryFcn isDirectory,
                                       kpModificationTimeFcn modificationTime,
                                       kpChangeDirectoryFcn changeDirectory);
/// Gives one path its own I/O callbacks. Each null argument takes the current
/// default, and the change-directory callback always becomes the current
/// default. Asserts. Returns true.
BXKPATH_API bool kpSetIOFcns(kpPath path, kpReadDirectoryFcn readDirectory,
                             kpDirAccessibilityFcn dirAccessibility, kpIsReadableFcn isReadable,
                             kpIsDirectoryFcn isDirectory, kpModificationTimeFcn modificationTime);
/// As kpSetIOFcns(), with the sixth callback; null takes the current default.
BXKPATH_API bool kpSetIOFcnsNew(kpPath path, kpReadDirectoryFcn readDirectory,
                                kpDirAccessibilityFcn dirAccessibility, kpIsReadableFcn isReadable,
                                kpIsDirectoryFcn isDirectory,
                                kpModificationTimeFcn modificationTime,
                                kpChangeDirectoryFcn changeDirectory);
/// Copies the current six default callbacks into every registered path,
/// replacing what kpSetIOFcns() gave them (the toolbox cache's callbacks too).
BXKPATH_API void kpUpdatePathArrayDefaultIOFcns();
/// Installs the error, warning and information functions, process-wide. Each
/// may be null: its messages are then dropped. All three are null until the
/// host installs them. The texts each one receives are listed at the calls
/// that send them.
BXKPATH_API void kpSetMessageFcns(kpMessageFcn errorFcn, kpMessageFcn warningFcn,
                                  kpMessageFcn infoFcn);
/// Installs three message functions that receive `userData` with each text,
/// process-wide, in place of the ones kpSetMessageFcns() installed (those
/// become null); kpSetMessageFcns() in turn replaces these. Each may be null:
/// its messages are then dropped. The texts are the ones kpSetMessageFcns()'s
/// functions would receive.
BXKPATH_API void kpSetMessageFcnsWithData(kpMessageDataFcn errorFcn, kpMessageDataFcn warningFcn,
                                          kpMessageDataFcn infoFcn, void* userData);
/// Reports the message functions installed now, without allocating: the
/// kpSetMessageFcns() form into `*plain`, the kpSetMessageFcnsWithData() form
/// into `*withData`. Only one form is installed at a time; the other is
/// reported all null. Either pointer may be null.
///
/// A host that installs its own functions for a while puts the old ones back
/// with kpSetMessageFcnsWithData() when `withData` holds a function, and with
/// kpSetMessageFcns() otherwise.
BXKPATH_API void kpGetMessageFcnsWithData(kpEnvironmentFcns* plain,
                                          kpMessageFcnsWithData* withData);
/// Saves the three message functions into a new record, so that a host can
/// install others for a while and put these back with
/// kpReturnEnvironmentFcns(), which also frees the record.
///
/// While functions of kpSetMessageFcnsWithData() are installed, the record's
/// members are functions of the library that pass a text on to the function
/// of that kind installed at the time of the call (so calling them reaches
/// the host's function with its pointer), and kpReturnEnvironmentFcns() puts
/// those functions and their pointer back.
///
/// Returns null, changing nothing, when the allocation fails.
BXKPATH_API kpEnvironmentFcns* kpGetEnvironmentFcns();
/// Installs the three functions of a record from kpGetEnvironmentFcns() and
/// frees the record; the record must not be used afterwards. Null does nothing.
/// A record saved while functions of kpSetMessageFcnsWithData() were installed
/// puts them back with their pointer, unless the host changed a member of it:
/// then the record's three members are installed as kpSetMessageFcns() does.
BXKPATH_API void kpReturnEnvironmentFcns(kpEnvironmentFcns* fcns);
/// Accepted for compatibility; has no effect.
BXKPATH_API void kpDiagnostics(int level);

// Paths.
/// Creates and registers a path named `name` and makes its current directory
/// the process's working directory (read at once; no event is sent).
///
/// `name` is copied; a null name registers as the empty name. Names are
/// compared exactly: `A` and `a` are two paths. Directories whose full name
/// begins with `preFrozenPrefix` (copied; compared with the path's case
/// setting) start frozen: they are never asked for time stamps. An empty
/// prefix freezes every directory, null freezes none. `caseSensitivity` gives
/// the path's case setting (kpCaseSensitive and kpCaseSensitiveStrict: exact;
/// anything else: ignoring case). `suppressChangeNotify` is stored and has no
/// effect; the first argument is ignored.
///
/// The first path created while no other path exists owns the process's
/// working directory: only it really changes directory in kpSetCWDName().
///
/// Returns the only handle on the new path: releasing it removes the path.
/// Returns the null path, sending an error, when the defaults are incomplete
/// (`Cannot construct a Path until all default I/O functions have been set`)
/// or the name is taken (`Duplicate path name <name> specified, cannot
/// construct path`).
BXKPATH_API kpPath kpCreatePathWithPreFrozen(int unused, const char* name,
                                             const char* preFrozenPrefix,
                                             kpCaseSensitivity caseSensitivity,
                                             bool suppressChangeNotify);
/// kpCreatePathWithPreFrozen() with the prefix "" (every directory starts
/// frozen), kpCaseSensitiveStrict and no change-notify suppression.
BXKPATH_API kpPath kpCreatePath(int unused, const char* name);
/// A new handle on the registered path of that name (compared exactly; null
/// counts as the empty name), or the null path, without a message.
BXKPATH_API kpPath kpLookupPath(const char* name);
/// The path's own name, not a copy: valid until the path is removed. Null for
/// a null or removed path.
BXKPATH_API const char* kpLookupPathname(kpPath path);
/// Removes the path: listeners get kpEventPathRemoved, the path leaves the
/// registry and drops its directory list, directories and names. The object
/// stays, invalid, until its last handle is released; handles on its
/// directories stay readable. A null or removed path does nothing.
BXKPATH_API void kpRemovePath(kpPath path);
/// Removes every registered path as kpRemovePath() does. The library stays
/// usable; paths may be created again.
///
/// Returns true when no path was registered, false when at least one was
/// removed.
BXKPATH_API bool kpTerminate();
/// Sets how the path compares names from now on (true: exactly; false:
/// ignoring ASCII letter case). Nothing built so far is re-sorted. A null or
/// removed path does nothing, silently.
BXKPATH_API void kpSetCaseSensitivity(kpPath path, bool caseSensitive);
/// Whether the path compares names exactly; false for a null or removed path.
BXKPATH_API bool kpGetPathCaseSensitivity(kpPath path);
/// Accepted for compatibility; changes nothing. Returns 1.
BXKPATH_API int kpNonNotifiedRemoteCWDRefreshPolicy(kpPath path, kpRefreshPolicy policy);
/// Accepted for compatibility; changes nothing. Returns 1.
BXKPATH_API int kpNonNotifiedRemotePathRefreshPolicy(kpPath path, kpRefreshPolicy policy);
/// Accepted for compatibility; changes nothing. Returns 0.
BXKPATH_API int kpSetNotificationHandleWarnings(kpPath path, kpWarnInvalidCNH warn);
/// Accepted for compatibility; changes nothing (added directories are frozen
/// only by the path's pre-frozen prefix). Returns 0.
BXKPATH_API int kpSetFreezeAllAddedDirectories(kpPath path, bool freeze);

// The directory list.
/// Adds one directory at the beginning (position 1) or the end of the list,
/// reads it (its class, package and `private` directories with it) and tells
/// listeners kpEventDirAdded.
///
/// `name` is normalised first: a leading `~` is expanded, trailing `:`, `;`
/// and `/` are removed. A name that is not absolute (neither `/` nor `~` in
/// front) gives a relative directory, resolved against the process's working
/// directory each time it is read. The directory that is the current
/// directory may be added too and gets a position of its own.
///
/// Refusals send a warning with the name and add nothing:
/// `Method directories not allowed in Keldra path: <name>`,
/// `Package directories not allowed in Keldra path: <name>` (a component
/// begins with `@` or `+`),
/// `Private directories not allowed in Keldra path: <name>`,
/// `Directory permission denied: <name>`,
/// `Name is nonexistent or not a directory: <name>`,
/// `Directory access failure: <name>` (from kpDirAccessibilityFcn),
/// `Duplicate directory name: <name>`,
/// `Directory name too long: <name>` (over 1024 bytes after tilde expansion),
/// `Not enough memory to add directory: <name>`.
///
/// Returns a handle on the added directory, or the path's null directory when
/// nothing was added (also for a null or empty name). A null or removed path
/// gives an empty handle; this call does not assert.
BXKPATH_API kpDir kpAddDir(kpPath path, const char* name, kpDirAddLocn locn);
/// Adds each directory of a list separated by `:` or `;` with kpAddDir(), in
/// the order of the list. An empty element adds nothing and sends nothing. An
/// element over 1024 bytes sends `Directory name too long: <rest of list>`
/// and ends the walk; the elements before it stay added.
///
/// Returns, for kpAddAtBeginning, the last element's result (which ends up at
/// position 1, the list being inserted in reverse); otherwise the first
/// element's. A refused element counts: its result is the null directory. An
/// empty or null list gives an empty handle.
BXKPATH_API kpDir kpAddDirsString(kpPath path, const char* list, kpDirAddLocn locn);
/// As kpAddDirsString(), over `names[0]` to `names[count - 1]`; a null element
/// gives the null directory. A null array or `count` of 0 or less gives an
/// empty handle.
BXKPATH_API kpDir kpAddDirsArray(kpPath path, const char** names, int count, kpDirAddLocn locn);
/// Takes a path directory (kpDirPath) off the list; later directories move up
/// one position. Listeners get kpEventDirRemoved for it and for each of its
/// class, package and `private` directories. Handles on it stay readable.
///
/// The current directory, the null directory, class, package and `private`
/// directories, an empty handle, a directory already off its path and a
/// removed path are left alone, silently.
BXKPATH_API void kpRemoveDir(kpDir dir);
/// Makes the list, after the current directory, exactly the directories of
/// `list` (separated by `:` or `;`) in that order. Directories already on the
/// path keep their cached contents and are only moved; new ones are added as
/// kpAddDir() does (with its warnings; a name met twice is a duplicate);
/// the others are removed. Listeners get kpEventReplaceBegin and
/// kpEventReplaceEnd around the change. An element over 1024 bytes ends the
/// walk with `Directory name too long: <rest of list>` and then nothing is
/// removed. Asserts.
///
/// Returns true when a directory was removed or a name not yet on the list
/// was met (even one that was then refused, or met twice); reordering alone
/// returns false.
BXKPATH_API bool kpReplacePath(kpPath path, const char* list);
/// The directory at the next position: from the path's null directory the
/// current directory (position 0), from a path directory the one after it,
/// after the last the null directory. So a walk from kpGetNullDir() visits
/// every position in order and ends on the null directory.
///
/// An empty handle or a removed path gives an empty handle; any other kind of
/// directory gives the null directory.
BXKPATH_API kpDir kpGetNextPathDir(kpDir dir);
/// The number of positions, the current-directory slot included. Asserts (0).
BXKPATH_API int kpGetNumPathDirs(kpPath path);
/// The path's null directory: what calls that find nothing return. Asserts
/// (an empty handle).
BXKPATH_API kpDir kpGetNullDir(kpPath path);
/// Whichever of the two comes first on the path, by the position of the path
/// directory holding it; `a` when they are level. An empty handle counts as
/// position 0.
BXKPATH_API kpDir kpSelectDirFirstOnPath(kpDir a, kpDir b);
/// The directory item of a full name: a path directory, or a class, package or
/// `private` directory inside one (by the last component's `@`, `+` or
/// `private`). The name is normalised first (trailing `/` removed, `~`
/// expanded; a failure sends its warning). Compared with the path's case
/// setting. A name that is both the current directory and a later path
/// directory gives the current directory.
///
/// Returns the null directory when nothing matches, also for a plain
/// subdirectory (whose contents are not kept) and a null name; an empty
/// handle for a null or removed path.
BXKPATH_API kpDir kpFindDirFullName(kpPath path, const char* name);
/// Removes, as kpRemoveDir() does, every directory after the current directory
/// for which kpIsDirectoryFcn answers false. The current directory is never
/// asked about. Asserts.
BXKPATH_API void kpDeleteNonExistentDirectories(kpPath path);

// The current directory.
/// Makes `name` the path's current directory (position 0) and reads it.
///
/// On the path that owns the process's working directory, calls the path's
/// change-directory callback and stores the name the system reports after the
/// change (a symbolic link resolved); other paths store the normalised name
/// and leave the process's directory alone. Listeners get, in order,
/// kpEventCWDChanging, kpEventDirRemoved (the old directory), kpEventDirAdded
/// (the new one), kpEventDirReloaded for each relative directory read again,
/// and kpEventCWDChanged.
///
/// Returns null on success. On failure returns one of these static texts,
/// sends no message of its own and leaves the path as it was (after asking the
/// change-directory callback to restore the saved working directory):
/// `Directory name too long` (over 1024 bytes; nothing is called),
/// `Failed to change current directory` (also after the warning
/// `Directory name too long: <name>` for a `~` that expands too far),
/// `Directory permission denied`,
/// `Name is nonexistent or not a directory`,
/// `Directory access failure`,
/// `No directory specified` (null `name`).
/// A null or removed path returns null and does nothing.
BXKPATH_API const char* kpSetCWDName(kpPath path, const char* name);
/// The current directory (position 0), or the null directory when the path
/// has none. Asserts (an empty handle).
BXKPATH_API kpDir kpGetCWD(kpPath path);
/// Writes the current directory's full name into `buffer` of `size` bytes,
/// cut to `size` - 1 bytes and NUL-terminated. KP_FULL_NAME_BUFFER_SIZE bytes
/// always hold it whole.
///
/// Returns `buffer`, or null (writing nothing) for a null or removed path, a
/// null buffer, `size` 0, or a path without a current directory.
BXKPATH_API char* kpGetCWDName(kpPath path, char* buffer, unsigned int size);
/// Hides or shows the current directory's contents. Hiding empties its cached
/// contents at once; while hidden, any read of that directory gives an empty
/// listing without asking the host, so searches find nothing there. Showing
/// again reads nothing: the contents come back with the next refresh or
/// kpSetCWDName(). Asserts.
BXKPATH_API void kpHideCWD(kpPath path, bool hide);
/// Whether the current directory is also on the list at a position above 0
/// (same full name under the path's case setting). Asserts (false).
BXKPATH_API bool kpIsCWDOnPath(kpPath path);
/// Whether this path directory (kpDirPath) is also the current directory.
/// False for every other kind of directory, the current directory itself
/// included (its type is kpDirCurrent).
BXKPATH_API bool kpIsPathDirAlsoCWD(const kpDir& dir);
/// Whether `name` (a full name) is in fact a directory although the listing of
/// the path directory holding it gave it as a file without certainty: asks
/// kpIsDirectoryFcn about each such file entry of that name, passing over
/// entries the listing confirmed as files.
///
/// False for a null or empty name and for a name whose directory part is not
/// a directory of the path's list (the current directory counts). Asserts (false).
BXKPATH_API bool kpCheckIsDir(kpPath path, const char* name);

// Listeners, change reports and bulk refresh.
/// Registers a listener on the path, in the first free slot. Listeners are
/// called in slot order; one registered during a notification is first
/// called by the next one. The record holds a handle on the path.
///
/// A null or removed path gives a record whose `path` is null, silently.
BXKPATH_API kpRegisteredInterest kpRegisterPathInterest(kpPath path, kpListenerFcn listener);
/// As kpRegisterPathInterest(), for a listener that receives `userData` with
/// each event. Shares the slots of kpRegisterPathInterest() and their order;
/// kpCancelPathInterest() cancels it.
BXKPATH_API kpRegisteredInterest kpRegisterPathInterestWithData(kpPath path,
                                                                kpListenerDataFcn listener,
                                                                void* userData);
/// Empties the registration's slot, whatever it holds now. A record with a
/// null or removed path, or an index outside the slots, does nothing.
BXKPATH_API void kpCancelPathInterest(kpRegisteredInterest interest);
/// Reports that the directory of full name `name` changed: it is marked to be
/// read again at the next refresh (nothing is read now; frozen directories
/// are left alone). An unknown name whose last component begins with `@` or
/// `+` or is `private` is tried again without that component, so the nearest
/// known class, package or path directory above it is marked. For any other
/// unknown name (null included), every directory of the path must pass a
/// time-stamp check at the next refresh (kpChangedUnknownDir()).
///
/// Returns the directory found (and marked unless frozen), or the null
/// directory; an empty handle for a null or removed path. Does not assert.
BXKPATH_API kpDir kpSetDirChanged(kpPath path, const char* name);
/// Reports that the file or directory of full name `fullName` changed: as
/// kpSetDirChanged() for its directory part. Null gives the null directory.
/// Asserts (an empty handle).
BXKPATH_API kpDir kpSetFullnameChanged(kpPath path, const char* fullName);
/// Reports that the file or directory of full name `name` was removed: the
/// directory holding it, when it is on the path, is marked to be read again.
/// A path directory that vanished itself stays on the list
/// (kpDeleteNonExistentDirectories() takes such directories off).
///
/// Returns the directory marked, or the null directory; an empty handle for a
/// null or removed path. Does not assert.
BXKPATH_API kpDir kpSetDirRemoved(kpPath path, const char* name);
/// Marks every directory of the path, with its class, package and `private`
/// directories, to be read again at the next refresh; frozen ones are left
/// alone. Nothing is read now. Asserts.
BXKPATH_API void kpSetAllChanged(kpPath path);
/// Something changed somewhere: every trusted directory of the path must pass
/// a time-stamp check at the next refresh. Frozen ones are left alone.
/// Asserts.
BXKPATH_API void kpChangedUnknownDir(kpPath path);
/// Refreshes every directory of the path, position 0 first, each with its
/// class, package and `private` directories, as kpRefreshDirectory() does for
/// one. Listeners get kpEventRefreshBegin and kpEventRefreshEnd (with the null
/// directory) once around the whole walk and kpEventDirReloaded for each
/// directory read again. Asserts.
BXKPATH_API void kpRefreshAllDirectories(kpPath path, kpDirRefreshType type);
/// Turns the reload messages on or off.
///
/// While on, each directory a refresh reads again sends `<name> reloaded.`
/// through the information function, with the directory's own name: the last
/// component of its full name, without the `@` or `+` of a class or package
/// directory. Asserts (false). Returns the previous setting.
BXKPATH_API bool kpSetDirectoryReloadMessages(kpPath path, bool on);
/// Stores the setting; it has no effect (events are sent as before). Asserts.
BXKPATH_API void kpSuppressChangeNotify(kpPath path, bool on);

#endif

/// \file
/// bxkpath POSIX host adapter: the six I/O callbacks on the real file system,
/// message functions that write to a stream, and a class-definition test.
///
/// A host that has no file-system layer of its own makes one call before it
/// creates its first path:
///
///     kpPosixInstallHost(nullptr);          // messages to stderr as "bxkpath: ..."
///     kpPath path = kpCreatePathWithPreFrozen(0, "main", nullptr,
///                                             kpCasePathSetting, false);
///
/// or passes options to choose the message prefix, the stream, its own message
/// functions, and whether the class-definition test is installed too.
#ifndef BXKPATH_POSIX_HOST_H
#define BXKPATH_POSIX_HOST_H

#include <stdio.h>

#include "bxkpath.h"

/// Marks the adapter's exported symbols; expands to nothing for hosts.
#if defined(BXKPATH_POSIX_BUILDING)
#define BXKPATH_POSIX_API __attribute__((visibility("default")))
#else
#define BXKPATH_POSIX_API
#endif

/// Attribute words the adapter puts into directory listings.
#define KP_POSIX_ATTR_FILE 0x8000u
#define KP_POSIX_ATTR_DIRECTORY 0x4000u  ///< The directory attribute word.

/// The accessibility value for failures other than "permission denied" and
/// "does not exist" (a loop of symbolic links, an I/O error, a name too long).
const kpDirAccessibility kpPosixDirAccessFailure = static_cast<kpDirAccessibility>(2);

/// What kpPosixInstallHost() installs; a zero-filled record gives the defaults
/// without the class-definition test (kpPosixHostConfig is the version whose
/// zero-filled form includes it).
struct kpPosixHostOptions {
  /// Prefix of the default message lines: `<prefix>: error: <text>`,
  /// `<prefix>: warning: <text>` and `<prefix>: <text>`. Null: "bxkpath".
  const char* messagePrefix;
  /// Stream the default message lines go to. Null: stderr.
  FILE* messageStream;
  /// Message functions to install instead of the default ones; a null member
  /// keeps the default line writer for that kind of message.
  kpMessageFcn errorFcn;
  kpMessageFcn warningFcn;  ///< As errorFcn, for warnings.
  kpMessageFcn infoFcn;     ///< As errorFcn, for information.
  /// Also install kpPosixIsClassFile with kpSetIsClassFcn.
  bool installClassTest;
};

/// Installs the six default I/O callbacks (kpSetDefaultIOFcnsNew) and the
/// three message functions. options may be null (all defaults, the class
/// test included). Returns what kpSetDefaultIOFcnsNew returns: true when paths
/// can now be created.
BXKPATH_POSIX_API bool kpPosixInstallHost(const kpPosixHostOptions* options);

/// What kpPosixConfigureHost() installs. Every member's zero value gives the
/// usual host, so a value-initialised record (`kpPosixHostConfig config{};`
/// or `= {0}`) installs what kpPosixInstallHost(nullptr) installs: messages
/// to stderr as "bxkpath: ...", and the class-definition test.
///
/// This is the second version of kpPosixHostOptions, whose zero-filled form
/// leaves the class-definition test out (and which stays as it was for the
/// callers that rely on that): here the test is left out only on request.
struct kpPosixHostConfig {
  /// Prefix of the default message lines; null: "bxkpath".
  const char* messagePrefix;
  /// Stream the default message lines go to; null: stderr.
  FILE* messageStream;
  /// Message functions to install instead of the default line writer; a
  /// null member keeps the line writer for that kind of message.
  kpMessageFcn errorFcn;
  kpMessageFcn warningFcn;  ///< As errorFcn, for warnings.
  kpMessageFcn infoFcn;     ///< As errorFcn, for information.
  /// Leave the class-definition test out. False (the zero value) installs
  /// kpPosixIsClassFile with kpSetIsClassFcn. Without a test no file counts
  /// as a class definition (this adapter's listings mark none), so
  /// kpGetClassFile() finds no class at all.
  bool withoutClassTest;
};

/// As kpPosixInstallHost(), from the second version of the record; null
/// gives the usual host, as a value-initialised record does.
BXKPATH_POSIX_API bool kpPosixConfigureHost(const kpPosixHostConfig* config);

// The callbacks themselves, for hosts that install them one by one or wrap
// them.

/// readDirectory: the entries of `dirName` sorted by byte value, without
/// names that begin with a dot, each with the attribute word KP_POSIX_ATTR_FILE
/// or KP_POSIX_ATTR_DIRECTORY (0 when the entry vanished before it could be
/// examined). Symbolic links are reported as what they point at; a link that
/// leads nowhere is a file. Buffer and array come from `malloc`; an empty
/// directory gives a buffer holding only the final empty name and no array.
///
/// A `+name`, `@name` or `private` link to a directory that is `dirName`
/// itself, or one above it that the library is reading it from (up along
/// `dirName`'s `+`, `@` and `private` components to the first ordinary one),
/// is left out, since the library would read it inside itself without end;
/// each such link is reported once per process:
/// `<dirName>/<link> is a link to a directory already being read; skipped`.
///
/// Null means the listing failed, never that the directory is empty: the
/// name is missing or no directory (no message: the library's accessibility
/// test reports that), or `opendir` or `readdir` failed, or memory ran out,
/// each reported as `Cannot read directory <dirName>: <strerror text>`. An
/// entry that cannot be examined (other than a link that leads nowhere)
/// stays in the listing and is reported as
/// `Cannot examine <dirName>/<entry>: <strerror text>`. Calls interrupted by
/// a signal are tried again. The warnings go to the warning function
/// installed in the library at that moment (kpSetMessageFcns() or
/// kpPosixInstallHost()); names longer than 1280 bytes are cut to 1276 and
/// `...`.
BXKPATH_POSIX_API char* kpPosixReadDirectory(kpPath path, const char* dirName,
                                             unsigned short** entryAttributes);
/// kpDirAccessible for a directory that can be listed and entered;
/// kpDirPermissionDenied (EACCES); kpDirNonexistent for a missing name, a
/// missing parent, a name that is not a directory, and a null or empty name;
/// kpPosixDirAccessFailure otherwise.
BXKPATH_POSIX_API kpDirAccessibility kpPosixDirAccessibility(kpPath path, const char* dirName);
/// isReadable: whether the file can be opened for reading (`access` with
/// `R_OK`). False for null.
BXKPATH_POSIX_API bool kpPosixIsReadable(const char* fileName);
/// isDirectory: whether the name is a directory, following symbolic links.
/// False for null and for a name that cannot be examined.
BXKPATH_POSIX_API bool kpPosixIsDirectory(kpPath path, const char* name);
/// st_mtime of the name (following symbolic links), 0 when it cannot be read.
BXKPATH_POSIX_API long kpPosixModificationTime(kpPath path, const char* name);
/// changeDirectory: `chdir`; -1 for null.
BXKPATH_POSIX_API int kpPosixChangeDirectory(const char* dirName);

/// The attribute word for one entry of an open directory: from the entry type
/// readdir gave (a DT_* value), asking fstatat when the type is DT_UNKNOWN or
/// DT_LNK: a link that cannot be followed is a file, a name that is gone is
/// 0. Sends no message.
BXKPATH_POSIX_API unsigned short kpPosixEntryAttribute(int dirFd, const char* entryName,
                                                       unsigned char direntType);

/// The class-definition test: true for a readable regular file ending in
/// `.k` or `.p` whose first word, after blank lines, `%` line comments and
/// `%{` ... `%}` block comments (each marker alone on its line), is
/// `classdef`. FIFOs, devices and directories are never opened (the open is
/// non-blocking and checked with fstat), and only the first 64 KiB are read:
/// a first code line that starts beyond them does not count.
BXKPATH_POSIX_API bool kpPosixIsClassFile(const char* fullName);

// Live paths: the event-backed mode (Linux inotify; docs/live-paths.md).

/// Why a directory of a live path is polled with `stat` instead of being
/// answered from change events; the indexes of kpPosixLiveStatus::polled.
enum kpPosixPollReason {
  kpPosixPolledWatchLimit = 0,  ///< the kernel's watch limit was reached (ENOSPC)
  kpPosixPolledNoMemory = 1,    ///< the kernel had no memory for the watch (ENOMEM)
  kpPosixPolledRemote = 2,      ///< NFS, SMB/CIFS, FUSE, 9p, overlay and similar file systems
  kpPosixPolledSpecial = 3,     ///< proc, sysfs and other special file systems
  kpPosixPolledLinked = 4,      ///< its name passes through a symbolic link that is not watched
  kpPosixPolledMissing = 5,     ///< the directory does not exist at the moment (no warning)
  kpPosixPolledRefused = 6,     ///< any other refusal (permission denied...; no warning)
  kpPosixPollReasonCount = 7    ///< the number of reasons
};

/// What kpPosixLiveGetStatus() reports.
struct kpPosixLiveStatus {
  bool active;                                   ///< change events are being read
  unsigned long watched;                         ///< directories answered from events
  unsigned long polled[kpPosixPollReasonCount];  ///< directories polled, by reason
  unsigned long long overflows;                  ///< queue overflows and read errors seen
  unsigned long long mountChanges;               ///< changes of the mount table seen
  unsigned long long rechecks;                   ///< directories checked again after a loss
};

/// kpPosixLiveStart() flag: also follow program files (`.k`, `.p`) edited in
/// place: each close after writing or change of attributes is reported
/// through kpSetFullnameChanged(), and the file's time stamp is answered
/// without a `stat` until it changes.
#define KP_POSIX_LIVE_FILES 0x1u

/// Turns the event-backed mode on for `path`: installs on it a
/// readDirectory and a modificationTime callback that watch every directory
/// they see, and a listener that, at the start of every refresh, reads all
/// pending change events and marks the directories they concern changed
/// (kpSetDirChanged()). A watched directory without events then answers its
/// time stamp with no system call. Directories that cannot be watched are
/// polled as before, each for itself (kpPosixLiveGetStatus()); after a
/// refresh that changed their numbers, one warning says how many and why.
/// Lost events (queue overflow, a mount change, a watched directory removed,
/// moved or unmounted) make the directories concerned be checked again.
/// Returns false, leaving the path polled, where change events are not
/// available (not Linux, or no inotify instance can be made).
BXKPATH_POSIX_API bool kpPosixLiveStart(kpPath path, unsigned flags);
/// Turns the mode off for `path` after a last reading of the events: the
/// plain POSIX callbacks are installed on it again and its listener is
/// cancelled. When no live path is left the watches are released.
BXKPATH_POSIX_API void kpPosixLiveStop(kpPath path);
/// Reads the pending events now and marks what they concern on every live
/// path; true when some directory of a live path was marked. A refresh does
/// this by itself first.
BXKPATH_POSIX_API bool kpPosixLiveSync(void);
/// A descriptor that becomes readable (poll, select, epoll) when events are
/// waiting or the mount table changed; -1 when no path is live.
BXKPATH_POSIX_API int kpPosixLiveDescriptor(void);
/// True when `dirName` is a directory the live mode watches, which was
/// readable and searchable when last looked at, and no event read since
/// says that this may have changed (its own or a parent's permissions, a
/// move, a removal, a mount): what kpPosixDirAccessibility() would answer
/// kpDirAccessible for, known without a system call. False when the host
/// cannot tell: ask the file system. Call kpPosixLiveSync() first.
BXKPATH_POSIX_API bool kpPosixLiveKnowsAccessible(const char* dirName);
/// The counts of watched and polled directories; all zero when no path is
/// live.
BXKPATH_POSIX_API void kpPosixLiveGetStatus(kpPosixLiveStatus* status);

#endif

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

#endif

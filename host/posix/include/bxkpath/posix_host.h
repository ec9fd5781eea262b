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
/// without the class-definition test.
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

// The callbacks themselves, for hosts that install them one by one or wrap
// them.

/// readDirectory: the entries of dirName sorted by byte value, without names
/// that begin with '.', each with the attribute word KP_POSIX_ATTR_FILE or
/// KP_POSIX_ATTR_DIRECTORY (0 when the entry could not be examined). Symbolic
/// links are reported as what they point at. Buffer and array come from
/// malloc. Null (an empty listing) when the directory cannot be opened.
BXKPATH_POSIX_API char* kpPosixReadDirectory(kpPath path, const char* dirName,
                                             unsigned short** entryAttributes);
/// kpDirAccessible for a directory that can be listed and entered;
/// kpDirPermissionDenied (EACCES); kpDirNonexistent for a missing name, a
/// missing parent or a name that is not a directory; kpPosixDirAccessFailure
/// otherwise.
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
/// DT_LNK. 0 when fstatat fails.
BXKPATH_POSIX_API unsigned short kpPosixEntryAttribute(int dirFd, const char* entryName,
                                                       unsigned char direntType);

/// The class-definition test: true for a readable file ending in ".k" or ".p"
/// whose first word, after blank lines, '%' line comments and "%{" ... "%}"
/// block comments (each marker alone on its line), is "classdef".
BXKPATH_POSIX_API bool kpPosixIsClassFile(const char* fullName);

#endif

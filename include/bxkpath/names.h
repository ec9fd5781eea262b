/// \file
/// Path-string routines and class/package name routines (unmangled names).
///
/// Names are NUL-terminated byte strings with `/` as the only separator; `:`
/// and `;` separate the elements of a directory list. Routines that step
/// backwards through a name never stop inside a multibyte character. Unless a
/// size is passed, the caller guarantees that the result with its NUL fits in
/// the output buffer; outputs may overlap inputs where a routine says so.
/// None of these routines sends a message, and only kpNormalizeDirName()
/// hands back memory for the caller to free.
#ifndef BXKPATH_NAMES_H
#define BXKPATH_NAMES_H

#include "bxkpath/types.h"

extern "C" {

/// The pointer last stored by kpSetCurrentPathname() or kpSetDefaultPathname(); null at first.
BXKPATH_API const char* kpGetCurrentPathname();
/// Stores the pointer itself (no copy; the library never reads through it).
/// The caller keeps what it points to alive. Null clears it.
BXKPATH_API void kpSetCurrentPathname(const char* pathname);
/// The same as kpSetCurrentPathname().
BXKPATH_API void kpSetDefaultPathname(const char* pathname);
/// Whether a pathname pointer is stored.
BXKPATH_API bool kpCurrentPathExists();
/// Whether `name` begins with `/` or `~`. `name` must not be null; the empty
/// name is not absolute.
BXKPATH_API bool kpIsAbsolutePath(const char* name);
/// Expands a leading `~` (`HOME`) or `~user` (the user database; user names of
/// at most 8 characters) into `out`, followed by the rest of `name` unchanged.
///
/// Returns `out` when it wrote an expansion, otherwise `name` itself (no `~`,
/// `HOME` unset, unknown user, a null name), writing nothing. `out` takes no
/// size: it must hold the home directory and the rest of the name.
BXKPATH_API const char* kpTildeExpansion(char* out, const char* name);
/// Normalises a directory name into a new allocation: a leading `~` expanded,
/// trailing `:` and `;` removed when `stripListSeparators` is true, trailing
/// `/` removed (a name of only `/` keeps one). Inner separators, `.`, `..` and
/// letter case stay. `reserved` is ignored.
///
/// On success returns null and stores the name in `*outName` and its length in
/// `*outLen`; free it only with kpFreeNormalizedDirName(). A null or empty
/// `name` succeeds with `*outName` null; stripping may leave an allocated
/// empty name. On failure returns a static text, `Directory name too long`
/// (over 1024 bytes after expansion) or `Not enough memory to add directory`,
/// with `*outName` null and `*outLen` 0. `outLen` and `outName` must not be
/// null.
BXKPATH_API const char* kpNormalizeDirName(const char* name, bool stripListSeparators, int reserved,
                                           int* outLen, char** outName);
/// Frees a name from kpNormalizeDirName(); null does nothing.
BXKPATH_API void kpFreeNormalizedDirName(char* name);
/// Splits `path` at its last `/`. Returns a pointer to the last component
/// inside `path` (empty when `path` ends with `/`; all of it when there is no
/// `/`). When `dirOut` is not null it receives the directory part: `/` for a
/// name directly under the root, the empty string without a `/`. `dirOut` may
/// be `path` itself, which is then cut in place (a name without `/` is left
/// as it is; for `/f` the directory `/` takes the byte where `f` began, and
/// the returned last component is then empty). A null `path` returns null
/// and empties `dirOut`.
BXKPATH_API char* kpSeparatePathName(char* path, char* dirOut);
/// Writes `name` without its extension into `out` and returns `out`. That is
/// the text before the last `.` anywhere in `name` (`a.b/c` gives `a`); a name without
/// a dot, or whose only dot is its first character, stays whole. A null name
/// gives the empty string.
BXKPATH_API char* kpGetBaseFileName(const char* name, char* out);
/// Writes `dir`, one `/` and `name` into `out` and returns it: `a` and `b`
/// give `a/b`, `a/` and `/b` give `a/b`, an empty `dir` gives `name` as it is.
/// `out` may be `dir`.
BXKPATH_API char* kpCombinePathName(char* out, const char* dir, const char* name);
/// Appends one `/` and `name` to `path` in place, as kpCombinePathName() joins
/// them, and returns `path`.
BXKPATH_API char* kpConcatPathName(char* path, const char* name);
/// The same as kpConcatPathName().
BXKPATH_API char* kpConcatPathSubdir(char* path, const char* subdir);
/// The byte index of the dot that starts the extension of the last component
/// (`x.tar.gz` gives 5, `.profile` 0), or -1: none, or a null or empty name.
BXKPATH_API int kpFindFileExt(const char* name);
/// Writes `name` with its extension (kpFindFileExt()) replaced by `newExt`
/// into `out` and returns it; `newExt` carries its own dot (`.p`). A name
/// without an extension gets `newExt` appended. `out` may be `name`.
BXKPATH_API char* kpChangeFileExtension(const char* name, char* out, const char* newExt);
/// Writes the last component of a directory name into `out` and returns it;
/// one trailing `/` is ignored (`/a/b/` gives `b`; `/` gives the empty
/// string). A null or empty `dirName` gives the empty string, a null `out`
/// returns null.
BXKPATH_API char* kpExtractSubdir(char* out, const char* dirName);
/// Resolves `name` against the directory `dir` into `out` (1281 bytes).
///
/// A name beginning with `/`, `~`, `./` or `../` is copied as it is; any other
/// gets `dir`, one `/` and `name` (the `/` is added even after a trailing one).
///
/// Returns 1, or 0 without writing when the result would exceed 1280 bytes.
/// `out` may be `dir`.
BXKPATH_API int kpCombineDirectory(char* out, const char* dir, const char* name);
/// False: there are no remote drive names on this platform.
BXKPATH_API bool kpIsWinPathRemote(const char* name);
/// The full name of an existing file or directory. A name beginning with `/`
/// or `~` is copied as it is (no expansion, no existence test). A relative
/// name is completed against the process's working directory, `.` and `..`
/// elements are resolved from the text alone (symbolic links are not), and
/// the result must exist; an automounter's mount prefix is then removed
/// from it when the name without it exists too.
///
/// Writes the name with its NUL into `out` when it is shorter than `len`
/// bytes, and returns `out`. Null,
/// with `out` unwritten, when the name does not fit, does not exist, or a
/// file-system query fails; also for a null `out` or `name`.
BXKPATH_API char* kpFullPath(char* out, const char* name, size_t len);

/// Whether the last component of `name` is `private`, letter case ignored.
/// False for null.
BXKPATH_API bool kpIsPrivateDirName(const char* name);
/// Whether `*p` is `/`; `start` is not examined. False for a null `p`.
BXKPATH_API bool kpIsPathNameSep(const char* start, const char* p);
/// A pointer into `name` at the first `+` that begins a component (the first
/// character, or one after a `/`), or null. `name` must not be null.
BXKPATH_API const char* kpGetPackageDirName(const char* name);
/// Whether some component of `name` begins with `+`. `name` must not be null.
BXKPATH_API bool kpIsDirNamePackageDirName(const char* name);
/// Whether some component of `name` begins with `@`. `name` must not be null.
BXKPATH_API bool kpIsDirNameMethodDirName(const char* name);
/// The dotted package name of a full name. It is, from the first component
/// beginning with `+`, the run of such components joined by `.` (`/a/+p/+q/@Q/f.k`
/// gives `p.q`). Writes it into `out` when it fits in `outSize` bytes with
/// its NUL and returns `out`; otherwise, or without a package component,
/// returns null with `out` empty. A null `out` or `outSize` 0 returns null
/// without writing.
BXKPATH_API char* kpGetPackageNameFromFullName(const char* fullName, char* out,
                                               unsigned long outSize);
/// The dotted, package-qualified class name of a full name. It is the package run
/// (as kpGetPackageNameFromFullName()) and the run of `@` components right
/// after it (`/t/+geo/+shapes/@Circle/area.k` gives `geo.shapes.Circle`), or
/// without packages the first run of `@` components. Null, with `out` empty,
/// when there is no class component where one is needed or the result does
/// not fit in `outSize` bytes with its NUL. A null `out` or `outSize` 0
/// returns null without writing.
BXKPATH_API char* kpGetClassNameFromFullName(const char* fullName, char* out,
                                             unsigned long outSize);
/// The dotted class name of the class directory holding `fileName`. It is the last
/// `@` component, with the `@` components directly enclosing it
/// (`/t/@Outer/@Inner/f.k` gives `Outer.Inner`). After it may follow nothing,
/// one file name, or a `private` directory; anything else gives null. Package
/// components are not included. Null, with `out` empty, also when the class
/// components as written (from the first name to the end of the last, before
/// each `/@` becomes `.`) do not fit in `outSize` bytes with a NUL. A null
/// `out` or `outSize` 0 returns null without writing. `path` is not used.
BXKPATH_API char* kpGetObjectNameFromPath(kpPath path, const char* fileName, char* out,
                                          unsigned long outSize);
}

#endif

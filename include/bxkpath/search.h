/// \file
/// Searches, scoped searches and class-definition file lookup.
///
/// A search is created for a name, or for no name to list entries, stepped
/// with the `kpFindNext...` calls until they report the end, and destroyed
/// with kpDestroySearch(). Results come in path order, the current directory
/// (position 0) first; a search holds counted references on its path and the
/// directories it walks, so changing the path while it runs frees nothing it
/// holds, and directories added or removed meanwhile are seen or passed over.
///
/// Arguments common to the creation calls:
/// - `name`: what to find, or null or empty to list entries. A name may
///   carry a directory part (`pkg/f`), an extension (`f.k`) and a leading `@`
///   or `+` on its last component (`@cls`: only a class directory). Package
///   members are found only by a name that carries one component per package
///   level (`pkg/f` for `+pkg/f.k`). The name is copied; trailing `/` are
///   dropped and a leading `~` is expanded. A name over 1024 bytes sends the
///   error `Directory name too long: <name>` and the call returns null.
/// - `extensions`: null, or a null-terminated array of extensions with or
///   without one leading `.`; copied. `.` alone (or "") admits files without
///   an extension. The index of the matched entry (1-based) is what the find
///   calls return; without a list every hit gives -1.
/// - `readCheck`: kpCheckReadable asks the path's kpIsReadableFcn about each
///   candidate outside frozen directories and passes over those it refuses.
/// - `caseSensitivity`: how names compare in this search (kpCaseSensitivity);
///   the forms without `Iterator` use kpCasePathSetting.
///
/// A null search pointer returned by a creation call is safe to pass to every
/// find call (0, nothing written) and to kpDestroySearch().
#ifndef BXKPATH_SEARCH_H
#define BXKPATH_SEARCH_H

#include "bxkpath/types.h"

/// Searches the whole path.
///
/// For a name, it finds files `name.*` directly in path
/// directories first, then in class and package directories, then in
/// `private` directories; without a name, every entry of every path
/// directory, then of every class directory, then of every `private`
/// directory.
///
/// Returns a new search to be destroyed with kpDestroySearch(); null for a
/// null path and a name that fails as described above. A removed path gives
/// a search that finds nothing.
BXKPATH_API kpSearch* kpCreateAllSearchIterator(kpPath path, const char* name,
                                                const char** extensions, kpReadCheck readCheck,
                                                kpCaseSensitivity caseSensitivity);
/// As kpCreateAllSearchIterator() with kpCasePathSetting.
BXKPATH_API kpSearch* kpCreateAllSearch(kpPath path, const char* name, const char** extensions,
                                        kpReadCheck readCheck);
/// Searches one directory's own entries (not its subdirectories); package
/// members are found by their plain names here. The directory's path is
/// searched. The null directory gives a search that finds nothing; an empty
/// handle gives null. Destroy with kpDestroySearch().
BXKPATH_API kpSearch* kpCreateDirSearchIterator(kpDir dir, const char* name,
                                                const char** extensions, kpReadCheck readCheck,
                                                kpCaseSensitivity caseSensitivity);
/// As kpCreateDirSearchIterator() with kpCasePathSetting.
BXKPATH_API kpSearch* kpCreateDirSearch(kpDir dir, const char* name, const char** extensions,
                                        kpReadCheck readCheck);
/// Searches the entries of the directory's `private` directory; a directory
/// without one gives a search that finds nothing, an empty handle gives null.
/// Destroy with kpDestroySearch().
BXKPATH_API kpSearch* kpCreatePrivateSearchIterator(kpDir dir, const char* name,
                                                    const char** extensions, kpReadCheck readCheck,
                                                    kpCaseSensitivity caseSensitivity);
/// As kpCreatePrivateSearchIterator() with kpCasePathSetting.
BXKPATH_API kpSearch* kpCreatePrivateSearch(kpDir dir, const char* name, const char** extensions,
                                            kpReadCheck readCheck);

/// Searches what code in directory `dir` sees under `name`.
///
/// In this order: files in `dir`'s `private` directory, class constructors (files `name.*`
/// in class directories `@name`, in path order), then files directly in path
/// directories, the current directory first. kpFindNextDir() on it gives the
/// path directories whose last component is `name`, then package and class
/// directories of that name. A qualified name (with a directory part, such
/// as `pkg/f`) is searched on the whole path as kpCreateAllSearchIterator()
/// does, whatever `dir` is. The null directory sees constructors and path
/// directories only.
///
/// Null for an empty handle, a removed path or a failing name. Destroy with
/// kpDestroySearch().
BXKPATH_API kpSearch* kpCreateVisibleSearchIterator(kpDir dir, const char* name,
                                                    const char** extensions, kpReadCheck readCheck,
                                                    kpCaseSensitivity caseSensitivity);
/// As kpCreateVisibleSearchIterator() with kpCasePathSetting.
BXKPATH_API kpSearch* kpCreateVisibleSearch(kpDir dir, const char* name, const char** extensions,
                                            kpReadCheck readCheck);
/// As kpCreateVisibleSearchIterator() from the directory of full name
/// `dirName` (found as kpFindDirFullName() finds it). A null or empty name,
/// or one that is not on the path, searches from the null directory. Null for
/// a null or removed path.
BXKPATH_API kpSearch* kpCreateDirnameVisibleSearchIterator(kpPath path, const char* dirName,
                                                           const char* name,
                                                           const char** extensions,
                                                           kpReadCheck readCheck,
                                                           kpCaseSensitivity caseSensitivity);
/// As kpCreateDirnameVisibleSearchIterator() with kpCasePathSetting.
BXKPATH_API kpSearch* kpCreateDirnameVisibleSearch(kpPath path, const char* dirName,
                                                   const char* name, const char** extensions,
                                                   kpReadCheck readCheck);
/// As kpCreateDirnameVisibleSearchIterator() from the directory holding the
/// file `fileName` (its directory part; `/` for a file directly under the
/// root). A null or empty file name, or one without a directory part,
/// searches from the null directory. A directory part over 1024 bytes gives
/// null.
BXKPATH_API kpSearch* kpCreateFilenameVisibleSearchIterator(kpPath path, const char* fileName,
                                                            const char* name,
                                                            const char** extensions,
                                                            kpReadCheck readCheck,
                                                            kpCaseSensitivity caseSensitivity);
/// As kpCreateFilenameVisibleSearchIterator() with kpCasePathSetting.
BXKPATH_API kpSearch* kpCreateFilenameVisibleSearch(kpPath path, const char* fileName,
                                                    const char* name, const char** extensions,
                                                    kpReadCheck readCheck);
/// As kpCreateDirSearchIterator() on the directory of full name `dirName`
/// (found as kpFindDirFullName() finds it). Null for a null or empty name, a
/// directory that is not on the path, and a null or removed path.
BXKPATH_API kpSearch* kpCreateDirnameSearchIterator(kpPath path, const char* dirName,
                                                    const char* name, const char** extensions,
                                                    kpReadCheck readCheck,
                                                    kpCaseSensitivity caseSensitivity);
/// As kpCreateDirnameSearchIterator() with kpCasePathSetting.
BXKPATH_API kpSearch* kpCreateDirnameSearch(kpPath path, const char* dirName, const char* name,
                                            const char** extensions, kpReadCheck readCheck);
/// As kpCreateAllSearchIterator() without the current-directory slot: nothing
/// under position 0 is returned. `other` is ignored. Null for a null or
/// removed path.
BXKPATH_API kpSearch* kpCreatePathOnlySearchIterator(kpPath path, kpPath other, const char* name,
                                                     const char** extensions, kpReadCheck readCheck,
                                                     kpCaseSensitivity caseSensitivity);
/// As kpCreatePathOnlySearchIterator() with kpCasePathSetting.
BXKPATH_API kpSearch* kpCreatePathOnlySearch(kpPath path, kpPath other, const char* name,
                                             const char** extensions, kpReadCheck readCheck);
/// Searches methods.
///
/// For a name, it finds files `name.*` in class and package
/// directories in path order (package members only for qualified names), and
/// with kpFindNextDir() the class directories `@name` directly in path
/// directories; without a name, the entries of every class directory. Null
/// for a null or removed path.
BXKPATH_API kpSearch* kpCreateMethodSearchIterator(kpPath path, const char* name,
                                                   const char** extensions, kpReadCheck readCheck,
                                                   kpCaseSensitivity caseSensitivity);
/// As kpCreateMethodSearchIterator() with kpCasePathSetting.
BXKPATH_API kpSearch* kpCreateMethodSearch(kpPath path, const char* name, const char** extensions,
                                           kpReadCheck readCheck);

/// The next file the search accepts.
///
/// Empties `name` (when not null), then writes the hit's full name into it:
/// `name` must hold KP_FULL_NAME_BUFFER_SIZE bytes. Stores the directory
/// holding the hit in `*dir` (when `dir` is not null); at the end, the path's
/// null directory.
///
/// Returns the 1-based index of the extension the hit matched, -1 for a hit
/// of a search without an extension list, 0 at the end. Later calls at the
/// end report the end again. A null search returns 0 and writes nothing.
BXKPATH_API int kpFindNextFile(kpSearch* search, kpDir* dir, char* name);
/// As kpFindNextFile(), with plain subdirectories among the hits. For a name,
/// files inside class, package and `private` directories are not hits here.
BXKPATH_API int kpFindNextUnspecified(kpSearch* search, kpDir* dir, char* name);
/// As kpFindNextFile(), but only from the directory of the previous hit: at
/// the first file of another directory, returns 0 and keeps that file for
/// the next kpFindNextFile(); until then every bounded call returns 0. Right
/// after creation returns 0 and writes nothing but `*dir`. `name` is not
/// emptied before a hit is written; `*dir` (when `dir` is not null) is the
/// null directory whenever the call returns 0.
BXKPATH_API int kpFindNextFileBounded(kpSearch* search, kpDir* dir, char* name);
/// The next directory the search accepts (path, class, package or `private`
/// directories; categories already passed by other find calls are not
/// revisited). A dotted name is taken whole here: a search for `a.b` finds
/// the directory `a.b`. Stores it in `*dir` (when not null).
///
/// Returns 1 for a directory; 0 at the end (`*dir` empty) and also for a plain
/// subdirectory, which has no handle (`*dir` empty): call again to go on.
BXKPATH_API int kpFindNextDir(kpSearch* search, kpDir* dir);
/// The next plain subdirectory the search accepts: writes its full name into
/// `name` (KP_FULL_NAME_BUFFER_SIZE bytes; emptied first) and the directory
/// holding it into `*dir` (when not null).
///
/// Returns -1 for a subdirectory, 0 at the end (`*dir` the null directory).
BXKPATH_API int kpFindNextSubdirectory(kpSearch* search, kpDir* dir, char* name);
/// Destroys `*search` and sets it to null, releasing what it held. Null, or a
/// pointer to null, does nothing.
BXKPATH_API void kpDestroySearch(kpSearch** search);

/// The first hit of kpCreateFilenameVisibleSearch() with kpFindNextFile(),
/// without keeping a search. Returns and writes what kpFindNextFile() does;
/// 0 without writing when no search could be made.
BXKPATH_API int kpFindFirstFileVisibleToFile(kpPath path, const char* fileName, const char* name,
                                             const char** extensions, kpReadCheck readCheck,
                                             kpDir* dir, char* fullName);
/// The first hit of kpCreateVisibleSearch() from `dir` with kpFindNextFile(),
/// without keeping a search: what code in `dir` resolves `name` to. Returns
/// and writes (`*outDir`, `fullName`) what kpFindNextFile() does; 0 without
/// writing when no search could be made.
BXKPATH_API int kpFindFirstFileVisibleToDir(kpDir dir, const char* name, const char** extensions,
                                            kpReadCheck readCheck, kpDir* outDir, char* fullName);
/// The first hit of kpCreateAllSearch() with kpFindNextFile(), without keeping
/// a search. Returns and writes what kpFindNextFile() does; 0 without writing
/// when no search could be made.
BXKPATH_API int kpFindFirstFileInAll(kpPath path, const char* name, const char** extensions,
                                     kpReadCheck readCheck, kpDir* dir, char* fullName);

/// Steps through the class directories of `dir`: the one after `prev`, the
/// first when `prev` is `dir` itself or empty. Returns the path's null
/// directory after the last one and when `prev` is not among them; an empty
/// handle for an empty `dir` or a removed path.
BXKPATH_API kpDir kpGetMethodDirs(kpDir dir, kpDir prev);
/// As kpGetMethodDirs(), over the package directories of `dir`.
BXKPATH_API kpDir kpGetPackageDirs(kpDir dir, kpDir prev);
/// The next class directory directly in a path directory, over the whole
/// path: from a class directory the one after it, from the null directory the
/// first at position 0, from any other directory the first at position 1.
/// Applied to its own results from the null directory, it visits each such
/// class directory once, in path order, and ends on the null directory. An
/// empty handle or a removed path gives an empty handle.
BXKPATH_API kpDir kpGetNextMethodDir(kpDir dir);
/// The next class directory `@className` directly in a path directory that
/// code in `dir` should consult, in path order. From a class directory: the
/// next one of the same name (`className` is not consulted). From the current
/// directory its own `@className` is passed over (it has been seen already);
/// from elsewhere the current directory's counts unless it is hidden
/// (kpHideCWD()). `className` compares under `caseSensitivity`.
///
/// Returns the path's null directory when there is none (also for a null
/// `className`); an empty handle for an empty `dir` or a removed path.
BXKPATH_API kpDir kpGetNextMethodClassDir(kpDir dir, const char* className,
                                          kpCaseSensitivity caseSensitivity);

// Class-definition files.
/// Installs the host's class-definition test, process-wide; null removes it.
/// The library asks it at most once per file entry and remembers the answer
/// until the directory is read again; a listing attribute (0x0001 or 0x0002,
/// kpReadDirectoryFcn) answers without a call. Without a test, files not
/// marked by their listing are no class definitions.
BXKPATH_API void kpSetIsClassFcn(kpIsClassFcn isClass);
/// Whether the file of full name `fileName`, as the path has it listed (in a
/// path, class, package or `private` directory), is a class definition. The
/// listing attribute or an earlier answer decides; otherwise the
/// class-definition test is asked once, whatever the extension. A name
/// without an extension stands for a file without one.
///
/// False, without asking the host, for a file the path has not listed, a
/// name without a directory part or with one of KP_FULL_NAME_BUFFER_SIZE
/// bytes or more, a null name and a null or removed path.
BXKPATH_API bool kpIsFileClassdef(kpPath path, const char* fileName);
/// Whether the class `className` resolves to a class-definition file on the
/// path. A plain name N is found as `@N/N.ext` (first class directory in path
/// order holding one that is a class definition: `@N/N.ext` alone, holding a
/// plain function, is not enough) or as a class-definition file `N.ext`
/// directly in a path directory, the earlier on the path winning (the class directory when
/// level); a dotted name `pkg.sub.N` inside `+pkg/+sub`. `extensions` (null-
/// terminated, without dots, such as {"k", "p", null}) is the preference
/// order within one directory, later entries winning; a file whose extension
/// is not in the list never counts, so a null list finds nothing. A file its
/// listing did not mark is tested only when it ends in `.k` or `.p`. While
/// the current directory is itself a class or package directory, its
/// entries are passed over. Nothing outside the path's memory is asked
/// except the class-definition test. False for a null or removed path and a
/// null name.
BXKPATH_API bool kpDoesClassFileExist(kpPath path, const char* className, const char** extensions);
/// As kpDoesClassFileExist(), and writes the file's full name into `out` of
/// `outSize` bytes, cut to `outSize` - 1 bytes; a relative name is completed
/// as kpFullPath() does, leaving `out` empty when that fails. `out` is emptied
/// first; null or `outSize` 0 or less writes nothing. Returns the answer of
/// kpDoesClassFileExist().
BXKPATH_API bool kpGetClassFile(kpPath path, const char* className, char* out, int outSize,
                                const char** extensions);

#endif

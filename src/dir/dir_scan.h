// Filing a listing's entries into directory items: creating entries, the
// first read of a new directory, the mark and sweep of a re-read, and the
// conversion of a file entry that turned out to be a directory.
#ifndef BXKPATH_DIR_DIR_SCAN_H
#define BXKPATH_DIR_DIR_SCAN_H

#include <stdint.h>

#include "dir/listing_order.h"

class ChildIndex;
class PathAllDirItemInfo;
class PathFileItemInfo;
class PathItemInfo;

// Files an entry named entryName (base name and extension) in dir; null
// when its name is too long or memory runs out. attribute is the listing's
// class-definition word (0 unknown, 1 class definition, 2 not).
PathFileItemInfo* addFile(PathAllDirItemInfo* dir, const char* entryName, bool confirmed,
                          uint32_t attribute);
// Files a plain subdirectory entry (its contents are not read).
void addSubDir(PathAllDirItemInfo* dir, const char* name, bool confirmed);
// Create, read and attach a package (+name), class (@name) or private
// directory, and announce it to the listeners; a directory that leaves the
// tree while it is read is disposed instead. freeze: the new directory
// ends frozen.
// rank: where the listing puts the directory among dir's entries.
void addPackageDir(PathAllDirItemInfo* dir, const char* name, bool freeze, bool confirmed,
                   EntryRank rank = EntryRank());
void addClassDir(PathAllDirItemInfo* dir, const char* name, bool freeze, bool confirmed,
                 EntryRank rank = EntryRank());
void addPrivateDir(PathAllDirItemInfo* dir, const char* name, bool freeze, bool confirmed,
                   EntryRank rank = EntryRank());

// First read of a newly created directory: its baseline time stamp, its
// listing filed, and its state after the read.
void initialRead(PathAllDirItemInfo* dir, bool freeze);
// Marks every child unseen before a re-read files the new listing.
void markChildren(PathAllDirItemInfo* dir);
// A child (or the directory itself, for its parent's re-read) was listed
// again.
void noteSeen(PathItemInfo* item);
// Takes out every child the re-read left unseen, entries in one pass, then
// directories one by one (each is disposed, which calls listeners). known,
// the re-read's index, spares visits to the files it saw while its marks
// hold.
void sweepChildren(PathAllDirItemInfo* dir, const ChildIndex* known = nullptr);
// A listed "file" turned out to be a directory: replace it by a
// subdirectory entry of the same name.
void convertFileToSubDir(PathFileItemInfo* file);

#endif

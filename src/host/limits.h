// Every fixed bound of the library, named once.
#ifndef BXKPATH_HOST_LIMITS_H
#define BXKPATH_HOST_LIMITS_H

#include <stddef.h>
#include <stdint.h>

// Directory names (after tilde expansion) and directory-list elements.
constexpr size_t kMaxDirNameLength = 1024;
constexpr size_t kDirNameBufferSize = kMaxDirNameLength + 1;
// Full file names built by the library and names read from a cache file.
constexpr size_t kMaxFullNameLength = 1280;
constexpr size_t kFullNameBufferSize = kMaxFullNameLength + 1;
// A file's base name (without extension).
constexpr size_t kMaxBaseNameLength = 256;
constexpr size_t kBaseNameBufferSize = kMaxBaseNameLength + 1;
// Messages quote at most this much of an offending name.
constexpr size_t kMaxQuotedNameLength = 1281;
// Warnings shorten longer arguments to kWarningCutLength bytes and "...".
constexpr size_t kMaxWarningArgLength = 1280;
constexpr size_t kWarningCutLength = 1276;
// Formatted error, warning and information texts.
constexpr size_t kMessageBufferSize = 4096;
// Tilde expansion: user names after '~' and the user-database scratch.
constexpr size_t kMaxTildeUserName = 8;
constexpr size_t kUserDbScratchSize = 1024;
// Lower-cased lookup keys up to this size (NUL included) stay on the stack.
constexpr size_t kStackKeyBufferSize = 128;
// A path's name table: slots in groups of one cache line (five hashes and
// five records), a power of two of groups holding at least the minimum,
// filled to at most numerator/denominator before it doubles.
constexpr uint32_t kNameTableGroupSlots = 5;
constexpr size_t kNameTableGroupBytes = 64;
constexpr uint32_t kNameTableMinCapacity = 16;
constexpr uint32_t kNameTableMaxCapacity = 1u << 31;
constexpr uint64_t kNameTableLoadNumerator = 3;
constexpr uint64_t kNameTableLoadDenominator = 4;
// From this many slots on (about 13 bytes each) the table is taken to
// outgrow the cache: filing then warms slots ahead of their probes.
constexpr uint32_t kNameTableWarmMinCapacity = 1u << 19;
// The size of the large pages a name table asks for, for those of them
// that lie wholly inside its block.
constexpr size_t kNameTableLargePageBytes = size_t{2} << 20;
// Filing a listing warms the name-table slots of the entries this many
// places ahead of the one being filed.
constexpr size_t kListingWarmDistance = 4;
// A file entry keeps extensions of up to kMaxShortExtensionLength
// characters in the bytes its fields leave free; a longer one follows the
// entry in a block of its own.
constexpr size_t kMaxShortExtensionLength = 3;
constexpr size_t kShortExtensionBufferSize = kMaxShortExtensionLength + 1;
// File and plain subdirectory entries live in slots of this size, carved
// out of blocks of kSlabBlockBytes (one allocator chunk of 16 KiB).
constexpr uint32_t kEntrySlotSize = 48;
constexpr uint32_t kSlabBlockBytes = 16 * 1024 - 8;
// Name records up to this size (with their text) live in slots too, one
// pool per multiple of 8 bytes, in smaller blocks (one allocator chunk of
// 4 KiB): most of the sixteen pools see few records.
constexpr uint32_t kNameSlotMaxSize = 128;
constexpr uint32_t kNameSlabBlockBytes = 4 * 1024 - 8;
// The map from name records to their overflow blocks: slots a power of
// two from the minimum up, filled to at most numerator/denominator.
constexpr size_t kNameOverflowMinCapacity = 16;
constexpr size_t kNameOverflowLoadNumerator = 3;
constexpr size_t kNameOverflowLoadDenominator = 4;
// A search keeps names up to this size (with two NULs) and up to this many
// extensions of this much text (NULs included) inside itself.
constexpr size_t kSearchInlineNameSize = 128;
constexpr size_t kSearchInlineExtensionCount = 4;
constexpr size_t kSearchInlineExtensionText = 32;
// The stack room a one-shot lookup builds its search in.
constexpr size_t kSearchRoomSize = 1024;
// Room for the longest failure text of directory-name normalisation.
constexpr size_t kNormalizeFailureTextRoom = 64;
// A re-read's index of a directory's children: vectors shorter than this
// are scanned (an index would not pay for itself); tables start with this
// many slots and stay at most half full.
constexpr size_t kChildIndexMinSize = 8;
constexpr size_t kChildTableMinSlots = 16;
// A file a re-read's cursor does not find in place is first looked for
// among the path's items of its name, up to this many of them, then at
// most this many vector slots after the cursor and at the vector's end.
constexpr size_t kNamesakeWalkLimit = 16;
constexpr size_t kCursorScanLimit = 64;
// A re-read of at least this many files keeps which of them it saw in a
// bit array beside the vector, so that its sweep visits only the others.
constexpr size_t kSeenMarksMinFiles = 64;
// How far ahead of the cursor a re-read fetches the file items it will
// compare next, and their name records.
constexpr size_t kPrefetchItemsAhead = 8;
constexpr size_t kPrefetchNamesAhead = 4;
// The unit the memory system fetches in.
constexpr size_t kCacheLineSize = 64;
// A refresh of a list's path directories asks for the item of the
// directory this many places after the next one, and for the name of the
// one before that.
constexpr size_t kPrefetchDirsAhead = 2;

// Toolbox cache files: the longest file name a cache is written to (the
// system's path limit), temporary names tried before a write gives up, and
// how much of the target's name a temporary name keeps.
constexpr size_t kCacheFileNameBufferSize = 4096;
constexpr unsigned kMaxCacheTempAttempts = 100;
constexpr size_t kMaxCacheTempBaseLength = 200;
// A line of a cache file, its newline included; a longer line is an error.
constexpr size_t kMaxCacheLineLength = 4095;
constexpr size_t kCacheLineBufferSize = kMaxCacheLineLength + 1;
// The toolbox prefix (ROOT/toolbox) of a loaded cache, NUL included.
constexpr size_t kToolboxPrefixBufferSize = 1024;

// The working directory as the host layer reads it, NUL included.
constexpr size_t kHostCwdBufferSize = 1025;

// Timing marks kept at once by the diagnostics timer; later ones are dropped.
constexpr int kMaxTimingMarks = 16;

#endif

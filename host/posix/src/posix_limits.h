// Every fixed bound of the POSIX host adapter, named once.
#ifndef BXKPATH_POSIX_LIMITS_H
#define BXKPATH_POSIX_LIMITS_H

#include <stddef.h>
#include <stdint.h>

namespace bxposix {

// The class-definition test reads at most this much of a file: the first
// code line of a class file stands well within it.
constexpr size_t kClassTestReadLimit = 64 * 1024;
// A call interrupted by a signal (EINTR) is tried again this many times
// before the interruption counts as a failure.
constexpr int kMaxInterruptedRetries = 100;
// A listing's names, NULs included, may take at most this many bytes
// (offsets into the name buffer are 32-bit).
constexpr size_t kMaxListingBytes = size_t{1} << 31;
// First capacities of a listing's name buffer and index; both double.
constexpr size_t kInitialNameBytes = 4096;
constexpr size_t kInitialIndexEntries = 64;
// Directories above a listed one that are compared with its links: a
// directory name of 1024 characters has at most 512 components.
constexpr size_t kMaxAncestorDepth = 512;
// Directory names longer than this are not split into ancestors.
constexpr size_t kMaxAncestorNameLength = 4096;
// Warnings quote at most kMaxQuotedNameLength bytes of a name; a longer one
// is cut to kQuotedNameCutLength bytes followed by "...".
constexpr size_t kMaxQuotedNameLength = 1280;
constexpr size_t kQuotedNameCutLength = 1276;
// Formatted warning texts.
constexpr size_t kWarningBufferSize = 4096;

// The live mode reads change events in blocks of this size; it holds at
// least one event with the longest name.
constexpr size_t kLiveEventBufferBytes = 64 * 1024;
// At most this many live paths at once (one listener registration each).
constexpr size_t kMaxLivePaths = 64;

}  // namespace bxposix

#endif

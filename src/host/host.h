// Host utility services: allocation, hashing, diagnostics, text helpers,
// the working directory and timing. Every other module calls these and
// nothing else of the process's utility layer.
#ifndef BXKPATH_HOST_HOST_H
#define BXKPATH_HOST_HOST_H

#include <stddef.h>
#include <stdint.h>

#include "host/limits.h"

// ---- Allocation (malloc-compatible: a buffer from malloc may be freed with
// hostFree and the other way round).
void* hostMalloc(size_t size);
void* hostCalloc(size_t count, size_t size);
// Like hostCalloc, but refuses (null) when count * size overflows.
void* hostCallocChecked(size_t count, size_t size);
void* hostRealloc(void* block, size_t size);
void hostFree(void* block);
char* hostStrdup(const char* text);

// Counters kept by the allocator, readable by tests and benchmarks.
struct HostAllocStats {
  uint64_t calls;     // successful and failed allocation requests
  uint64_t failures;  // requests that returned null
  int64_t bytesInUse;
  int64_t blocksInUse;
};
HostAllocStats hostAllocStats();
void hostResetAllocStats();
// Makes the nth allocation request from now fail (1 = the next one);
// 0 switches the failure off.
void hostFailAllocationAt(uint64_t nth);

// ---- Diagnostics.
void diagPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Redirects diagnostic output; null restores stderr.
typedef void (*DiagSink)(const char* text);
void setDiagSink(DiagSink sink);

// ---- Hashing and table sizes.
uint32_t hashString(uint32_t seed, const char* text);
// hashString(0, text) taken a byte at a time, for a caller that walks the
// text anyway: start with kHashStart, hashStep every byte, hashFinish.
// FNV-1a over the bytes, then a murmur-style finaliser so that the low
// bits a table takes its slot from are well mixed.
constexpr uint32_t kHashStart = 2166136261u;
inline uint32_t hashStep(uint32_t hash, unsigned char c) { return (hash ^ c) * 16777619u; }
inline uint32_t hashFinish(uint32_t hash) {
  hash ^= hash >> 16;
  hash *= 0x85ebca6bu;
  hash ^= hash >> 13;
  hash *= 0xc2b2ae35u;
  hash ^= hash >> 16;
  return hash;
}
// Copies text lower-cased (ASCII letters) into out and hashes the copy in
// the same pass, as StringHashTable::hashKey would: returns the length,
// or room when text with its NUL does not fit in room bytes (out then
// holds no string and *hash is not set).
size_t lowerCopyHashed(const char* text, char* out, size_t room, uint32_t* hash);
// The hash lowerCopyHashed gives the part of text before its last '.'
// (all of text when it has none, or only a leading one), reading at most
// room bytes; *length is set to text's length, or room when no NUL lies
// within them.
uint32_t hashLowerBaseName(const char* text, size_t room, size_t* length);
// The least prime >= n (direction +1) or <= n (direction -1); at least 1.
uint32_t nextQuasiPrime(uint32_t n, int direction);

// ---- Text.
// An ASCII capital as its small letter; every other byte as it is.
inline char foldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
inline unsigned char foldAscii(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}
void lowerCaseInPlace(char* text);
bool isSevenBitString(const char* text, size_t length);
// Byte index of the last '/' that is a whole character, or SIZE_MAX.
size_t pathnameIndex(const char* text, size_t length);
// First byte of the character before position, never before start.
const char* prevMultiByteChar(const char* start, const char* position);

// ---- Working directory.
// Writes the working directory into buffer (size bytes); empty on failure.
char* hostGetCwd(char* buffer, size_t size);
// Drops a leading automounter prefix when the name without it exists.
char* fixAutoMountPrefix(char* name);

// ---- Timing.
uint64_t perfTic(int which);
void markTime(const char* label, uint64_t startTick, uint64_t endTick);
// The last recorded mark of that label; false when none.
bool lastMarkedTime(const char* label, uint64_t* startTick, uint64_t* endTick);
void raiseTicDepth();
void lowerTicDepth();
int ticDepth();
struct WallClock {
  double hours;
  double minutes;
  double seconds;
};
void wallClock(WallClock* clock);
double wallClockElapsed(const WallClock& from, const WallClock& to);

#endif

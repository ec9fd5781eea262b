// Allocation through malloc with counters and a failure switch for tests.
#include <malloc.h>
#include <stdlib.h>
#include <string.h>

#include "host/host.h"

namespace {

// Passes allocation through to the C library while counting requests, failures and memory in use.
// Each allocating call asks shouldFail first, so a test can make a chosen request return null
// without reaching malloc.
HostAllocStats stats;
uint64_t failCountdown = 0;  // 0: no failure armed

// True when this request is the one armed to fail.
bool shouldFail() {
  ++stats.calls;
  if (failCountdown == 0) return false;
  // Armed with 3, two requests pass and the third fails; the countdown is then 0, so the switch
  // disarms itself.
  if (--failCountdown != 0) return false;
  ++stats.failures;
  return true;
}

void noteAllocated(void* block) {
  if (block == nullptr) {
    ++stats.failures;
    return;
  }
  // Counts the usable size, not the requested one, because noteFreed can learn it again from the
  // block alone.
  stats.bytesInUse += static_cast<int64_t>(malloc_usable_size(block));
  ++stats.blocksInUse;
}

void noteFreed(void* block) {
  if (block == nullptr) return;
  stats.bytesInUse -= static_cast<int64_t>(malloc_usable_size(block));
  --stats.blocksInUse;
}

}  // namespace

void* hostMalloc(size_t size) {
  if (shouldFail()) return nullptr;
  // A request for 0 bytes asks for 1, so null means failure.
  void* block = malloc(size == 0 ? 1 : size);
  noteAllocated(block);
  return block;
}

void* hostCalloc(size_t count, size_t size) {
  if (shouldFail()) return nullptr;
  if (count == 0 || size == 0) count = size = 1;
  void* block = calloc(count, size);
  noteAllocated(block);
  return block;
}

void* hostCallocChecked(size_t count, size_t size) {
  // Dividing avoids the product, which could wrap to a small size.
  if (size != 0 && count > SIZE_MAX / size) {
    ++stats.calls;
    ++stats.failures;
    return nullptr;
  }
  return hostCalloc(count, size);
}

void* hostRealloc(void* block, size_t size) {
  if (shouldFail()) return nullptr;
  // Must be measured before realloc, which may free the old block.
  int64_t before = block ? static_cast<int64_t>(malloc_usable_size(block)) : 0;
  void* grown = realloc(block, size == 0 ? 1 : size);
  if (grown == nullptr) {
    // The old block stays valid and counted.
    ++stats.failures;
    return nullptr;
  }
  stats.bytesInUse += static_cast<int64_t>(malloc_usable_size(grown)) - before;
  if (block == nullptr) ++stats.blocksInUse;
  return grown;
}

void hostFree(void* block) {
  // Must come before free, as it reads the block's size.
  noteFreed(block);
  free(block);
}

char* hostStrdup(const char* text) {
  if (text == nullptr) return nullptr;
  size_t length = strlen(text);
  char* copy = static_cast<char*>(hostMalloc(length + 1));
  if (copy != nullptr) memcpy(copy, text, length + 1);
  return copy;
}

HostAllocStats hostAllocStats() { return stats; }

void hostResetAllocStats() {
  // The in-use figures stay, since they describe blocks still held.
  stats.calls = 0;
  stats.failures = 0;
}

void hostFailAllocationAt(uint64_t nth) { failCountdown = nth; }

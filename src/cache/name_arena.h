// NUL-terminated names stored back to back in large blocks and named by
// 32-bit handles. A name never spans two blocks, so a handle plus an offset
// inside its name is again a handle (the last component of a directory
// name is stored only once).
#ifndef BXKPATH_CACHE_NAME_ARENA_H
#define BXKPATH_CACHE_NAME_ARENA_H

#include <stdint.h>
#include <string.h>

#include "cache/chunked_array.h"
#include "host/host.h"
#include "host/limits.h"

class NameArena {
 public:
  static constexpr size_t kBlockSize = size_t(1) << 16;
  static_assert(kBlockSize > kFullNameBufferSize, "a name fits in one block");

  NameArena() = default;
  NameArena(const NameArena&) = delete;
  NameArena& operator=(const NameArena&) = delete;
  ~NameArena() { release(); }

  // Copies name (at most kMaxFullNameLength bytes) and gives its handle;
  // false when out of memory or out of handles.
  bool add(const char* name, uint32_t* handle) {
    size_t length = strlen(name) + 1;
    if (blocks_.size() == 0 || used_ + length > kBlockSize) {
      if (blocks_.size() >= (size_t(UINT32_MAX) + 1) / kBlockSize) return false;
      char* block = static_cast<char*>(hostMalloc(kBlockSize));
      if (block == nullptr) return false;
      if (!blocks_.push(block)) {
        hostFree(block);
        return false;
      }
      used_ = 0;
    }
    memcpy(blocks_[blocks_.size() - 1] + used_, name, length);
    *handle = static_cast<uint32_t>((blocks_.size() - 1) * kBlockSize + used_);
    used_ += length;
    return true;
  }
  const char* get(uint32_t handle) const {
    return blocks_[handle / kBlockSize] + handle % kBlockSize;
  }
  void release() {
    for (size_t i = 0; i < blocks_.size(); ++i) hostFree(blocks_[i]);
    blocks_.release();
    used_ = 0;
  }

 private:
  ChunkedArray<char*, 256> blocks_;
  size_t used_ = 0;
};

#endif

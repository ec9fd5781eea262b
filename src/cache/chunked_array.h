// A growable array of plain records kept in fixed-size chunks: growing
// never copies and never reserves more than one chunk beyond what is in
// use, so memory stays proportional to the records held.
#ifndef BXKPATH_CACHE_CHUNKED_ARRAY_H
#define BXKPATH_CACHE_CHUNKED_ARRAY_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "host/host.h"

template <typename T, size_t kChunkLength = 1024>
class ChunkedArray {
 public:
  ChunkedArray() = default;
  ChunkedArray(const ChunkedArray&) = delete;
  ChunkedArray& operator=(const ChunkedArray&) = delete;
  ~ChunkedArray() { release(); }

  size_t size() const { return size_; }
  T& operator[](size_t i) { return chunks_[i / kChunkLength][i % kChunkLength]; }
  const T& operator[](size_t i) const { return chunks_[i / kChunkLength][i % kChunkLength]; }

  // False when out of memory; the array is then unchanged.
  bool push(const T& value) {
    size_t chunk = size_ / kChunkLength;
    if (chunk == chunkCount_ && !addChunk()) return false;
    chunks_[chunk][size_ % kChunkLength] = value;
    ++size_;
    return true;
  }
  // Drops the records from index size on; their chunks stay for reuse.
  void truncate(size_t size) {
    if (size < size_) size_ = size;
  }
  // Frees every chunk whole chunks past the records in use.
  void trim() {
    size_t needed = (size_ + kChunkLength - 1) / kChunkLength;
    while (chunkCount_ > needed) hostFree(chunks_[--chunkCount_]);
  }
  void release() {
    size_ = 0;
    trim();
    hostFree(chunks_);
    chunks_ = nullptr;
    tableLength_ = 0;
  }

 private:
  bool addChunk() {
    if (chunkCount_ == tableLength_) {
      size_t length = tableLength_ == 0 ? 4 : tableLength_ * 2;
      void* table = hostRealloc(chunks_, length * sizeof(T*));
      if (table == nullptr) return false;
      chunks_ = static_cast<T**>(table);
      tableLength_ = length;
    }
    T* chunk = static_cast<T*>(hostMalloc(kChunkLength * sizeof(T)));
    if (chunk == nullptr) return false;
    chunks_[chunkCount_++] = chunk;
    return true;
  }

  T** chunks_ = nullptr;
  size_t chunkCount_ = 0;
  size_t tableLength_ = 0;
  size_t size_ = 0;
};

#endif

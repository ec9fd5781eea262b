// A small growable array on the host allocator. Growth failures are
// reported by results (false), never by exceptions; elements are plain
// values (pointers, small structs) that need no destructor.
#ifndef BXKPATH_HOST_HOST_VEC_H
#define BXKPATH_HOST_HOST_VEC_H

#include <stddef.h>
#include <string.h>

#include "host/host.h"

template <typename T>
class HostVec {
 public:
  HostVec() = default;
  HostVec(const HostVec&) = delete;
  HostVec& operator=(const HostVec&) = delete;
  ~HostVec() { reset(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  T& back() { return data_[size_ - 1]; }

  bool reserve(size_t capacity) {
    if (capacity <= capacity_) return true;
    void* grown = hostRealloc(data_, capacity * sizeof(T));
    if (grown == nullptr) return false;
    data_ = static_cast<T*>(grown);
    capacity_ = capacity;
    return true;
  }

  bool push_back(const T& value) {
    if (size_ == capacity_ && !reserve(capacity_ < 4 ? 4 : capacity_ * 2)) return false;
    data_[size_++] = value;
    return true;
  }

  bool insert(size_t index, const T& value) {
    if (index > size_) index = size_;
    if (size_ == capacity_ && !reserve(capacity_ < 4 ? 4 : capacity_ * 2)) return false;
    memmove(static_cast<void*>(data_ + index + 1), static_cast<void*>(data_ + index),
            (size_ - index) * sizeof(T));
    data_[index] = value;
    ++size_;
    return true;
  }

  void erase(size_t index) {
    if (index >= size_) return;
    memmove(static_cast<void*>(data_ + index), static_cast<void*>(data_ + index + 1),
            (size_ - index - 1) * sizeof(T));
    --size_;
  }

  // Index of the first element equal to value, or -1.
  long indexOf(const T& value) const {
    for (size_t i = 0; i < size_; ++i) {
      if (data_[i] == value) return static_cast<long>(i);
    }
    return -1;
  }

  bool eraseValue(const T& value) {
    long i = indexOf(value);
    if (i < 0) return false;
    erase(static_cast<size_t>(i));
    return true;
  }

  // Removes the elements equal to value (null slots), keeping the order.
  void squeeze(const T& value) {
    size_t kept = 0;
    for (size_t i = 0; i < size_; ++i) {
      if (!(data_[i] == value)) data_[kept++] = data_[i];
    }
    size_ = kept;
  }

  void swap(HostVec& other) {
    T* data = data_;
    size_t size = size_, capacity = capacity_;
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = data;
    other.size_ = size;
    other.capacity_ = capacity;
  }

  // Gives back the room beyond size; the block stays as it is when the
  // smaller one cannot be had.
  void shrinkToFit() {
    if (size_ == capacity_) return;
    if (size_ == 0) {
      reset();
      return;
    }
    void* smaller = hostRealloc(data_, size_ * sizeof(T));
    if (smaller == nullptr) return;
    data_ = static_cast<T*>(smaller);
    capacity_ = size_;
  }

  void pop_back() {
    if (size_ > 0) --size_;
  }
  void clear() { size_ = 0; }
  void reset() {
    hostFree(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

#endif

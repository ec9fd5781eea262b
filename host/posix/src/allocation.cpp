// The adapter's allocation seam: plain malloc and realloc, with a
// countdown that refuses one request on demand.
#include "allocation.h"

#include <stdlib.h>

namespace bxposix {

namespace {
uint64_t requestCount = 0;
uint64_t failingRequest = 0;  // 0: none

bool refuseThisRequest() {
  ++requestCount;
  return failingRequest != 0 && requestCount == failingRequest;
}
}  // namespace

void* allocate(size_t size) { return refuseThisRequest() ? nullptr : malloc(size); }

void* reallocate(void* block, size_t size) {
  return refuseThisRequest() ? nullptr : realloc(block, size);
}

void failAllocationAt(uint64_t nth) {
  requestCount = 0;
  failingRequest = nth;
}

uint64_t allocationRequests() { return requestCount; }

}  // namespace bxposix

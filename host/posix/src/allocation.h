// Allocation of the buffers the adapter hands to the library and of its
// own scratch: malloc and realloc behind one seam, so that tests can make a
// chosen request fail.
#ifndef BXKPATH_POSIX_ALLOCATION_H
#define BXKPATH_POSIX_ALLOCATION_H

#include <stddef.h>
#include <stdint.h>

namespace bxposix {

void* allocate(size_t size);
void* reallocate(void* block, size_t size);

// Makes the nth allocation request from now fail (1 = the next one); 0
// switches the failure off. Requests counts every request since the last
// call.
void failAllocationAt(uint64_t nth);
uint64_t allocationRequests();

}  // namespace bxposix

#endif

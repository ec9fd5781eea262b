// String hashing and prime table sizes.
#include "host/host.h"

uint32_t hashString(uint32_t seed, const char* text) {
  // FNV-1a over the bytes, then a murmur-style finaliser so that the low bits
  // used by "hash modulo bucket count" are well mixed.
  uint32_t hash = 2166136261u ^ seed;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    hash ^= *p;
    hash *= 16777619u;
  }
  hash ^= hash >> 16;
  hash *= 0x85ebca6bu;
  hash ^= hash >> 13;
  hash *= 0xc2b2ae35u;
  hash ^= hash >> 16;
  return hash;
}

static bool isPrime(uint32_t n) {
  if (n < 2) return false;
  if (n % 2 == 0) return n == 2;
  for (uint32_t d = 3; d <= n / d; d += 2) {
    if (n % d == 0) return false;
  }
  return true;
}

uint32_t nextQuasiPrime(uint32_t n, int direction) {
  if (direction < 0) {
    for (uint32_t m = n; m >= 2; --m) {
      if (isPrime(m)) return m;
    }
    return 1;
  }
  if (n <= 2) return n < 1 ? 1 : n;  // 1 and 2 are usable table sizes
  for (uint32_t m = n; m != 0; ++m) {
    if (isPrime(m)) return m;
  }
  return 4294967291u;  // the largest 32-bit prime
}

// String hashing and prime table sizes.
#include "host/host.h"

size_t lowerCopyHashed(const char* text, char* out, size_t room, uint32_t* hash) {
  uint32_t h = kHashStart;
  for (size_t i = 0; i < room; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    out[i] = c;
    if (c == '\0') {
      *hash = i == 0 ? 0 : hashFinish(h);
      return i;
    }
    h = hashStep(h, static_cast<unsigned char>(c));
  }
  return room;
}

uint32_t hashString(uint32_t seed, const char* text) {
  uint32_t hash = kHashStart ^ seed;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    hash = hashStep(hash, *p);
  }
  return hashFinish(hash);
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

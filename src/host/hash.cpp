// String hashing and prime table sizes.
#include "host/host.h"

// Hashes strings byte by byte and picks prime table sizes. The two lower-casing functions fold
// each byte before hashing it, so a base name hashed in place matches the hash of its lower-cased
// copy.
size_t lowerCopyHashed(const char* text, char* out, size_t room, uint32_t* hash) {
  uint32_t h = kHashStart;
  for (size_t i = 0; i < room; ++i) {
    char c = foldAscii(text[i]);
    out[i] = c;
    if (c == '\0') {
      *hash = i == 0 ? 0 : hashFinish(h);
      return i;
    }
    h = hashStep(h, static_cast<unsigned char>(c));
  }
  return room;
}

uint32_t hashLowerBaseName(const char* text, size_t room, size_t* length) {
  uint32_t h = kHashStart;
  uint32_t atDot = h;
  size_t dot = 0;  // of the last '.' after the first byte; 0: none
  size_t i = 0;
  for (; i < room && text[i] != '\0'; ++i) {
    char c = text[i];
    if (c == '.' && i > 0) {
      dot = i;
      // Saved before the dot is hashed, so "a.b.c" ends with the hash of "a.b".
      atDot = h;
    }
    h = hashStep(h, static_cast<unsigned char>(foldAscii(c)));
  }
  *length = i;
  if (dot != 0) return hashFinish(atDot);
  return i == 0 ? 0 : hashFinish(h);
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
  // Comparing with n / d avoids d * d, which could overflow 32 bits.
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
  // From 3 up it searches: 8 gives 11 upwards and 7 downwards.
  if (n <= 2) return n < 1 ? 1 : n;  // 1 and 2 are usable table sizes
  // m wraps to 0 when no prime is left below the 32-bit limit, which ends the loop.
  for (uint32_t m = n; m != 0; ++m) {
    if (isPrime(m)) return m;
  }
  return 4294967291u;  // the largest 32-bit prime
}

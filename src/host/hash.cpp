// String hashing and prime table sizes.
#include "host/host.h"

namespace {

// FNV-1a over the bytes, then a murmur-style finaliser so that the low bits
// used by "hash modulo bucket count" are well mixed.
constexpr uint32_t kFnvBasis = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;

uint32_t finish(uint32_t hash) {
  hash ^= hash >> 16;
  hash *= 0x85ebca6bu;
  hash ^= hash >> 13;
  hash *= 0xc2b2ae35u;
  hash ^= hash >> 16;
  return hash;
}

}  // namespace

size_t lowerCopyHashed(const char* text, char* out, size_t room, uint32_t* hash) {
  uint32_t h = kFnvBasis;
  for (size_t i = 0; i < room; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    out[i] = c;
    if (c == '\0') {
      *hash = i == 0 ? 0 : finish(h);
      return i;
    }
    h ^= static_cast<unsigned char>(c);
    h *= kFnvPrime;
  }
  return room;
}

uint32_t hashLowerBaseName(const char* text, size_t room, size_t* length) {
  uint32_t h = kFnvBasis;
  uint32_t atDot = h;
  size_t dot = 0;  // of the last '.' after the first byte; 0: none
  size_t i = 0;
  for (; i < room && text[i] != '\0'; ++i) {
    char c = text[i];
    if (c == '.' && i > 0) {
      dot = i;
      atDot = h;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    h ^= static_cast<unsigned char>(c);
    h *= kFnvPrime;
  }
  *length = i;
  if (dot != 0) return finish(atDot);
  return i == 0 ? 0 : finish(h);
}

uint32_t hashString(uint32_t seed, const char* text) {
  uint32_t hash = kFnvBasis ^ seed;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    hash ^= *p;
    hash *= kFnvPrime;
  }
  return finish(hash);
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

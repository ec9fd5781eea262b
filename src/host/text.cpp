// Byte-string helpers that respect UTF-8 character boundaries.
#include <stdint.h>
#include <string.h>

#include "host/host.h"

void lowerCaseInPlace(char* text) {
  if (text == nullptr) return;
  for (char* p = text; *p; ++p) *p = foldAscii(*p);
}

bool isSevenBitString(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  return true;
}

// In UTF-8 every byte of a multibyte character is >= 0x80, so a '/' byte is
// always a whole character; walking forward keeps us honest for other input.
size_t pathnameIndex(const char* text, size_t length) {
  size_t last = SIZE_MAX;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '/') last = i;
  }
  return last;
}

const char* prevMultiByteChar(const char* start, const char* position) {
  if (position <= start) return start;
  const char* p = position - 1;
  // Step over UTF-8 continuation bytes (10xxxxxx), at most three of them.
  int steps = 0;
  while (p > start && steps < 3 && (static_cast<unsigned char>(*p) & 0xC0) == 0x80) {
    --p;
    ++steps;
  }
  return p;
}

/*
 * Steps through names one UTF-8 sequence at a time to decide how they are printed. utf8Length
 * carries the rest: it gives the step to the next sequence, or 0 where none is valid, and the
 * escaping functions then write that single byte as an escape and go on with the next.
 */
#include "quote.h"

#include <stdio.h>

namespace kpath {

// i must be inside s: at s.size() the terminating NUL would count as a sequence of length 1.
size_t utf8Length(const std::string& s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n;
  unsigned int min;
  unsigned int cp;
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) {
    n = 2, min = 0x80, cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, min = 0x800, cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, min = 0x10000, cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  // E2 82 AC gives 0x20AC, above its minimum of 0x800, so 3 is returned; C0 80 gives 0, below
  // 0x80, and is refused as overlong.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

namespace {

bool needsQuotes(const std::string& name) {
  for (size_t i = 0; i < name.size();) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') return true;
    size_t n = utf8Length(name, i);
    if (n == 0) return true;
    i += n;
  }
  return false;
}

void appendOctal(std::string& out, unsigned char c) {
  char buffer[8];
  snprintf(buffer, sizeof buffer, "\\%03o", c);
  out += buffer;
}

}  // namespace

bool isValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    size_t n = utf8Length(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string shown(const std::string& name) {
  if (!needsQuotes(name)) return name;
  static const char kLetters[] = "abtnvfr";  // \a (7) .. \r (13)
  std::string out = "\"";
  for (size_t i = 0; i < name.size();) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    size_t n = utf8Length(name, i);
    if (n > 1) {
      out.append(name, i, n);
      i += n;
      continue;
    }
    if (c >= 7 && c <= 13) {
      out += '\\';
      // A newline is 10, so index 3 picks 'n'.
      out += kLetters[c - 7];
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      // Left for octal are the other control bytes, DEL and bytes of no valid sequence: ESC gives
      // \033, FF gives \377.
      appendOctal(out, c);
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  out += "\"";
  return out;
}

std::string escapedBytes(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    size_t n = utf8Length(name, i);
    if (n == 0) {
      char buffer[8];
      snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned char>(name[i]));
      out += buffer;
      ++i;
    } else {
      // Doubling keeps a backslash in the name apart from one that starts an escape, so the result
      // can be turned back.
      if (name[i] == '\\') out += '\\';
      out.append(name, i, n);
      i += n;
    }
  }
  return out;
}

}  // namespace kpath

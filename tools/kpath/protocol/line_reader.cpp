/*
 * Splits a stream into lines while storing at most maxBytes of each; the excess is read and
 * dropped, so the next call starts on a fresh line.
 */
#include "line_reader.h"

namespace kpath {

bool readLine(FILE* in, size_t maxBytes, std::string& line, bool& tooLong) {
  line.clear();
  tooLong = false;
  int c;
  bool any = false;
  while ((c = getc_unlocked(in)) != EOF) {
    any = true;
    if (c == '\n') return true;
    if (line.size() < maxBytes) {
      line += static_cast<char>(c);
    } else {
      tooLong = true;
    }
  }
  return any;
}

}  // namespace kpath

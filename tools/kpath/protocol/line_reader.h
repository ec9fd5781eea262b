// Message framing of kpath serve: one message per line.
#ifndef KPATH_PROTOCOL_LINE_READER_H
#define KPATH_PROTOCOL_LINE_READER_H

#include <stddef.h>
#include <stdio.h>

#include <string>

namespace kpath {

// Reads one line of at most maxBytes (without its newline); the rest of a
// longer line is skipped and tooLong set. False at the end of input with
// nothing read; the last line needs no newline.
bool readLine(FILE* in, size_t maxBytes, std::string& line, bool& tooLong);

}  // namespace kpath

#endif

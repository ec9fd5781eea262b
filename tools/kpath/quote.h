// Names as text output shows them. A name a terminal or a script could take
// for something else (a control character such as ESC, CR or newline, a
// double quote, a backslash, or bytes that are not UTF-8) is printed the
// way git and ls print it: in double quotes, with \a \b \t \n \v \f \r \"
// \\ and \ooo (three octal digits) for every other such byte. Every other
// name is printed as it is.
#ifndef KPATH_QUOTE_H
#define KPATH_QUOTE_H

#include <stddef.h>

#include <string>

namespace kpath {

// Length of the UTF-8 sequence starting at text[i], or 0 when it is not a
// valid one (overlong forms, surrogates and code points past U+10FFFF
// included).
size_t utf8Length(const std::string& text, size_t i);
// True when text is valid UTF-8.
bool isValidUtf8(const std::string& text);
// The name as text output shows it (see above).
std::string shown(const std::string& name);
// The name with every byte that is not part of valid UTF-8 written \xHH and
// every backslash doubled: lossless, and itself valid UTF-8.
std::string escapedBytes(const std::string& name);

}  // namespace kpath

#endif

// Tilde expansion into a buffer of known size.
#ifndef BXKPATH_NAMES_TILDE_H
#define BXKPATH_NAMES_TILDE_H

#include <stddef.h>

enum class TildeExpansion {
  kUnchanged,  // nothing to expand (or HOME / the user is unknown); out untouched
  kExpanded,   // out holds the expansion with its NUL
  kTooLong     // an expansion exists but needs more than outSize bytes; out untouched
};

// Expands a leading "~" (HOME) or "~user" (user database) of name into out,
// writing at most outSize bytes. out may be name itself.
TildeExpansion expandTilde(char* out, size_t outSize, const char* name);

#endif

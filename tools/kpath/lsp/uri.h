// file: URIs, the names editors give documents by, and the full file names
// the library works with.
#ifndef KPATH_LSP_URI_H
#define KPATH_LSP_URI_H

#include <string>

namespace kpath {

// The full file name of a file: URI ("file:///a/b%20c.k" -> "/a/b c.k").
// False, with the reason, for another scheme, a remote host, a name that is
// not absolute or that holds a NUL byte.
bool fileFromUri(const std::string& uri, std::string& file, std::string& why);
// The file: URI of a full file name; every byte outside the unreserved set,
// '/', '+' and '@' (which package and class directories begin with) is
// percent-encoded, so any name round-trips.
std::string uriFromFile(const std::string& file);

}  // namespace kpath

#endif

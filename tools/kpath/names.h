// Names as kpath takes them from the command line: made absolute, split
// into lists, compared.
#ifndef KPATH_NAMES_H
#define KPATH_NAMES_H

#include <string>
#include <vector>

namespace kpath {

// The name made absolute against base and cleaned of "." and ".." elements
// and repeated or trailing '/', without consulting the file system. A
// leading "~" or "~user" is expanded.
std::string absoluteName(const std::string& name, const std::string& base);
// Non-empty elements of a list separated by sep.
std::vector<std::string> splitList(const std::string& list, char sep);

std::string lowerCase(std::string text);
// The file name without its last extension (a leading dot is no extension).
std::string withoutExtension(const std::string& file);
bool startsWith(const std::string& text, const std::string& prefix);

// The name as the library's searches take it: package dots become '/'
// ("geo.distance" -> "geo/distance"), except the dot of an extension in the
// list ("geo.Point.k" -> "geo/Point.k").
std::string searchName(const std::string& name, const std::vector<std::string>& extensions);

// The longest name one element of a search name may have (between dots or
// '/'), and the longest search name: what a directory entry and a full file
// name can hold.
constexpr size_t kMaxNameElementLength = 255;
constexpr size_t kMaxSearchNameLength = 1024;

// False when the name cannot name any file (with the reason in why, e.g.
// "name too long: ...").
bool fitsSearchLimits(const std::string& name, const std::vector<std::string>& extensions,
                      std::string& why);

}  // namespace kpath

#endif

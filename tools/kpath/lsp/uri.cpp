/*
 * Converts between file URIs and file names. Decoding refuses remote hosts, and encoding escapes
 * each byte outside a small set, so names in any encoding pass through unchanged.
 */
#include "uri.h"

namespace kpath {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/' || c == '+' || c == '@';
}

}  // namespace

bool fileFromUri(const std::string& uri, std::string& file, std::string& why) {
  const std::string scheme = "file://";
  if (uri.compare(0, scheme.size(), scheme) != 0) {
    why = "not a file: URI";
    return false;
  }
  std::string rest = uri.substr(scheme.size());
  // An authority of localhost is the local machine; another is a remote one.
  size_t slash = rest.find('/');
  std::string host = slash == std::string::npos ? rest : rest.substr(0, slash);
  if (!host.empty() && host != "localhost") {
    why = "a file on another host";
    return false;
  }
  if (slash == std::string::npos) {
    why = "no file name";
    return false;
  }
  rest = rest.substr(slash);
  // Cut before decoding, so that an escaped "%3F" or "%23" remains part of the name.
  size_t cut = rest.find_first_of("?#");
  if (cut != std::string::npos) rest.resize(cut);
  file.clear();
  for (size_t i = 0; i < rest.size(); ++i) {
    // "%2B" gives 2 * 16 + 11 = 43, a plus sign. A percent sign without two hex digits after it is
    // kept as it stands.
    if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 &&
        hexValue(rest[i + 2]) >= 0) {
      file += static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
      i += 2;
    } else {
      file += rest[i];
    }
  }
  // Tested after decoding, because "%00" only becomes a NUL there.
  if (file.find('\0') != std::string::npos) {
    why = "a file name holding a NUL byte";
    return false;
  }
  return true;
}

std::string uriFromFile(const std::string& file) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // Unsigned, so that bytes above 127 index kHex correctly: 0xC3 gives "%C3".
  for (unsigned char c : file) {
    if (unreserved(c)) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

}  // namespace kpath

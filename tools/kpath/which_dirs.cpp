#include "which_dirs.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "bxkpath/posix_host.h"
#include "names.h"

namespace kpath {

namespace {

// Longest directory name whose listing is judged; longer ones are handed
// over whole.
constexpr size_t kMaxJudgedDirName = 1024;

char foldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isStemChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The letter-case-folded leading run of letters, digits and underscores:
// whatever a search for the name reaches in a directory, it reaches through
// an entry whose name begins with it, or through a subdirectory (class,
// package, private or other).
std::string stemOf(const std::string& name) {
  std::string stem;
  for (size_t n = 0; n < name.size() && isStemChar(name[n]); ++n) stem += foldCase(name[n]);
  return stem;
}

// An absolute name the library reads as it is: no empty, "." or ".."
// element (nor one beginning with a dot), no trailing slash, printable
// ASCII only.
bool isPlainAbsolute(const std::string& dir) {
  if (dir.size() < 2 || dir.size() > kMaxJudgedDirName || dir[0] != '/') return false;
  if (dir.back() == '/') return false;
  for (size_t i = 0; i < dir.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(dir[i]);
    if (c < 0x20 || c > 0x7e) return false;
    if (c == '/' && (dir[i + 1] == '/' || dir[i + 1] == '.')) return false;
  }
  return true;
}

bool startsWithStem(const char* name, const std::string& stem) {
  for (size_t i = 0; i < stem.size(); ++i) {
    if (name[i] == '\0' || foldCase(name[i]) != stem[i]) return false;
  }
  return true;
}

struct Trim {
  std::vector<std::string> stems;
  // Marks the bytes a name must begin with to need a closer look: the
  // first letter of a stem in either case, and those of the class,
  // package and private directory names.
  bool firstByte[256] = {};
  // The directories whose listings are judged: those of ctx that the
  // library reads as themselves only, never as an entry of another.
  std::unordered_set<std::string> judged;
} trim;

// True when some entry is a directory (or of no known kind), has a name a
// class, package or private directory could have, or begins with a stem.
bool mayAnswer(const char* listing, const unsigned short* attributes) {
  size_t index = 0;
  for (const char* name = listing; name[0] != '\0'; name += strlen(name) + 1, ++index) {
    if (name[0] == '.') continue;  // never filed
    unsigned short word = attributes != nullptr ? attributes[index] : 0;
    if ((word & KP_POSIX_ATTR_FILE) == 0 || (word & KP_POSIX_ATTR_DIRECTORY) != 0) return true;
    if (!trim.firstByte[static_cast<unsigned char>(name[0])]) continue;
    if (name[0] == '@' || name[0] == '+' || strcasecmp(name, "private") == 0) return true;
    for (const std::string& stem : trim.stems) {
      if (startsWithStem(name, stem)) return true;
    }
  }
  return false;
}

char* trimmedListing(kpPath path, const char* dirName, unsigned short** entryAttributes) {
  char* listing = kpPosixReadDirectory(path, dirName, entryAttributes);
  if (listing == nullptr || dirName == nullptr || trim.judged.count(dirName) == 0) return listing;
  unsigned short* attributes = entryAttributes != nullptr ? *entryAttributes : nullptr;
  if (listing[0] == '\0' || mayAnswer(listing, attributes)) return listing;
  char* empty = static_cast<char*>(malloc(1));
  if (empty == nullptr) return listing;
  empty[0] = '\0';
  free(listing);
  free(attributes);
  if (entryAttributes != nullptr) *entryAttributes = nullptr;
  return empty;
}

// The stems of every element of the name as the search takes it ("a.b.C"
// and "a/b/C" are "a", "b" and "c"). A directory-qualified name reaches a
// file of a path directory whose own name ends with the leading elements
// ("util/Builder" is Builder.k of .../util), so each element's stem is one
// a file name may begin with. Empty when some element has no stem.
std::vector<std::string> elementStems(const Context& ctx, const std::string& name) {
  std::string search = searchName(name, ctx.extensionStorage);
  std::vector<std::string> stems;
  size_t start = 0;
  while (start <= search.size()) {
    size_t end = search.find('/', start);
    if (end == std::string::npos) end = search.size();
    std::string stem = stemOf(search.substr(start, end - start));
    if (stem.empty()) return {};
    stems.push_back(stem);
    start = end + 1;
  }
  return stems;
}

}  // namespace

bool whichCanTrimListings(const Context& ctx) {
  const Options& o = ctx.options;
  if (o.command != "which" || !o.from.empty() || !ctx.cacheFile.empty() || o.operands.empty()) {
    return false;
  }
  for (const std::string& name : o.operands) {
    if (elementStems(ctx, name).empty()) return false;
  }
  return true;
}

kpReadDirectoryFcn whichListing(const Context& ctx) {
  trim = Trim();
  for (const std::string& name : ctx.options.operands) {
    for (const std::string& stem : elementStems(ctx, name)) trim.stems.push_back(stem);
  }
  for (int c = 0; c < 256; ++c) {
    char folded = foldCase(static_cast<char>(c));
    for (const std::string& stem : trim.stems) {
      if (folded == stem[0]) trim.firstByte[c] = true;
    }
  }
  for (unsigned char c : {'@', '+', 'p', 'P'}) trim.firstByte[c] = true;
  std::unordered_set<std::string> all(ctx.dirs.begin(), ctx.dirs.end());
  if (!ctx.cwd.empty()) all.insert(ctx.cwd);
  for (const std::string& dir : all) {
    if (!isPlainAbsolute(dir)) continue;
    bool nested = false;
    for (size_t slash = dir.find('/', 1); slash != std::string::npos && !nested;
         slash = dir.find('/', slash + 1)) {
      nested = all.count(dir.substr(0, slash)) != 0;
    }
    if (!nested) trim.judged.insert(dir);
  }
  return trimmedListing;
}

}  // namespace kpath

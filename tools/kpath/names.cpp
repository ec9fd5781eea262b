/*
 * Pure string work on the names a user types, apart from a look at the environment and the user
 * database for a leading tilde. absoluteName expands, joins and cleans a name by its text alone,
 * so ".." after a symbolic link goes to the parent as written. fitsSearchLimits measures a name in
 * the form searchName gives it. Both cut their input with splitList, which drops empty elements.
 */
#include "names.h"

#include <pwd.h>
#include <stdlib.h>

#include <algorithm>

#include "quote.h"

namespace kpath {

namespace {

// "~" and "~/x" from $HOME, "~user/x" from the user database.
std::string expandTilde(const std::string& name) {
  if (name.empty() || name[0] != '~') return name;
  size_t slash = name.find('/');
  std::string user = name.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  std::string rest = slash == std::string::npos ? std::string() : name.substr(slash);
  if (user.empty()) {
    const char* home = getenv("HOME");
    // With no HOME, or below with an unknown user, the name comes back with its tilde, and
    // absoluteName then treats it as relative to base.
    return home != nullptr ? home + rest : name;
  }
  struct passwd entry;
  struct passwd* found = nullptr;
  char scratch[4096];
  if (getpwnam_r(user.c_str(), &entry, scratch, sizeof scratch, &found) == 0 && found != nullptr) {
    return found->pw_dir + rest;
  }
  return name;
}

}  // namespace

std::string absoluteName(const std::string& name, const std::string& base) {
  std::string full = expandTilde(name);
  if (full.empty() || full[0] != '/') full = base + "/" + full;
  std::vector<std::string> parts;
  for (const std::string& part : splitList(full, '/')) {
    if (part == ".") continue;
    if (part == "..") {
      // At the root ".." has nothing to remove and is dropped: "../../x" against "/a" gives "/x".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

std::vector<std::string> splitList(const std::string& list, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  // The bound lets start equal the size, where the last pass finds only an empty tail: "a::b:"
  // gives a and b.
  while (start <= list.size()) {
    size_t end = list.find(sep, start);
    if (end == std::string::npos) end = list.size();
    if (end > start) out.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string lowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string withoutExtension(const std::string& file) {
  size_t dot = file.rfind('.');
  return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::string searchName(const std::string& name, const std::vector<std::string>& extensions) {
  // A name with a '/' is already in search form, so its dots stay: "geo/a.b" is not split further.
  if (name.find('/') != std::string::npos) return name;
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name;
  std::string extension = name.substr(dot + 1);
  std::string stem = name;
  bool keepLast = std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
  if (keepLast) stem = name.substr(0, dot);
  std::replace(stem.begin(), stem.end(), '.', '/');
  return keepLast ? stem + "." + extension : stem;
}

bool fitsSearchLimits(const std::string& name, const std::vector<std::string>& extensions,
                      std::string& why) {
  // searchName swaps characters one for one, so both forms have the same length and the byte count
  // in the message fits the name as typed.
  std::string search = searchName(name, extensions);
  std::string head = shown(name.size() > 40 ? name.substr(0, 40) + "..." : name);
  if (search.size() > kMaxSearchNameLength) {
    why = "name too long: " + head + " (" + std::to_string(name.size()) + " bytes; at most " +
          std::to_string(kMaxSearchNameLength) + ")";
    return false;
  }
  for (const std::string& element : splitList(search, '/')) {
    if (element.size() > kMaxNameElementLength) {
      why = "name too long: " + head + " (an element of " + std::to_string(element.size()) +
            " bytes; at most " + std::to_string(kMaxNameElementLength) + ")";
      return false;
    }
  }
  return true;
}

}  // namespace kpath

#include "documents.h"

#include <stdio.h>

namespace kpath {

void Documents::makeRoom(const std::string& keep) {
  while (texts_.size() > kMaxOpenDocuments ||
         (bytes_ > kMaxOpenDocumentBytes && texts_.size() > 1)) {
    auto oldest = openedAt_.end();
    for (auto it = openedAt_.begin(); it != openedAt_.end(); ++it) {
      if (it->first != keep && (oldest == openedAt_.end() || it->second < oldest->second))
        oldest = it;
    }
    if (oldest == openedAt_.end()) return;
    close(oldest->first);
  }
}

void Documents::open(const std::string& uri, const std::string& text) {
  close(uri);
  texts_[uri] = text;
  bytes_ += text.size();
  openedAt_[uri] = ++opened_;
  makeRoom(uri);
}

void Documents::change(const std::string& uri, const std::string& text) {
  auto it = texts_.find(uri);
  if (it == texts_.end()) return open(uri, text);
  bytes_ = bytes_ - it->second.size() + text.size();
  it->second = text;
  openedAt_[uri] = ++opened_;
  makeRoom(uri);
}

void Documents::close(const std::string& uri) {
  auto it = texts_.find(uri);
  if (it == texts_.end()) return;
  bytes_ -= it->second.size();
  texts_.erase(it);
  openedAt_.erase(uri);
}

std::vector<std::string> Documents::uris() const {
  std::vector<std::string> out;
  for (const auto& t : texts_) out.push_back(t.first);
  return out;
}

std::string Documents::text(const std::string& uri, const std::string& file) const {
  auto it = texts_.find(uri);
  if (it != texts_.end()) return it->second;
  std::string contents;
  FILE* f = fopen(file.c_str(), "rb");
  if (f == nullptr) return contents;
  char chunk[65536];
  size_t n;
  while (contents.size() < kMaxDocumentReadBytes && (n = fread(chunk, 1, sizeof chunk, f)) > 0) {
    contents.append(chunk, n);
  }
  fclose(f);
  if (contents.size() > kMaxDocumentReadBytes) contents.resize(kMaxDocumentReadBytes);
  return contents;
}

namespace {

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

// The text of line number `line` (without its line end), or false.
bool lineOf(const std::string& text, long line, std::string& out) {
  size_t begin = 0;
  for (long i = 0; i < line; ++i) {
    size_t nl = text.find('\n', begin);
    if (nl == std::string::npos) return false;
    begin = nl + 1;
  }
  size_t end = text.find('\n', begin);
  out = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  if (!out.empty() && out.back() == '\r') out.pop_back();
  return true;
}

// The byte length of the UTF-8 sequence a lead byte starts (1 for a byte
// that starts none, so that bad bytes count as one unit each).
size_t sequenceLength(unsigned char c) {
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}

// The byte offset of a UTF-16 column (clamped to the line's end), and the
// column of a byte offset.
size_t byteOfColumn(const std::string& line, long column) {
  size_t at = 0;
  long units = 0;
  while (at < line.size() && units < column) {
    size_t n = sequenceLength(static_cast<unsigned char>(line[at]));
    if (at + n > line.size()) n = 1;
    units += n == 4 ? 2 : 1;
    at += n;
  }
  return at;
}

long columnOfByte(const std::string& line, size_t byte) {
  size_t at = 0;
  long units = 0;
  while (at < byte && at < line.size()) {
    size_t n = sequenceLength(static_cast<unsigned char>(line[at]));
    if (at + n > line.size()) n = 1;
    units += n == 4 ? 2 : 1;
    at += n;
  }
  return units;
}

// Dots lead and trail no name: "a.b." is "a.b", ".x" is "x".
void trimDots(const std::string& line, size_t& begin, size_t& end) {
  while (begin < end && line[begin] == '.') ++begin;
  while (end > begin && line[end - 1] == '.') --end;
}

}  // namespace

long utf16Length(const std::string& line) { return columnOfByte(line, line.size()); }

NameAt nameAround(const std::string& text, const TextPosition& at) {
  NameAt name;
  name.line = at.line;
  std::string line;
  if (at.line < 0 || !lineOf(text, at.line, line)) return name;
  size_t cursor = byteOfColumn(line, at.character);
  size_t begin = cursor;
  while (begin > 0 && isNameChar(line[begin - 1])) --begin;
  size_t end = cursor;
  while (end < line.size() && isNameChar(line[end])) ++end;
  trimDots(line, begin, end);
  name.text = line.substr(begin, end - begin);
  name.begin = columnOfByte(line, begin);
  name.end = columnOfByte(line, end);
  return name;
}

NameAt nameBefore(const std::string& text, const TextPosition& at) {
  NameAt name;
  name.line = at.line;
  std::string line;
  if (at.line < 0 || !lineOf(text, at.line, line)) return name;
  size_t cursor = byteOfColumn(line, at.character);
  size_t begin = cursor;
  while (begin > 0 && isNameChar(line[begin - 1])) --begin;
  // A leading dot is not part of the name; a trailing one is ("geo." asks
  // for the members of geo).
  while (begin < cursor && line[begin] == '.') ++begin;
  name.text = line.substr(begin, cursor - begin);
  name.begin = columnOfByte(line, begin);
  name.end = columnOfByte(line, cursor);
  return name;
}

}  // namespace kpath

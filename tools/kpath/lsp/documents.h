// The documents the editor has open, kept whole (the server asks for full
// text sync), and the names under or before a cursor in them.
#ifndef KPATH_LSP_DOCUMENTS_H
#define KPATH_LSP_DOCUMENTS_H

#include <stddef.h>

#include <map>
#include <string>
#include <vector>

namespace kpath {

// More open documents than this, or more bytes of them: those opened or
// changed longest ago are forgotten (such a document is read from the disk again when asked
// about).
constexpr size_t kMaxOpenDocuments = 1000;
constexpr size_t kMaxOpenDocumentBytes = 256 << 20;
// A document read from the disk because it is not open is read up to this.
constexpr size_t kMaxDocumentReadBytes = 16 << 20;

// A place in a document as the protocol gives it: a line and a column
// counted in UTF-16 code units.
struct TextPosition {
  long line = 0;
  long character = 0;
};

// A name in a line: its text and its columns (UTF-16 units), end exclusive.
struct NameAt {
  std::string text;
  long line = 0;
  long begin = 0;
  long end = 0;
};

class Documents {
 public:
  void open(const std::string& uri, const std::string& text);
  void change(const std::string& uri, const std::string& text);
  void close(const std::string& uri);
  bool isOpen(const std::string& uri) const { return texts_.count(uri) != 0; }
  // The URIs of the open documents, sorted.
  std::vector<std::string> uris() const;
  // The open text, else the file's contents; empty when neither.
  std::string text(const std::string& uri, const std::string& file) const;

 private:
  std::map<std::string, std::string> texts_;
  // Forgets the documents opened or changed longest ago, never keep, while
  // over a bound.
  void makeRoom(const std::string& keep);

  std::map<std::string, unsigned long> openedAt_;
  unsigned long opened_ = 0;
  size_t bytes_ = 0;
};

// The name (letters, digits, '_' and the dots between them) that covers the
// position, or one that ends right before it; empty text when none.
NameAt nameAround(const std::string& text, const TextPosition& at);
// The part of such a name before the position (what completion extends).
NameAt nameBefore(const std::string& text, const TextPosition& at);

// The UTF-16 length of a line's text (the end column of a first line).
long utf16Length(const std::string& line);

}  // namespace kpath

#endif

// A small JSON value for kpath's --json output: null, booleans, integers,
// strings, arrays and objects whose keys keep their insertion order.
#ifndef KPATH_JSON_H
#define KPATH_JSON_H

#include <stdio.h>

#include <string>
#include <utility>
#include <vector>

namespace kpath {

class Json {
 public:
  enum class Type { Null, Bool, Number, String, Array, Object };

  Json() : type_(Type::Null) {}
  static Json boolean(bool value);
  static Json number(long long value);
  static Json string(const std::string& value);
  // A string, or null when the text is empty.
  static Json stringOrNull(const std::string& value);
  static Json array();
  static Json object();

  size_t size() const { return type_ == Type::Array ? items_.size() : members_.size(); }
  // An item of an array.
  Json& at(size_t index) { return items_.at(index); }
  // Appends to an array.
  Json& push(Json value);
  // Sets a key of an object (a key set twice keeps its first position).
  Json& set(const std::string& key, Json value);
  // Sets a key to a file or directory name. A name that is not valid UTF-8
  // (which the string shows with U+FFFD) also gets key + "_bytes": the
  // name with those bytes written \xHH and backslashes doubled, so that
  // every name can be recovered exactly.
  Json& setName(const std::string& key, const std::string& name);
  // The same for a list of names: key + "_bytes" is the parallel list,
  // present when any name needs it.
  Json& setNames(const std::string& key, const std::vector<std::string>& names);

  // Pretty-printed with two-space indentation and a final newline.
  std::string dump() const;
  // On one line, with a final newline.
  std::string dumpLine() const;
  void print(FILE* out) const;

 private:
  explicit Json(Type type) : type_(type) {}
  void write(std::string& out, int indent) const;

  Type type_;
  bool bool_ = false;
  long long number_ = 0;
  std::string string_;
  std::vector<Json> items_;
  std::vector<std::pair<std::string, Json>> members_;
};

// The text as a JSON string literal, quotes included. Bytes that are not
// valid UTF-8 become U+FFFD.
std::string jsonQuote(const std::string& text);

}  // namespace kpath

#endif

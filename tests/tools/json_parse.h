// A small JSON reader for tests that check kpath's --json output: it parses
// the whole text strictly (RFC 8259) and checks that strings are valid UTF-8.
#ifndef BXKPATH_TESTS_TOOLS_JSON_PARSE_H
#define BXKPATH_TESTS_TOOLS_JSON_PARSE_H

#include <map>
#include <string>
#include <vector>

namespace bxtools {

struct JsonValue {
  enum Type { Null, Bool, Number, String, Array, Object } type = Null;
  bool boolean = false;
  double number = 0;
  std::string text;  // a string's value, decoded to UTF-8
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;

  // The member of an object (a null value when absent).
  const JsonValue& operator[](const std::string& key) const;
  const JsonValue& operator[](size_t index) const { return items.at(index); }
  bool has(const std::string& key) const;
  size_t size() const { return type == Array ? items.size() : members.size(); }
};

// Parses one JSON text (surrounding white space allowed). False with a
// reason on anything that is not valid JSON.
bool parseJson(const std::string& text, JsonValue& value, std::string& error);

}  // namespace bxtools

#endif

// A strict JSON reader for the requests kpath serve receives: one complete
// text (RFC 8259) per call, nothing accepted that the standard does not
// allow, and limits on nesting so that a hostile line cannot exhaust the
// stack.
#ifndef KPATH_PROTOCOL_JSON_READ_H
#define KPATH_PROTOCOL_JSON_READ_H

#include <stddef.h>

#include <string>
#include <utility>
#include <vector>

namespace kpath {

// Arrays and objects nested deeper than this are refused.
constexpr int kJsonMaxDepth = 64;

struct JsonValue {
  enum class Type { Null, Bool, Number, String, Array, Object };

  Type type = Type::Null;
  bool boolean = false;
  // A number keeps the text it was written as; a string its decoded UTF-8.
  std::string text;
  std::vector<JsonValue> items;
  // Members in the order written; keys are unique.
  std::vector<std::pair<std::string, JsonValue>> members;

  bool isNull() const { return type == Type::Null; }
  bool isBool() const { return type == Type::Bool; }
  bool isNumber() const { return type == Type::Number; }
  bool isString() const { return type == Type::String; }
  bool isArray() const { return type == Type::Array; }
  bool isObject() const { return type == Type::Object; }

  // The member of an object with this key, or null when there is none.
  const JsonValue* find(const std::string& key) const;
};

// Reads one JSON text (surrounding white space allowed). On failure returns
// false and sets error to "OFFSET: reason" (OFFSET counts bytes from 0).
// Refused besides malformed syntax: invalid UTF-8, unpaired surrogate
// escapes, duplicate keys, nesting deeper than kJsonMaxDepth.
bool readJson(const std::string& text, JsonValue& value, std::string& error);

// The value on one line in kpath's compact style (", " between items,
// ": " after keys); numbers as written.
std::string compactJson(const JsonValue& value);

}  // namespace kpath

#endif

/*
 * Reads typed values out of nested JSON by a list of keys. memberAt walks down the objects, and
 * the other functions add a type check to its result, so a missing member and one of the wrong
 * type look the same to the caller.
 */
#include "protocol/json_access.h"

#include <limits.h>
#include <stdlib.h>

namespace kpath {

const JsonValue* memberAt(const JsonValue& value, std::initializer_list<const char*> keys) {
  // An empty key list returns value itself, whatever its type.
  const JsonValue* at = &value;
  for (const char* key : keys) {
    if (!at->isObject()) return nullptr;
    at = at->find(key);
    if (at == nullptr) return nullptr;
  }
  return at;
}

const JsonValue* objectAt(const JsonValue& value, std::initializer_list<const char*> keys) {
  const JsonValue* v = memberAt(value, keys);
  return v != nullptr && v->isObject() ? v : nullptr;
}

bool stringAt(const JsonValue& value, std::initializer_list<const char*> keys, std::string& out) {
  const JsonValue* v = memberAt(value, keys);
  // On failure out is left untouched, so a default set by the caller survives.
  if (v == nullptr || !v->isString()) return false;
  out = v->text;
  return true;
}

bool indexAt(const JsonValue& value, std::initializer_list<const char*> keys, long& out) {
  const JsonValue* v = memberAt(value, keys);
  if (v == nullptr || !v->isNumber() || v->text.empty()) return false;
  // Only plain non-negative integers: no sign, fraction or exponent.
  for (char c : v->text) {
    if (c < '0' || c > '9') return false;
  }
  // INT_MAX, 2147483647, has 10 digits; the limit also keeps strtoll from overflowing. 3000000000
  // passes here and is refused by the next check.
  if (v->text.size() > 10) return false;
  long long n = strtoll(v->text.c_str(), nullptr, 10);
  if (n > INT_MAX) return false;
  out = static_cast<long>(n);
  return true;
}

bool isTrueAt(const JsonValue& value, std::initializer_list<const char*> keys) {
  const JsonValue* v = memberAt(value, keys);
  return v != nullptr && v->isBool() && v->boolean;
}

}  // namespace kpath

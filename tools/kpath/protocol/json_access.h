// Reading the members a protocol message may hold: each accessor gives the
// member when it is there with the type asked for, and nothing otherwise,
// so that a client that leaves a member out or sends another type is
// answered as if it were absent.
#ifndef KPATH_PROTOCOL_JSON_ACCESS_H
#define KPATH_PROTOCOL_JSON_ACCESS_H

#include <initializer_list>
#include <string>

#include "protocol/json_read.h"

namespace kpath {

// The member at the end of a chain of keys, or null.
const JsonValue* memberAt(const JsonValue& value, std::initializer_list<const char*> keys);
// The member as an object, a string, an integer or a boolean.
const JsonValue* objectAt(const JsonValue& value, std::initializer_list<const char*> keys);
bool stringAt(const JsonValue& value, std::initializer_list<const char*> keys, std::string& out);
// An integer from 0 to 2^31-1 (positions, versions, counts).
bool indexAt(const JsonValue& value, std::initializer_list<const char*> keys, long& out);
// true only when the member is the literal true.
bool isTrueAt(const JsonValue& value, std::initializer_list<const char*> keys);

}  // namespace kpath

#endif

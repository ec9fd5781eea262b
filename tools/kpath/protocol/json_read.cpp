/*
 * Turns a JSON text into a tree of JsonValue by recursive descent, and prints such a tree back on
 * one line. readJson hands the text to a Reader, where parseValue looks at the first character and
 * picks the parser for that kind; arrays and objects call parseValue again for what they hold. The
 * parsers share one byte offset, at_, which moves past what has been accepted and on failure marks
 * the place to report. A failure travels up as false, its reason already stored by fail.
 */
#include "json_read.h"

#include <set>

#include "../json.h"

namespace kpath {

// A linear scan in the order written. A value from readJson that is not an object has no members,
// so the answer is null without a check of its type.
const JsonValue* JsonValue::find(const std::string& key) const {
  for (const auto& member : members) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

namespace {

// Keeps references to the text and the error, so both must outlive it. One Reader serves one
// document, since at_ is not set back.
class Reader {
 public:
  Reader(const std::string& text, std::string& error) : s_(text), error_(error) {}

  bool document(JsonValue& value) {
    skipSpace();
    if (!parseValue(value, 0)) return false;
    skipSpace();
    // Without this test "{} x" would pass with its tail ignored; here it fails at offset 3.
    if (at_ != s_.size()) return fail("unexpected text after the value");
    return true;
  }

 private:
  // Returns false so that a parser can fail and return in one statement. The offset reported is
  // at_ as it stands, which is why some callers move it back first.
  bool fail(const char* reason) {
    error_ = std::to_string(at_) + ": " + reason;
    return false;
  }

  bool atEnd() const { return at_ >= s_.size(); }
  // The NUL given at the end matches none of the characters the parsers look for, so they need no
  // separate end test. A real NUL in the text fails in the same way.
  char peek() const { return atEnd() ? '\0' : s_[at_]; }

  void skipSpace() {
    while (!atEnd() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) {
      ++at_;
    }
  }

  bool literal(const char* word) {
    size_t n = 0;
    while (word[n] != '\0') ++n;
    // compare stops at the end of the text, so a cut "tru" is unequal and nothing past the end is
    // read.
    if (s_.compare(at_, n, word) != 0) return fail("invalid literal");
    at_ += n;
    return true;
  }

  bool parseValue(JsonValue& value, int depth) {
    if (atEnd()) return fail("unexpected end of text");
    char c = s_[at_];
    switch (c) {
      case '{':
        // Depth counts the containers that are open: the outermost gets 1, so 64 levels pass and
        // the 65th is refused before it recurses further.
        return parseObject(value, depth + 1);
      case '[':
        return parseArray(value, depth + 1);
      case '"':
        value.type = JsonValue::Type::String;
        return parseString(value.text);
      case 't':
        value.type = JsonValue::Type::Bool;
        value.boolean = true;
        return literal("true");
      case 'f':
        value.type = JsonValue::Type::Bool;
        value.boolean = false;
        return literal("false");
      case 'n':
        value.type = JsonValue::Type::Null;
        return literal("null");
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return parseNumber(value);
        return fail("unexpected character");
    }
  }

  bool parseObject(JsonValue& value, int depth) {
    if (depth > kJsonMaxDepth) return fail("nested too deeply");
    value.type = JsonValue::Type::Object;
    ++at_;  // '{'
    skipSpace();
    if (peek() == '}') {
      ++at_;
      return true;
    }
    std::set<std::string> keys;
    for (;;) {
      skipSpace();
      if (peek() != '"') return fail("expected a string key");
      size_t keyAt = at_;
      std::string key;
      if (!parseString(key)) return false;
      if (!keys.insert(key).second) {
        at_ = keyAt;
        return fail("duplicate key");
      }
      skipSpace();
      if (peek() != ':') return fail("expected ':'");
      ++at_;
      skipSpace();
      value.members.emplace_back(std::move(key), JsonValue());
      // Parsed in place, without copying a subtree. The reference stays good because the nested
      // call adds to the child's own vectors, not to this one.
      if (!parseValue(value.members.back().second, depth)) return false;
      skipSpace();
      // After a comma the loop insists on another key, so {"a": 1,} is refused at the closing
      // brace.
      if (peek() == ',') {
        ++at_;
        continue;
      }
      if (peek() == '}') {
        ++at_;
        return true;
      }
      return fail("expected ',' or '}'");
    }
  }

  bool parseArray(JsonValue& value, int depth) {
    if (depth > kJsonMaxDepth) return fail("nested too deeply");
    value.type = JsonValue::Type::Array;
    ++at_;  // '['
    skipSpace();
    if (peek() == ']') {
      ++at_;
      return true;
    }
    for (;;) {
      skipSpace();
      // The element is added before it is read; in "[1,]" the added one then fails on ']' as an
      // unexpected character, and readJson drops the whole tree.
      value.items.emplace_back();
      if (!parseValue(value.items.back(), depth)) return false;
      skipSpace();
      if (peek() == ',') {
        ++at_;
        continue;
      }
      if (peek() == ']') {
        ++at_;
        return true;
      }
      return fail("expected ',' or ']'");
    }
  }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  bool digits() {
    if (!isDigit(peek())) return fail("expected a digit");
    while (isDigit(peek())) ++at_;
    return true;
  }

  // Checks the grammar but converts nothing, so no digits are lost to rounding or overflow:
  // -0.50e+3 is kept exactly so.
  bool parseNumber(JsonValue& value) {
    size_t start = at_;
    if (peek() == '-') ++at_;
    // A zero must stand alone before the fraction or exponent: 0 and 0.5 pass, 01 fails at the 1.
    if (peek() == '0') {
      ++at_;
      if (isDigit(peek())) return fail("leading zero in a number");
    } else if (!digits()) {
      return false;
    }
    if (peek() == '.') {
      ++at_;
      if (!digits()) return false;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++at_;
      if (peek() == '+' || peek() == '-') ++at_;
      if (!digits()) return false;
    }
    value.type = JsonValue::Type::Number;
    value.text = s_.substr(start, at_ - start);
    return true;
  }

  bool hex4(unsigned& out) {
    // Checked once for all four digits, so the loop can index without testing for the end.
    if (at_ + 4 > s_.size()) return fail("truncated \\u escape");
    out = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[at_++];
      // Each digit brings four bits, the highest first: 00E9 gives 0xE9.
      out <<= 4;
      if (c >= '0' && c <= '9') {
        out |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        out |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        out |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        // Back onto the offending character, so that the error names its offset.
        --at_;
        return fail("invalid \\u escape");
      }
    }
    return true;
  }

  // Spreads the bits of cp over one to four bytes, six in each continuation byte: 0xE9 becomes C3
  // A9. The callers have ruled out surrogates.
  static void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  bool escape(std::string& out) {
    ++at_;  // '\\'
    if (atEnd()) return fail("unterminated string");
    char c = s_[at_++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out += c;
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        break;
      default:
        --at_;
        return fail("invalid escape");
    }
    unsigned cp = 0;
    if (!hex4(cp)) return false;
    // A low half may only follow a high one, and that case is consumed below.
    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("unpaired low surrogate");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (s_.compare(at_, 2, "\\u") != 0) return fail("unpaired high surrogate");
      at_ += 2;
      unsigned low = 0;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail("unpaired high surrogate");
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    appendUtf8(out, cp);
    return true;
  }

  // Copies one UTF-8 sequence of the input; false when it is not valid.
  bool utf8(std::string& out) {
    unsigned char c = static_cast<unsigned char>(s_[at_]);
    size_t n;
    unsigned min;
    unsigned cp;
    if ((c & 0xE0) == 0xC0) {
      n = 2, min = 0x80, cp = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
      n = 3, min = 0x800, cp = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
      n = 4, min = 0x10000, cp = c & 0x07u;
    } else {
      // A continuation byte with no lead, or a byte from F8 up, ends here.
      return fail("invalid UTF-8");
    }
    if (at_ + n > s_.size()) return fail("invalid UTF-8");
    for (size_t k = 1; k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(s_[at_ + k]);
      if ((d & 0xC0) != 0x80) return fail("invalid UTF-8");
      cp = (cp << 6) | (d & 0x3Fu);
    }
    // The minimum refuses overlong forms: C0 AF decodes to 0x2F, below 0x80. The range test
    // refuses surrogates written directly, such as ED A0 80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return fail("invalid UTF-8");
    out.append(s_, at_, n);
    at_ += n;
    return true;
  }

  // Appends to out without clearing it, so callers pass an empty string. at_ must be on the
  // opening quote.
  bool parseString(std::string& out) {
    ++at_;  // '"'
    for (;;) {
      if (atEnd()) return fail("unterminated string");
      unsigned char c = static_cast<unsigned char>(s_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c == '\\') {
        if (!escape(out)) return false;
      } else if (c < 0x20) {
        return fail("control character in a string");
      } else if (c >= 0x80) {
        if (!utf8(out)) return false;
      } else {
        out += static_cast<char>(c);
        ++at_;
      }
    }
  }

  const std::string& s_;
  std::string& error_;
  size_t at_ = 0;
};

// Recursion goes as deep as the tree, which for a value from readJson is at most kJsonMaxDepth
// containers.
void writeCompact(const JsonValue& value, std::string& out) {
  switch (value.type) {
    case JsonValue::Type::Null:
      out += "null";
      break;
    case JsonValue::Type::Bool:
      out += value.boolean ? "true" : "false";
      break;
    case JsonValue::Type::Number:
      out += value.text;
      break;
    case JsonValue::Type::String:
      out += jsonQuote(value.text);
      break;
    case JsonValue::Type::Array:
      out += "[";
      for (size_t i = 0; i < value.items.size(); ++i) {
        if (i > 0) out += ", ";
        writeCompact(value.items[i], out);
      }
      out += "]";
      break;
    case JsonValue::Type::Object:
      out += "{";
      for (size_t i = 0; i < value.members.size(); ++i) {
        if (i > 0) out += ", ";
        out += jsonQuote(value.members[i].first);
        out += ": ";
        writeCompact(value.members[i].second, out);
      }
      out += "}";
      break;
  }
}

}  // namespace

bool readJson(const std::string& text, JsonValue& value, std::string& error) {
  // The parsers append to text, items and members, so whatever the caller's value held must go
  // first.
  value = JsonValue();
  Reader reader(text, error);
  if (reader.document(value)) return true;
  // A failed read leaves a null value rather than the part read so far.
  value = JsonValue();
  return false;
}

std::string compactJson(const JsonValue& value) {
  std::string out;
  writeCompact(value, out);
  return out;
}

}  // namespace kpath

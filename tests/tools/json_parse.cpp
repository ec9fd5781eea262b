/*
 * Parses a JSON text by recursive descent into a tree of JsonValue and answers lookups in that
 * tree. parseJson clears the caller's value and hands it to a Reader, whose document() reads one
 * value and refuses anything but white space behind it. The parsing methods share one cursor, i_:
 * on success each leaves it just behind what it has read. A failure records its reason and travels
 * up as false, and document() adds the offset where the cursor stopped.
 */
#include "json_parse.h"

#include <stdlib.h>

namespace bxtools {

namespace {

class Reader {
 public:
  explicit Reader(const std::string& text) : s_(text) {}

  bool document(JsonValue& v, std::string& error) {
    skipSpace();
    if (!value(v, 0)) {
      // The cursor stays put once something has failed, so "[1,]" gives "bad value at offset 3",
      // the place of the bracket.
      error = error_ + " at offset " + std::to_string(i_);
      return false;
    }
    skipSpace();
    if (i_ != s_.size()) {
      error = "text after the value at offset " + std::to_string(i_);
      return false;
    }
    return true;
  }

 private:
  // The outermost value has depth 0, so 201 arrays inside one another still parse and a 202nd is
  // refused. The limit bounds the recursion on the stack.
  static constexpr int kMaxDepth = 200;

  bool fail(const char* why) {
    error_ = why;
    return false;
  }
  void skipSpace() {
    while (i_ < s_.size() &&
           (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) {
      ++i_;
    }
  }
  bool literal(const char* word) {
    std::string w = word;
    // Near the end of the text compare() sees fewer characters, so "nul" differs from "null"
    // without a length check of its own.
    if (s_.compare(i_, w.size(), w) != 0) return fail("bad literal");
    i_ += w.size();
    return true;
  }
  bool value(JsonValue& v, int depth) {
    if (depth > kMaxDepth) return fail("too deep");
    if (i_ >= s_.size()) return fail("unexpected end");
    char c = s_[i_];
    if (c == '{') return object(v, depth);
    if (c == '[') return array(v, depth);
    if (c == '"') {
      v.type = JsonValue::String;
      return string(v.text);
    }
    if (c == 't') {
      v.type = JsonValue::Bool;
      v.boolean = true;
      return literal("true");
    }
    if (c == 'f') {
      v.type = JsonValue::Bool;
      return literal("false");
    }
    // Nothing is stored: v keeps the Null type it was made with, so callers must pass a fresh
    // JsonValue. The false branch relies on the default of boolean in the same way.
    if (c == 'n') return literal("null");
    return number(v);
  }
  bool number(JsonValue& v) {
    size_t start = i_;
    if (i_ < s_.size() && s_[i_] == '-') ++i_;
    size_t digits = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    if (i_ == digits) return fail("bad value");
    // In "01" two digits were read and the first is 0, so it is refused; "0", "-0" and "0.5" have
    // a single digit here and pass.
    if (s_[digits] == '0' && i_ - digits > 1) return fail("leading zero");
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      size_t f = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      if (i_ == f) return fail("bad fraction");
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      size_t e = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      if (i_ == e) return fail("bad exponent");
    }
    v.type = JsonValue::Number;
    // strtod gets a copy of just the checked span. The result is a double, so integers beyond 2^53
    // can lose their last digits.
    v.number = strtod(s_.substr(start, i_ - start).c_str(), nullptr);
    return true;
  }
  // Encodes one code point in one to four bytes: 0x20AC falls in the third range and becomes E2 82
  // AC.
  static void appendUtf8(std::string& out, unsigned long cp) {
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
  bool hex4(unsigned long& cp) {
    if (i_ + 4 > s_.size()) return fail("short \\u escape");
    cp = 0;
    for (int k = 0; k < 4; ++k) {
      char h = s_[i_++];
      cp <<= 4;
      if (h >= '0' && h <= '9') {
        cp |= static_cast<unsigned long>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        cp |= static_cast<unsigned long>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        cp |= static_cast<unsigned long>(h - 'A' + 10);
      } else {
        return fail("bad \\u escape");
      }
    }
    return true;
  }
  // One UTF-8 sequence copied from the input; false when it is not valid.
  bool utf8(std::string& out) {
    unsigned char c = static_cast<unsigned char>(s_[i_]);
    // The lead byte gives the length; a stray continuation byte or one from 0xF8 up gives 0 and is
    // refused.
    size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i_ + n > s_.size()) return fail("invalid UTF-8");
    unsigned long cp = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(s_[i_ + k]);
      if ((d & 0xC0) != 0x80) return fail("invalid UTF-8");
      cp = (cp << 6) | (d & 0x3F);
    }
    static const unsigned long kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin is indexed by length and catches overlong forms: C0 AF decodes to 0x2F, below the 0x80
    // that two bytes must reach. Surrogates and values above 0x10FFFF are refused too.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return fail("invalid UTF-8");
    }
    out.append(s_, i_, n);
    i_ += n;
    return true;
  }
  bool string(std::string& out) {
    ++i_;  // the opening quote
    while (i_ < s_.size()) {
      unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return fail("control character in a string");
      if (c >= 0x80) {
        if (!utf8(out)) return false;
        continue;
      }
      ++i_;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      // A backslash as the last character leaves the loop and is reported as an unterminated
      // string.
      if (i_ >= s_.size()) break;
      char e = s_[i_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned long cp;
          if (!hex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned long low;
            if (s_.compare(i_, 2, "\\u") != 0) return fail("lone surrogate");
            i_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return fail("lone surrogate");
            // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return fail("lone surrogate");
          }
          appendUtf8(out, cp);
          break;
        }
        default:
          return fail("bad escape");
      }
    }
    return fail("unterminated string");
  }
  bool array(JsonValue& v, int depth) {
    v.type = JsonValue::Array;
    ++i_;
    skipSpace();
    // The empty array is accepted only here, before the loop, so a bracket after a comma reaches
    // value() and fails.
    if (i_ < s_.size() && s_[i_] == ']') {
      ++i_;
      return true;
    }
    for (;;) {
      JsonValue item;
      skipSpace();
      if (!value(item, depth + 1)) return false;
      v.items.push_back(item);
      skipSpace();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < s_.size() && s_[i_] == ']') {
        ++i_;
        return true;
      }
      return fail("expected ',' or ']'");
    }
  }
  bool object(JsonValue& v, int depth) {
    v.type = JsonValue::Object;
    ++i_;
    skipSpace();
    if (i_ < s_.size() && s_[i_] == '}') {
      ++i_;
      return true;
    }
    for (;;) {
      skipSpace();
      if (i_ >= s_.size() || s_[i_] != '"') return fail("expected a key");
      std::string key;
      if (!string(key)) return false;
      skipSpace();
      if (i_ >= s_.size() || s_[i_] != ':') return fail("expected ':'");
      ++i_;
      skipSpace();
      JsonValue member;
      if (!value(member, depth + 1)) return false;
      // Members keep the order of the text, and a repeated key is stored again; lookups return the
      // first.
      v.members.emplace_back(key, member);
      skipSpace();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < s_.size() && s_[i_] == '}') {
        ++i_;
        return true;
      }
      return fail("expected ',' or '}'");
    }
  }

  // A reference, not a copy: the text must outlive the Reader.
  const std::string& s_;
  size_t i_ = 0;
  std::string error_;
};

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const {
  // One shared null value stands for each missing member, so v["a"]["b"] can be chained when "a"
  // is absent.
  static const JsonValue kAbsent;
  for (const auto& m : members) {
    if (m.first == key) return m.second;
  }
  return kAbsent;
}

// Tells a member that is present with the value null from one that is absent, which operator[]
// cannot.
bool JsonValue::has(const std::string& key) const {
  for (const auto& m : members) {
    if (m.first == key) return true;
  }
  return false;
}

bool parseJson(const std::string& text, JsonValue& value, std::string& error) {
  // The Reader sets only the fields that differ from the defaults, so leftovers of an earlier
  // parse would show through. After a failure the value may hold the part read so far.
  value = JsonValue();
  return Reader(text).document(value, error);
}

}  // namespace bxtools

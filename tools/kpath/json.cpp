/*
 * Builds JSON values as a tree and writes them out as text. Each value carries a type tag, and
 * write uses only the field that belongs to that tag, calling itself for items and members. One
 * indent argument selects the layout: zero or more is the nesting depth of pretty output, and a
 * negative value means a single line. All strings and keys pass through jsonQuote.
 */
#include "json.h"

#include "quote.h"

namespace kpath {

Json Json::boolean(bool value) {
  Json j(Type::Bool);
  j.bool_ = value;
  return j;
}

Json Json::number(long long value) {
  Json j(Type::Number);
  j.number_ = value;
  return j;
}

Json Json::string(const std::string& value) {
  Json j(Type::String);
  j.string_ = value;
  return j;
}

Json Json::stringOrNull(const std::string& value) { return value.empty() ? Json() : string(value); }

Json Json::array() { return Json(Type::Array); }
Json Json::object() { return Json(Type::Object); }

Json& Json::push(Json value) {
  items_.push_back(std::move(value));
  return *this;
}

// A linear search keeps keys unique and in insertion order; replacing a value leaves its key where
// it was.
Json& Json::set(const std::string& key, Json value) {
  for (auto& member : members_) {
    if (member.first == key) {
      member.second = std::move(value);
      return *this;
    }
  }
  members_.emplace_back(key, std::move(value));
  return *this;
}

Json& Json::setName(const std::string& key, const std::string& name) {
  set(key, string(name));
  // The escaped copy is added only when the plain string would lose bytes to U+FFFD.
  if (!isValidUtf8(name)) set(key + "_bytes", string(escapedBytes(name)));
  return *this;
}

Json& Json::setNames(const std::string& key, const std::vector<std::string>& names) {
  Json list = array();
  Json bytes = array();
  bool lossy = false;
  for (const std::string& n : names) {
    list.push(string(n));
    // Escaped for valid names too, so that index i means the same name in both lists if the second
    // one is needed.
    bytes.push(string(escapedBytes(n)));
    if (!isValidUtf8(n)) lossy = true;
  }
  set(key, list);
  if (lossy) set(key + "_bytes", bytes);
  return *this;
}

namespace {

// Compact output (indent < 0) has no indentation.
void indentTo(std::string& out, int indent) {
  // Zero must add nothing as well: compact output calls this with -1 + 1 = 0 for its items.
  if (indent > 0) out.append(static_cast<size_t>(indent) * 2, ' ');
}

}  // namespace

std::string jsonQuote(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      size_t n = utf8Length(text, i);
      // A length of 0 marks a byte that starts no valid sequence. Just that byte is replaced and
      // skipped, so decoding resumes at the next one and valid text after it survives.
      if (n == 0) {
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(text, i, n);
        i += n;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += "\"";
  return out;
}

void Json::write(std::string& out, int indent) const {
  switch (type_) {
    case Type::Null:
      out += "null";
      break;
    case Type::Bool:
      out += bool_ ? "true" : "false";
      break;
    case Type::Number:
      out += std::to_string(number_);
      break;
    case Type::String:
      out += jsonQuote(string_);
      break;
    case Type::Array:
      if (items_.empty()) {
        out += "[]";
        break;
      }
      out += indent < 0 ? "[" : "[\n";
      for (size_t i = 0; i < items_.size(); ++i) {
        indentTo(out, indent + 1);
        // A negative indent is passed on unchanged, because adding one to -1 would give 0 and
        // switch nested values to the pretty layout.
        items_[i].write(out, indent < 0 ? indent : indent + 1);
        if (indent < 0) {
          if (i + 1 < items_.size()) out += ", ";
        } else {
          // The comma goes between items only, since JSON allows none after the last.
          out += i + 1 < items_.size() ? ",\n" : "\n";
        }
      }
      indentTo(out, indent);
      out += "]";
      break;
    case Type::Object:
      if (members_.empty()) {
        out += "{}";
        break;
      }
      out += indent < 0 ? "{" : "{\n";
      for (size_t i = 0; i < members_.size(); ++i) {
        indentTo(out, indent + 1);
        out += jsonQuote(members_[i].first);
        out += ": ";
        members_[i].second.write(out, indent < 0 ? indent : indent + 1);
        if (indent < 0) {
          if (i + 1 < members_.size()) out += ", ";
        } else {
          out += i + 1 < members_.size() ? ",\n" : "\n";
        }
      }
      indentTo(out, indent);
      out += "}";
      break;
  }
}

std::string Json::dump() const {
  std::string out;
  write(out, 0);
  out += "\n";
  return out;
}

std::string Json::dumpLine() const {
  std::string out;
  write(out, -1);
  out += "\n";
  return out;
}

void Json::print(FILE* out) const {
  std::string text = dump();
  fwrite(text.data(), 1, text.size(), out);
}

}  // namespace kpath

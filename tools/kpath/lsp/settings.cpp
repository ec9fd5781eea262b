/*
 * Merges settings sent by a client into the current ones and turns the result into a context.
 * Members are checked by type one after another on a copy, then the combination is checked, and
 * only a copy that passes replaces the caller's settings. A member that is missing or null keeps
 * its earlier value.
 */
#include "lsp/settings.h"

#include "protocol/json_access.h"

namespace kpath {

namespace {

// A list member (array of strings, or one string already joined with sep).
bool listMember(const JsonValue& v, const char* key, char sep, std::string& out,
                std::string& error) {
  const JsonValue* m = v.find(key);
  if (m == nullptr || m->isNull()) return true;
  if (m->isString()) {
    // A string counts as already joined and is taken unchanged, separators included.
    out = m->text;
    return true;
  }
  if (!m->isArray()) {
    error = std::string("setting '") + key + "' must be a list of strings or a string";
    return false;
  }
  std::string joined;
  for (const JsonValue& item : m->items) {
    // An item holding the separator would fall apart when the list is split again: "/a:b" would
    // turn into "/a" and "b". The list ["/a", "/b"] becomes "/a:/b".
    if (!item.isString() || item.text.find(sep) != std::string::npos) {
      error = std::string("setting '") + key + "' must hold strings without '" + sep + "'";
      return false;
    }
    if (!joined.empty()) joined += sep;
    joined += item.text;
  }
  out = joined;
  return true;
}

bool stringMember(const JsonValue& v, const char* key, std::string& out, std::string& error) {
  const JsonValue* m = v.find(key);
  if (m == nullptr || m->isNull()) return true;
  if (!m->isString()) {
    error = std::string("setting '") + key + "' must be a string";
    return false;
  }
  out = m->text;
  return true;
}

// The values are later passed on as C strings, which would end at the first NUL.
bool holdsNul(const Options& o) {
  for (const std::string* s : {&o.pathList, &o.cwd, &o.ext, &o.cache, &o.root}) {
    if (s->find('\0') != std::string::npos) return true;
  }
  return false;
}

}  // namespace

bool applySettings(const JsonValue& given, LspSettings& settings, std::string& error) {
  if (given.isNull()) return true;
  if (!given.isObject()) {
    error = "the settings must be an object";
    return false;
  }
  const JsonValue* nested = objectAt(given, {"kpath"});
  const JsonValue& v = nested != nullptr ? *nested : given;
  LspSettings next = settings;
  Options& o = next.options;
  std::string pathList = o.pathList;
  if (!listMember(v, "path", ':', pathList, error)) return false;
  if (v.find("path") != nullptr && !v.find("path")->isNull()) {
    o.pathList = pathList;
    // Also set for an empty list, so a client can replace the path with an empty one; a null
    // leaves both fields alone.
    o.havePath = true;
  }
  if (!stringMember(v, "cwd", o.cwd, error) || !listMember(v, "extensions", ',', o.ext, error) ||
      !stringMember(v, "cache", o.cache, error) || !stringMember(v, "root", o.root, error)) {
    return false;
  }
  const JsonValue* diagnostics = v.find("diagnostics");
  if (diagnostics != nullptr && !diagnostics->isNull()) {
    if (!diagnostics->isBool()) {
      error = "setting 'diagnostics' must be true or false";
      return false;
    }
    next.diagnostics = diagnostics->boolean;
  }
  if (holdsNul(o)) {
    error = "a setting holds a NUL character";
    return false;
  }
  // Checked on the merged options, not on what was sent: a "cache" sent alone is accepted if
  // "root" was set earlier, and clearing one of the two requires clearing the other.
  if (!o.cache.empty() && o.root.empty()) {
    error = "setting 'cache' needs 'root'";
    return false;
  }
  if (o.cache.empty() && !o.root.empty()) {
    error = "setting 'root' needs 'cache'";
    return false;
  }
  settings = next;
  return true;
}

bool settingsContext(const LspSettings& settings, Context& ctx, std::string& error) {
  // Starts from a fresh context so that nothing from earlier settings remains in it.
  ctx = Context();
  if (!resolveContext(settings.options, ctx, error)) {
    error = "extensions: at least one extension is needed";
    return false;
  }
  return true;
}

}  // namespace kpath

/*
 * Turns name lookups and index queries into the JSON values a language server sends back.
 * Definitions, hovers and diagnostics go through lookUp to gatherWhich and take the first hit as
 * the winner, the later ones as shadowed. Completion and symbols read a NameIndex that must have
 * been built beforehand; completion also reads the private functions of the document's directory.
 * No state is kept between answers. A name that is not found gives an empty list, or null for a
 * hover.
 */
#include "lsp/answers.h"

#include <sys/stat.h>

#include <set>

#include "lsp/uri.h"
#include "names.h"
#include "reports.h"
#include "walk.h"

namespace kpath {

namespace {

// Completion and symbol kinds of the protocol.
enum { kCompletionFunction = 3, kCompletionClass = 7, kCompletionModule = 9 };
// Symbols and completion items are numbered separately in the protocol: a class is 5 here but 7 as
// a completion item, so the two sets must not be mixed.
enum { kSymbolPackage = 4, kSymbolClass = 5, kSymbolFunction = 12 };
enum { kSeverityInformation = 3 };

int completionKind(NameKind kind) {
  switch (kind) {
    case NameKind::Class:
      return kCompletionClass;
    case NameKind::Package:
      return kCompletionModule;
    default:
      return kCompletionFunction;
  }
}

int symbolKind(NameKind kind) {
  switch (kind) {
    case NameKind::Class:
      return kSymbolClass;
    case NameKind::Package:
      return kSymbolPackage;
    default:
      return kSymbolFunction;
  }
}

// The protocol counts both from zero, and character in UTF-16 units, not bytes.
Json position(long line, long character) {
  Json p = Json::object();
  p.set("line", Json::number(line));
  p.set("character", Json::number(character));
  return p;
}

// Text shown as Markdown inline code, fenced with more backticks than any
// run inside it.
std::string markdownCode(const std::string& text) {
  size_t longest = 0;
  size_t run = 0;
  for (char c : text) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  // For a``b the longest run is 2, so the fence is three backticks; text without backticks gets a
  // single one.
  std::string fence(longest + 1, '`');
  // A space keeps a backtick at either end from joining the fence.
  bool pad = !text.empty() && (text.front() == '`' || text.back() == '`');
  // The space goes on both sides even if one end needs it, because Markdown strips one space from
  // each end only when both are there.
  return pad ? fence + " " + text + " " + fence : fence + text + fence;
}

// With all false the caller wants just the winner; with all true the hits also hold the files it
// shadows, in order. Callers test searched as well as hits before using the result.
WhichReport lookUp(Context& ctx, kpPath path, const std::string& dir, const std::string& name,
                   bool all) {
  WhichQuery query;
  query.name = name;
  query.from = dir;
  query.all = all;
  return gatherWhich(ctx, path, query);
}

// Two spellings of one file, as through a symbolic link, match by device and inode. Equal names
// match without touching the disk, and a failed stat counts as different.
bool sameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa;
  struct stat sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// A file directly under the root has "/" as its parent, not an empty string. A name without a
// slash comes back unchanged.
std::string parentOf(const std::string& file) {
  size_t slash = file.rfind('/');
  return slash == 0 ? "/" : file.substr(0, slash);
}

// The name code calls a file by: its name without extension, with the
// packages it lies in before it ("geo.distance"); empty when the file is
// not a program file of the extensions.
std::string callName(Context& ctx, const std::string& file) {
  std::string base = lastComponent(file);
  size_t dot = base.rfind('.');
  // A name whose only dot is its first character has no base name to call, so it is refused like
  // one without an extension.
  if (dot == std::string::npos || dot == 0) return std::string();
  bool program = false;
  for (const std::string& e : ctx.extensionStorage) program = program || base.substr(dot + 1) == e;
  if (!program) return std::string();
  std::string name = base.substr(0, dot);
  std::string dir = parentOf(file);
  // Walks up while the directory name starts with '+': a file f in /p/+geo/+inner becomes inner.f,
  // then geo.inner.f, and the walk stops at p. A bare "+" names no package and ends it too.
  while (true) {
    std::string last = lastComponent(dir);
    if (last.size() < 2 || last[0] != '+') break;
    name = last.substr(1) + "." + name;
    dir = parentOf(dir);
  }
  return name;
}

}  // namespace

Json lineRange(long line, long begin, long end) {
  Json r = Json::object();
  r.set("start", position(line, begin));
  r.set("end", position(line, end));
  return r;
}

Json fileLocation(const std::string& file) {
  Json l = Json::object();
  l.set("uri", Json::string(uriFromFile(file)));
  // An empty range at the very start, since only the file is known and not a line in it.
  l.set("range", lineRange(0, 0, 0));
  return l;
}

Json definitionAnswer(Context& ctx, kpPath path, const std::string& dir, const NameAt& name) {
  Json list = Json::array();
  if (name.text.empty()) return list;
  WhichReport report = lookUp(ctx, path, dir, name.text, false);
  if (report.searched && !report.hits.empty()) list.push(fileLocation(report.hits[0].file));
  return list;
}

Json hoverAnswer(Context& ctx, kpPath path, const std::string& dir, const NameAt& name) {
  if (name.text.empty()) return Json();
  WhichReport report = lookUp(ctx, path, dir, name.text, true);
  if (!report.searched || report.hits.empty()) return Json();
  std::string text = markdownCode(name.text) + " calls " + markdownCode(report.hits[0].file) +
                     " (" + kindsLabel(report.hits[0]) + ")";
  if (report.hits.size() > 1) {
    // The blank line ends the first paragraph, so that the items below are rendered as a list.
    text += "\n\nShadowed, in order:\n";
    for (size_t i = 1; i < report.hits.size(); ++i) {
      text += "\n- " + markdownCode(report.hits[i].file) + " (" + kindsLabel(report.hits[i]) + ")";
    }
  }
  Json contents = Json::object();
  contents.set("kind", Json::string("markdown"));
  contents.set("value", Json::string(text));
  Json hover = Json::object();
  hover.set("contents", contents);
  hover.set("range", lineRange(name.line, name.begin, name.end));
  return hover;
}

// Two sources share one limit and one set of taken keys, so a private function hides a path name
// with the same key.
Json completionAnswer(Context& ctx, kpPath path, const NameIndex& index, const std::string& dir,
                      const NameAt& prefix) {
  Json items = Json::array();
  std::set<std::string> taken;
  bool cut = false;
  // Once the list is full, further names are dropped and only cut records that they existed.
  auto add = [&](const std::string& name, int kind, const std::string& file) {
    if (items.size() == kMaxCompletionItems) {
      cut = true;
      return;
    }
    Json item = Json::object();
    item.set("label", Json::string(name));
    item.set("kind", Json::number(kind));
    item.set("detail", Json::string(file));
    // The edit replaces everything typed of the name, so geo.di becomes geo.distance as a whole.
    // The range has to cover the dotted prefix, because newText repeats it.
    Json edit = Json::object();
    edit.set("range", lineRange(prefix.line, prefix.begin, prefix.end));
    edit.set("newText", Json::string(name));
    item.set("textEdit", edit);
    items.push(item);
  };
  // The directory's private functions come first: they shadow the path's
  // names for code in it.
  if (prefix.text.find('.') == std::string::npos) {
    std::string key = index.keyOf(prefix.text);
    for (const std::string& f : privateFilesOf(findDir(path, dir), ctx.extensionList())) {
      std::string name = withoutExtension(lastComponent(f));
      std::string nameKey = index.keyOf(name);
      // The prefix test comes first, so a name that does not match never enters taken. The insert
      // then fails for a second file with the same key, such as one with another extension.
      if (!startsWith(nameKey, key) || !taken.insert(nameKey).second) continue;
      add(name, kCompletionFunction, f);
    }
  }
  bool more = false;
  // The index applies the limit on its own. With 3 private functions and 200 other names from the
  // index, add drops the last 3 and sets cut.
  for (const IndexedName* n : index.withPrefix(prefix.text, kMaxCompletionItems, more)) {
    if (taken.count(n->key) != 0) continue;
    add(n->name, completionKind(n->kind), n->file);
  }
  cut = cut || more;
  Json list = Json::object();
  list.set("isIncomplete", Json::boolean(cut));
  list.set("items", items);
  return list;
}

Json symbolsAnswer(const NameIndex& index, const std::string& query) {
  Json list = Json::array();
  for (const IndexedName* n : index.matching(query, kMaxWorkspaceSymbols)) {
    Json s = Json::object();
    s.set("name", Json::string(n->name));
    s.set("kind", Json::number(symbolKind(n->kind)));
    s.set("location", fileLocation(n->file));
    // For a package the file is its directory, so the container shown is the directory above it.
    s.set("containerName", Json::string(parentOf(n->file)));
    list.push(s);
  }
  return list;
}

// Looks the document up by the name code would call it by, then finds its place among the hits.
// The lookup starts from no directory, and fewer than two hits mean there is nothing to shadow.
Json shadowingDiagnostics(Context& ctx, kpPath path, const std::string& file,
                          const std::string& text) {
  Json list = Json::array();
  std::string name = callName(ctx, file);
  if (name.empty()) return list;
  WhichReport report = lookUp(ctx, path, std::string(), name, true);
  if (!report.searched || report.hits.size() < 2) return list;
  // The number of hits serves as "not found"; the loop stops at the first hit that is this file.
  size_t self = report.hits.size();
  for (size_t i = 0; i < report.hits.size() && self == report.hits.size(); ++i) {
    if (sameFile(report.hits[i].file, file)) self = i;
  }
  // Other files have this name but the document is not among them, so no shadowing can be claimed
  // for it.
  if (self == report.hits.size()) return list;
  std::string message;
  if (self == 0) {
    message = name + " shadows";
    for (size_t i = 1; i < report.hits.size(); ++i) {
      message += (i == 1 ? " " : ", ") + report.hits[i].file;
    }
  } else {
    // Only the winner shadows the document; the rest are named apart. With three hits and self at
    // 1, the text names hit 0 as the shadowing file and hit 2 as also defined.
    message = name + " is shadowed by " + report.hits[0].file;
    std::string others;
    for (size_t i = 1; i < report.hits.size(); ++i) {
      if (i == self) continue;
      others += (others.empty() ? "" : ", ") + report.hits[i].file;
    }
    if (!others.empty()) message += "; also defined in " + others;
  }
  // The mark covers the first line without its line end. Without a newline nl is npos and substr
  // takes the whole text; an empty text gives an empty range.
  size_t nl = text.find('\n');
  std::string first = text.substr(0, nl);
  if (!first.empty() && first.back() == '\r') first.pop_back();
  Json d = Json::object();
  d.set("range", lineRange(0, 0, utf16Length(first)));
  d.set("severity", Json::number(kSeverityInformation));
  d.set("source", Json::string("kpath"));
  d.set("message", Json::string(message));
  list.push(d);
  return list;
}

}  // namespace kpath

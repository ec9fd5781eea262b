/*
 * Flattens the directories of a path into one list sorted by key, then answers prefix queries by
 * binary search and substring queries by a full scan. Builder collects the names, and build adds
 * their keys and sorts. Both queries depend on that order, since they skip repeats by comparing
 * with the previous key alone. The results point into the list, so they must not be used after the
 * next build.
 */
#include "lsp/name_index.h"

#include <algorithm>

#include "names.h"
#include "walk.h"

namespace kpath {

namespace {

// Appends straight to the index's own list. Keys stay empty until build fills them, and build
// raises position after each path directory.
struct Builder {
  std::vector<IndexedName>& out;
  const char** extensions;
  size_t position;

  void add(const std::string& name, NameKind kind, const std::string& file) {
    IndexedName n;
    n.name = name;
    n.kind = kind;
    n.file = file;
    n.position = position;
    out.push_back(std::move(n));
  }

  // A class directory: its constructor is the file named like the class.
  void addClass(const kpDir& cls, const std::string& name) {
    // The class's own name without package prefix; the match ignores case even in a case-sensitive
    // index.
    std::string base = kpGetBaseDirName(cls);
    std::string constructor;
    for (const std::string& f : filesOf(cls, extensions)) {
      if (lowerCase(withoutExtension(lastComponent(f))) == lowerCase(base)) {
        constructor = f;
        break;
      }
    }
    // Without such a file the class stays in the index and points to its directory.
    add(name, NameKind::Class, constructor.empty() ? dirName(cls) : constructor);
  }

  // The prefix is empty or ends in a dot. A package geo adds geo, then recurses with "geo." to add
  // geo.distance, and an inner package passes on "geo.inner.". Members keep the position of the
  // path directory they were reached from.
  void addMembers(const kpDir& dir, const std::string& prefix) {
    for (const std::string& f : filesOf(dir, extensions)) {
      add(prefix + withoutExtension(lastComponent(f)), NameKind::Function, f);
    }
    for (const kpDir& c : classDirsOf(dir)) addClass(c, prefix + kpGetBaseDirName(c));
    for (const kpDir& p : packageDirsOf(dir)) {
      std::string qualified = prefix + kpGetBaseDirName(p);
      add(qualified, NameKind::Package, dirName(p));
      addMembers(p, qualified + ".");
    }
  }
};

bool byKeyThenPosition(const IndexedName& a, const IndexedName& b) {
  if (a.key != b.key) return a.key < b.key;
  return a.position < b.position;
}

}  // namespace

const char* nameKindLabel(NameKind kind) {
  switch (kind) {
    case NameKind::Class:
      return "class";
    case NameKind::Package:
      return "package";
    default:
      return "function";
  }
}

std::string NameIndex::keyOf(const std::string& text) const {
  return caseSensitive_ ? text : lowerCase(text);
}

void NameIndex::build(kpPath path, const char** extensions, bool caseSensitive) {
  // Must be set before the keys are made below, because keyOf reads it.
  caseSensitive_ = caseSensitive;
  names_.clear();
  Builder builder{names_, extensions, 0};
  for (const kpDir& dir : pathDirs(path)) {
    builder.addMembers(dir, "");
    ++builder.position;
  }
  for (IndexedName& n : names_) n.key = keyOf(n.name);
  // Being stable, the sort keeps the walk's order for equal key and position, so within one
  // directory a function comes before a class or package of the same name.
  std::stable_sort(names_.begin(), names_.end(), byKeyThenPosition);
}

std::vector<const IndexedName*> NameIndex::withPrefix(const std::string& prefix, size_t limit,
                                                      bool& cut) const {
  std::vector<const IndexedName*> out;
  cut = false;
  std::string key = keyOf(prefix);
  // Keys sharing a prefix lie next to each other, so the scan starts at the first key not below it
  // and stops at the first that lacks it. An empty prefix runs over the whole list.
  auto it = std::lower_bound(names_.begin(), names_.end(), key,
                             [](const IndexedName& n, const std::string& k) { return n.key < k; });
  const std::string* last = nullptr;
  for (; it != names_.end() && startsWith(it->key, key); ++it) {
    if (last != nullptr && *last == it->key) continue;
    last = &it->key;
    // Tested after repeats are skipped, so cut means another distinct name: with limit 2, the keys
    // a, a, b give two names and no cut.
    if (out.size() == limit) {
      cut = true;
      break;
    }
    out.push_back(&*it);
  }
  return out;
}

std::vector<const IndexedName*> NameIndex::matching(const std::string& query, size_t limit) const {
  std::string q = lowerCase(query);
  struct Scored {
    int rank;
    const IndexedName* name;
  };
  std::vector<Scored> found;
  const std::string* last = nullptr;
  for (const IndexedName& n : names_) {
    if (last != nullptr && *last == n.key) continue;
    last = &n.key;
    // The query is in lower case, so the names must be too; without case sensitivity the key
    // already is.
    std::string lower = caseSensitive_ ? lowerCase(n.name) : n.key;
    size_t at = lower.find(q);
    if (at == std::string::npos) continue;
    size_t dot = lower.rfind('.');
    // For the query di, distance gets rank 1, geo.distance 2 and geo.redial 3. An empty query is
    // found at 0 in any name, so the shortest names come first.
    int rank = 3;
    if (lower == q) {
      rank = 0;
    } else if (at == 0) {
      rank = 1;
    } else if (dot != std::string::npos && lower.compare(dot + 1, q.size(), q) == 0) {
      rank = 2;
    }
    found.push_back({rank, &n});
  }
  std::stable_sort(found.begin(), found.end(), [](const Scored& a, const Scored& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    return a.name->name.size() < b.name->name.size();
  });
  std::vector<const IndexedName*> out;
  // The limit applies only after ranking, so a good match late in key order is not lost.
  for (size_t i = 0; i < found.size() && i < limit; ++i) out.push_back(found[i].name);
  return out;
}

}  // namespace kpath

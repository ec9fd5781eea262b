// The names code can call along a path, sorted for prefix and substring
// queries: functions, class constructors, packages, and package members
// with dots (geo.distance, geo.Point, geo.inner). Built from the path's
// directories in order; the server builds it again after the path reports
// any change, so between changes a query costs a binary search instead of
// a walk of every directory.
#ifndef KPATH_LSP_NAME_INDEX_H
#define KPATH_LSP_NAME_INDEX_H

#include <stddef.h>

#include <string>
#include <vector>

#include "bxkpath.h"

namespace kpath {

enum class NameKind { Function, Class, Package };

struct IndexedName {
  std::string name;  // as code writes it: "area", "geo.Point"
  std::string key;   // what queries compare: the name, in lower case unless case matters
  NameKind kind = NameKind::Function;
  std::string file;     // the file it calls (a package: its directory)
  size_t position = 0;  // the order of the path directory it comes from
};

class NameIndex {
 public:
  // Walks every directory of path. caseSensitive: names compare letter
  // for letter.
  void build(kpPath path, const char** extensions, bool caseSensitive);

  // The names beginning with prefix, each once (the first along the path
  // wins), in key order; at most limit, with cut set when there were more.
  std::vector<const IndexedName*> withPrefix(const std::string& prefix, size_t limit,
                                             bool& cut) const;
  // The names holding query (ignoring case), best first: the name itself,
  // then names beginning with it, then names whose last part after a dot
  // begins with it, then the rest; shorter first within each. At most limit.
  std::vector<const IndexedName*> matching(const std::string& query, size_t limit) const;

  size_t size() const { return names_.size(); }
  // The key a text has under this index's case rule.
  std::string keyOf(const std::string& text) const;

 private:
  std::vector<IndexedName> names_;  // by key, then position
  bool caseSensitive_ = false;
};

// "function", "class" or "package".
const char* nameKindLabel(NameKind kind);

}  // namespace kpath

#endif

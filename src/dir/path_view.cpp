// The directory layer's view of its path: the parts that need no more
// than the directory items themselves.
#include "dir/path_view.h"

#include <string.h>

#include "dir/items.h"
#include "names/path_strings.h"

PathView::~PathView() = default;

NullDirItemInfo* PathView::nullDir() const {
  if (dirItems.empty() || dirItems[0]->itemClass != ItemClass::NullDir) return nullptr;
  return static_cast<NullDirItemInfo*>(dirItems[0]);
}

bool PathView::startsFrozen(const char* fullName) const {
  if (preFrozenPrefix == nullptr) return false;
  if (preFrozenPrefix[0] == '\0') return true;
  size_t n = strlen(preFrozenPrefix);
  return compareNamePrefix(preFrozenPrefix, fullName, n, caseSensitive) == 0;
}

void PathView::itemDestroyed() {
  if (liveItems_ > 0) --liveItems_;
  if (deleted_ && liveItems_ == 0) delete this;
}

void PathView::freeWithLastItem() { deleted_ = true; }

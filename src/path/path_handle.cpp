// kpPath: the counted handle on a path object.
#include "path/path_mgr.h"

kpPath::kpPath(PathMgr* mgr) : mgr_(nullptr) {
  if (mgr == nullptr || !mgr->valid) return;
  mgr_ = mgr;
  if (!mgr->dying) ++mgr->refCount;
}

kpPath::kpPath(const kpPath& other) : mgr_(other.mgr_) {
  if (mgr_ != nullptr && !mgr_->dying) ++mgr_->refCount;
}

kpPath::~kpPath() { release(); }

void releasePathRef(PathMgr* mgr) {
  if (mgr == nullptr || mgr->dying) return;
  if (--mgr->refCount == 0) {
    // While dying, handles made and dropped by the deletion itself (inside
    // listener calls, for example) leave the count alone.
    mgr->dying = true;
    mgr->deleteSelf();
  }
}

void kpPath::release() {
  PathMgr* mgr = mgr_;
  mgr_ = nullptr;
  releasePathRef(mgr);
}

kpPath& kpPath::copy(const kpPath& other) {
  if (&other == this || other.mgr_ == mgr_) return *this;
  PathMgr* next = other.mgr_;
  if (next != nullptr && !next->dying) ++next->refCount;
  release();
  mgr_ = next;
  return *this;
}

kpPath& kpPath::operator=(PathMgr* mgr) {
  if (mgr == mgr_) return *this;
  if (mgr != nullptr && !mgr->dying) ++mgr->refCount;
  release();
  mgr_ = mgr;
  return *this;
}

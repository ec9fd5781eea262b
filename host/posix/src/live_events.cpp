// The live mode's reading of the event queue: what each event means for
// the directories it concerns, lost events, and the marks set on the live
// paths.
#if defined(__linux__)

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "live_host.h"
#include "posix_limits.h"

namespace bxposix {

namespace {

// The entry events that make a name appear in its directory or go.
constexpr uint32_t kAppearing = IN_CREATE | IN_MOVED_TO;
constexpr uint32_t kVanishing = IN_DELETE | IN_MOVED_FROM;
// The watched directory itself is gone from its name, or its watch is.
constexpr uint32_t kSelfGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

std::string childOf(const std::string& dir, const char* entry) {
  return dir == "/" ? "/" + std::string(entry) : dir + "/" + entry;
}

}  // namespace

bool LiveHost::mountsChanged() {
  if (mountsFd_ < 0) return false;
  struct pollfd p = {mountsFd_, POLLPRI, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR)) != 0;
}

void LiveHost::noteEntry(const std::string& dir, const char* entry, bool appeared, Reading& r) {
  // Names that begin with a dot are never listed (editors' lock and swap
  // files among them): their coming and going changes nothing.
  if (entry[0] == '.') return;
  std::string child = childOf(dir, entry);
  // A watched directory (or a link to one) under that name may have been
  // replaced without an event of its own.
  if (dirs_.count(child) != 0) r.recheck.insert(child);
  auto& trails = r.trails[dir];
  auto found = trails.find(entry);
  if (found == trails.end()) {
    trails.emplace(entry, NameTrail{appeared, appeared});
  } else {
    found->second.lastAppeared = appeared;
  }
}

void LiveHost::takeEvent(const struct inotify_event* ev, Reading& r) {
  if ((ev->mask & IN_Q_OVERFLOW) != 0) {
    ++overflows_;
    r.everything = true;
    return;
  }
  auto above = belowWatch_.find(ev->wd);
  bool isAncestor = above != belowWatch_.end();
  if (isAncestor) {
    std::vector<std::string> names = above->second;  // the call may drop the entry
    takeAncestorEvent(ev, names, r);
  }
  auto found = namesOfWatch_.find(ev->wd);
  if (found == namesOfWatch_.end()) {
    if (isAncestor) return;
    // The last events of a watch this host released are expected; any other
    // unknown watch means the table and the kernel disagree.
    if (retired_.count(ev->wd) != 0) {
      if ((ev->mask & IN_IGNORED) != 0) retired_.erase(ev->wd);
      return;
    }
    r.everything = true;
    return;
  }
  const std::vector<std::string>& names = found->second;
  if ((ev->mask & kSelfGone) != 0) {
    for (const std::string& n : names) r.lost.insert(n);
    if ((ev->mask & IN_IGNORED) != 0) {
      // The kernel dropped the watch: no name leads to it any more.
      for (const std::string& n : names) entryFor(n).wd = -1;
      namesOfWatch_.erase(found);
      ++released_;
    }
    return;
  }
  if (ev->len == 0 || ev->name[0] == '\0') {
    // The directory's own attributes: it may have become unreadable, or
    // readable again.
    if ((ev->mask & IN_ATTRIB) != 0) {
      for (const std::string& n : names) r.recheck.insert(n);
    }
    return;
  }
  bool isDir = (ev->mask & IN_ISDIR) != 0;
  for (const std::string& dir : names) {
    if ((ev->mask & kAppearing) != 0) noteEntry(dir, ev->name, true, r);
    if ((ev->mask & kVanishing) != 0) noteEntry(dir, ev->name, false, r);
    if ((ev->mask & (IN_CLOSE_WRITE | IN_ATTRIB)) != 0 && !isDir && followFiles_ &&
        isProgramFileName(ev->name)) {
      r.edited.insert(childOf(dir, ev->name));
    }
  }
}

void LiveHost::takeAncestorEvent(const struct inotify_event* ev,
                                 const std::vector<std::string>& names, Reading& r) {
  if (ev->len != 0) return;  // an entry of it: only its own changes count
  bool gone = (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) != 0;
  if (!gone && (ev->mask & IN_ATTRIB) == 0) return;
  // Every directory below is looked at again: its name may lead elsewhere,
  // nowhere, or no longer be readable.
  for (const std::string& above : names) {
    std::string prefix = above + "/";
    for (auto& d : dirs_) {
      if (d.first.compare(0, prefix.size(), prefix) == 0) r.recheck.insert(d.first);
    }
    if (gone) ancestors_[above] = -1;
  }
  if (gone) {
    // Asked for again below when the directories under it are watched.
    auto it = belowWatch_.find(ev->wd);
    if (it != belowWatch_.end()) belowWatch_.erase(it);
    if ((ev->mask & IN_IGNORED) == 0 && namesOfWatch_.count(ev->wd) == 0) {
      inotify_rm_watch(queueFd_, ev->wd);
      retired_.insert(ev->wd);
    }
  }
}

bool LiveHost::readEvents(Reading& r) {
  alignas(struct inotify_event) char buffer[kLiveEventBufferBytes];
  int interrupted = 0;
  for (;;) {
    ssize_t n = read(queueFd_, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      if (errno == EINTR && ++interrupted <= kMaxInterruptedRetries) continue;
      ++overflows_;  // a read error loses whatever was queued
      r.everything = true;
      return false;
    }
    if (n == 0) return true;
    size_t offset = 0;
    size_t size = static_cast<size_t>(n);
    while (offset + sizeof(struct inotify_event) <= size) {
      const auto* ev = reinterpret_cast<const struct inotify_event*>(buffer + offset);
      size_t length = sizeof(struct inotify_event) + ev->len;
      if (offset + length > size) break;  // never split by the kernel
      takeEvent(ev, r);
      offset += length;
    }
  }
}

bool LiveHost::drain() {
  if (queueFd_ < 0 || draining_) return false;
  forgetRemovedPaths();
  if (queueFd_ < 0) return false;
  draining_ = true;
  Reading r;
  if (mountsChanged()) {
    ++mountChanges_;
    r.everything = true;
  }
  readEvents(r);
  // A name's net change: one that first appeared and then went within this
  // reading was never there for the library (a lock or temporary file).
  for (auto& dir : r.trails) {
    for (auto& name : dir.second) {
      if (!(name.second.firstAppeared && !name.second.lastAppeared)) {
        r.changed.insert(dir.first);
        break;
      }
    }
  }
  if (r.everything) {
    for (auto& d : dirs_) r.recheck.insert(d.first);
    // Edits of followed files may be among the lost events.
    for (auto& f : files_) f.second.dirty = true;
  }
  for (const std::string& name : r.lost) {
    ++rechecks_;
    look(name, entryFor(name));
    r.changed.insert(name);
  }
  for (const std::string& name : r.recheck) {
    if (r.lost.count(name) != 0) continue;
    ++rechecks_;
    if (lookAgain(name, entryFor(name))) r.changed.insert(name);
  }
  // The polled directories, as polling would at the start of the refresh.
  std::vector<DirEntry*> polled(polled_.begin(), polled_.end());
  for (DirEntry* e : polled) {
    if (r.lost.count(*e->name) != 0 || r.recheck.count(*e->name) != 0) continue;
    if (pollOnce(*e)) r.changed.insert(*e->name);
  }
  bool marked = false;
  for (const std::string& name : r.changed) {
    auto found = dirs_.find(name);
    if (found == dirs_.end()) continue;
    // The stamp follows the directory; the mark below makes the change seen
    // even when the stamp, in seconds, did not move.
    if (r.lost.count(name) == 0 && r.recheck.count(name) == 0 &&
        found->second.state == kWatchedState) {
      lookAgain(name, found->second);
    }
    marked = markChanged(name) || marked;
  }
  for (const std::string& file : r.edited) {
    auto found = files_.find(file);
    if (found != files_.end()) found->second.dirty = true;
    markEdited(file);
    marked = true;
  }
  draining_ = false;
  return marked;
}

bool LiveHost::markChanged(const std::string& dir) {
  bool marked = false;
  for (LivePath& p : paths_) {
    if (p.removed) continue;
    kpDir item = kpFindDirFullName(p.interest.path, dir.c_str());
    if (kpGetDirType(item) == kpDirNone) continue;
    kpSetDirChanged(item);
    marked = true;
  }
  return marked;
}

void LiveHost::markEdited(const std::string& file) {
  size_t slash = file.rfind('/');
  std::string dir = slash == 0 ? std::string("/") : file.substr(0, slash);
  for (LivePath& p : paths_) {
    if (p.removed) continue;
    if (kpGetDirType(kpFindDirFullName(p.interest.path, dir.c_str())) == kpDirNone) continue;
    kpSetFullnameChanged(p.interest.path, file.c_str());
  }
}

}  // namespace bxposix

#endif

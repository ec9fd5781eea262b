// The live mode's table of directories: watching, looking at a directory,
// and the time stamps answered from the table.
#if defined(__linux__)

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "live_fs_kind.h"
#include "live_host.h"
#include "posix_limits.h"
#include "warnings.h"

namespace bxposix {

namespace {

// Directory-entry events, the directory's own end and its own attributes
// (a chmod can make it unreadable); no open, access or write events of the
// files inside.
constexpr uint32_t kDirEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR |
                                IN_EXCL_UNLINK;
// Added when program files are followed: written and closed (attribute
// changes, touch and chmod, come with kDirEvents).
constexpr uint32_t kFileEvents = IN_CLOSE_WRITE;
// The directories above a path directory: moved, removed, or their
// permissions changed, the path directory's name leads elsewhere or
// nowhere without an event of its own. Added to whatever mask a directory
// that is also listed has.
constexpr uint32_t kAncestorEvents =
    IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR | IN_MASK_ADD;

const char* const kMountTable = "/proc/self/mountinfo";

int statRetrying(const char* name, struct stat* st) {
  int result;
  int interrupted = 0;
  do {
    result = stat(name, st);
  } while (result != 0 && errno == EINTR && ++interrupted <= kMaxInterruptedRetries);
  return result;
}

DirIdentity identityOf(const struct stat& st) {
  DirIdentity id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.modified = st.st_mtim;
  id.changed = st.st_ctim;
  id.exists = true;
  return id;
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::string parentOf(const std::string& name) {
  size_t slash = name.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : name.substr(0, slash);
}

}  // namespace

bool isProgramFileName(const std::string& name) {
  size_t n = name.size();
  return n >= 3 && name[n - 2] == '.' && (name[n - 1] == 'k' || name[n - 1] == 'p');
}

bool DirIdentity::operator==(const DirIdentity& o) const {
  if (exists != o.exists) return false;
  if (!exists) return true;
  return device == o.device && inode == o.inode && sameTime(modified, o.modified) &&
         sameTime(changed, o.changed);
}

LiveHost& LiveHost::instance() {
  // Never destroyed: paths may still be torn down at exit.
  static LiveHost* host = new LiveHost();
  return *host;
}

bool LiveHost::open() {
  if (queueFd_ >= 0) return true;
  queueFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (queueFd_ < 0) return false;
  // A mount or unmount anywhere shows as a priority event on the mount
  // table; a directory mounted over sends no inotify event of its own.
  mountsFd_ = ::open(kMountTable, O_RDONLY | O_CLOEXEC);
  if (mountsFd_ >= 0) {
    struct pollfd p = {mountsFd_, POLLPRI, 0};
    poll(&p, 1, 0);  // takes the current table as seen
  }
  return true;
}

void LiveHost::close() {
  for (int fd : {waitFd_, waitMountsFd_, mountsFd_, queueFd_}) {
    if (fd >= 0) ::close(fd);
  }
  waitFd_ = waitMountsFd_ = mountsFd_ = queueFd_ = -1;
  byName_.clear();
  polled_.clear();
  asked_.clear();
  askedNames_.clear();
  nextAsked_ = 0;
  dirs_.clear();
  ancestors_.clear();
  belowWatch_.clear();
  namesOfWatch_.clear();
  retired_.clear();
  files_.clear();
  followFiles_ = false;
  memset(counts_, 0, sizeof counts_);
  memset(warned_, 0, sizeof warned_);
}

int LiveHost::waitDescriptor() {
  if (queueFd_ < 0) return -1;
  if (waitFd_ >= 0) return waitFd_;
  waitFd_ = epoll_create1(EPOLL_CLOEXEC);
  if (waitFd_ < 0) return queueFd_;
  struct epoll_event ev;
  memset(&ev, 0, sizeof ev);
  ev.events = EPOLLIN;
  ev.data.fd = queueFd_;
  epoll_ctl(waitFd_, EPOLL_CTL_ADD, queueFd_, &ev);
  // A view of the mount table of its own, so that waiting on it does not
  // take the drain's notice of a mount change.
  waitMountsFd_ = ::open(kMountTable, O_RDONLY | O_CLOEXEC);
  if (waitMountsFd_ >= 0) {
    ev.events = EPOLLPRI;
    ev.data.fd = waitMountsFd_;
    epoll_ctl(waitFd_, EPOLL_CTL_ADD, waitMountsFd_, &ev);
  }
  return waitFd_;
}

void LiveHost::followFiles() {
  if (followFiles_) return;
  followFiles_ = true;
  // Watches made so far get the file events too: adding a watch again for
  // the same directory replaces its mask and keeps its number.
  for (auto& d : dirs_) {
    if (d.second.state == kWatchedState) look(d.first, d.second);
  }
}

DirEntry& LiveHost::entryFor(const std::string& name) {
  auto found = dirs_.find(name);
  if (found != dirs_.end()) return found->second;
  auto made = dirs_.emplace(name, DirEntry()).first;
  byName_[std::string_view(made->first)] = &made->second;
  DirEntry& e = made->second;
  e.name = &made->first;
  ++counts_[e.state];
  polled_.insert(&e);
  return e;
}

void LiveHost::setState(DirEntry& e, int state) {
  int from = e.state == kWatchedState ? kpPosixPollReasonCount : e.state;
  int to = state == kWatchedState ? kpPosixPollReasonCount : state;
  --counts_[from];
  ++counts_[to];
  e.state = state;
  if (state == kWatchedState) {
    polled_.erase(&e);
  } else {
    polled_.insert(&e);
  }
}

void LiveHost::bindWatch(const std::string& name, DirEntry& e, int wd) {
  if (e.wd == wd) return;
  unbindWatch(name, e);
  e.wd = wd;
  namesOfWatch_[wd].push_back(name);
  retired_.erase(wd);
}

void LiveHost::unbindWatch(const std::string& name, DirEntry& e) {
  if (e.wd < 0) return;
  auto found = namesOfWatch_.find(e.wd);
  if (found != namesOfWatch_.end()) {
    std::vector<std::string>& names = found->second;
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) {
        names.erase(names.begin() + static_cast<long>(i));
        break;
      }
    }
    if (names.empty()) {
      // No name leads to that watch any more (the directory moved away):
      // release it; its last event (IN_IGNORED) is then expected.
      namesOfWatch_.erase(found);
      inotify_rm_watch(queueFd_, e.wd);
      retired_.insert(e.wd);
      ++released_;
    }
  }
  e.wd = -1;
}

int LiveHost::unwatchableReason(const std::string& name) {
  FsKind kind = fileSystemKind(name.c_str());
  if (kind == FsKind::Remote) return kpPosixPolledRemote;
  if (kind == FsKind::Special) return kpPosixPolledSpecial;
  if (kind == FsKind::Unknown) return kpPosixPolledMissing;
  // A watch follows the directory, not its name: a symbolic link on the way
  // that is pointed elsewhere sends no event. Below a watched directory the
  // last component is covered by the parent's events; otherwise the whole
  // name must be free of links.
  std::string parent = parentOf(name);
  auto up = dirs_.find(parent);
  if (up != dirs_.end() && up->second.state == kWatchedState) return kWatchedState;
  if (up != dirs_.end() && up->second.state == kpPosixPolledLinked) return kpPosixPolledLinked;
  char resolved[PATH_MAX];
  if (realpath(name.c_str(), resolved) == nullptr) return kpPosixPolledMissing;
  return name == resolved ? kWatchedState : kpPosixPolledLinked;
}

int LiveHost::addWatch(const std::string& name) {
  ++watchRequests_;
  if (failFrom_ != 0 && watchRequests_ >= failFrom_) {
    errno = failError_;
    return -1;
  }
  uint32_t mask = kDirEvents | (followFiles_ ? kFileEvents : 0u);
  return inotify_add_watch(queueFd_, name.c_str(), mask);
}

bool LiveHost::watchAncestors(const std::string& name) {
  // Below a watched directory the chain above is watched already.
  std::string parent = parentOf(name);
  auto up = dirs_.find(parent);
  if (up != dirs_.end() && up->second.state == kWatchedState) return true;
  for (; !parent.empty() && parent != "/"; parent = parentOf(parent)) {
    auto known = ancestors_.find(parent);
    if (known != ancestors_.end() && known->second >= 0) return true;  // and the rest above it
    ++watchRequests_;
    int wd = failFrom_ != 0 && watchRequests_ >= failFrom_
                 ? (errno = failError_, -1)
                 : inotify_add_watch(queueFd_, parent.c_str(), kAncestorEvents);
    ancestors_[parent] = wd;
    if (wd < 0) return false;  // errno says why
    belowWatch_[wd].push_back(parent);
    retired_.erase(wd);
  }
  return true;
}

void LiveHost::failWatchesFrom(unsigned long long nth, int error) {
  watchRequests_ = 0;
  failFrom_ = nth;
  failError_ = error;
}

bool LiveHost::lookAgain(const std::string& name, DirEntry& e) {
  if (e.state != kWatchedState || e.wd < 0) return look(name, e);
  // The watch stays valid while the name leads to the same directory.
  struct stat st;
  // It must still be one that can be listed and entered (a chmod).
  if (statRetrying(name.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_dev != e.seen.device ||
      st.st_ino != e.seen.inode || access(name.c_str(), R_OK | X_OK) != 0) {
    return look(name, e);
  }
  DirIdentity before = e.seen;
  e.seen = identityOf(st);
  e.stamp = static_cast<long>(st.st_mtime);
  return e.seen != before;
}

bool LiveHost::look(const std::string& name, DirEntry& e) {
  DirIdentity before = e.seen;
  bool limited = e.state == kpPosixPolledWatchLimit || e.state == kpPosixPolledNoMemory;
  // Nothing released since the kernel refused: do not ask again.
  int reason = limited && released_ == e.refusedAt ? e.state : unwatchableReason(name);
  if (reason == kWatchedState) {
    int wd = addWatch(name);
    if (wd >= 0) {
      bindWatch(name, e, wd);
    }
    // Without its chain above watched, a moved parent would go unseen.
    if (wd >= 0 && !watchAncestors(name)) wd = -1;
    if (wd < 0) {
      int error = errno;
      unbindWatch(name, e);
      if (error == ENOSPC) {
        reason = kpPosixPolledWatchLimit;
      } else if (error == ENOMEM) {
        reason = kpPosixPolledNoMemory;
      } else if (error == ENOENT || error == ENOTDIR) {
        reason = kpPosixPolledMissing;
      } else {
        reason = kpPosixPolledRefused;
      }
      e.refusedAt = released_;
    }
  } else {
    unbindWatch(name, e);
  }
  // The look comes after the watch: whatever changes later sends an event.
  struct stat st;
  if (statRetrying(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    e.seen = identityOf(st);
    e.stamp = static_cast<long>(st.st_mtime);
    // A watch needs read permission only; a watched directory is one that
    // can be listed and entered too (kpPosixLiveKnowsAccessible).
    if (reason == kWatchedState && access(name.c_str(), R_OK | X_OK) != 0) {
      unbindWatch(name, e);
      reason = kpPosixPolledRefused;
    }
  } else {
    e.seen = DirIdentity();
    e.stamp = 0;
    unbindWatch(name, e);
    reason = kpPosixPolledMissing;
  }
  setState(e, reason);
  if (e.state != kWatchedState) dirtyFilesOf(name);
  return e.seen != before;
}

bool LiveHost::pollOnce(DirEntry& e) {
  const std::string& name = *e.name;
  bool limited = e.state == kpPosixPolledWatchLimit || e.state == kpPosixPolledNoMemory;
  // A missing directory may exist again, a refused watch may have room now.
  if (e.state == kpPosixPolledMissing || (limited && released_ != e.refusedAt)) {
    return look(name, e);
  }
  // What the directory's file system is does not change until the mount
  // table does (every directory is looked at again then): one stat, as
  // without events, compared to the nanosecond and by inode, so a link
  // pointed to another directory of the same age is seen too.
  struct stat st;
  if (statRetrying(name.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return look(name, e);
  DirIdentity before = e.seen;
  e.seen = identityOf(st);
  e.stamp = static_cast<long>(st.st_mtime);
  return e.seen != before;
}

bool LiveHost::knowsAccessible(const char* dirName) const {
  auto found = byName_.find(std::string_view(dirName));
  return found != byName_.end() && found->second->state == kWatchedState;
}

void LiveHost::beforeListing(const char* dirName) {
  std::string name(dirName);
  DirEntry& e = entryFor(name);
  if (e.state != kWatchedState) look(name, e);
}

DirEntry* LiveHost::findAsked(const char* name) {
  size_t length = strlen(name);
  if (nextAsked_ < asked_.size()) {
    const AskedSlot& next = asked_[nextAsked_];
    if (next.length == length && memcmp(askedNames_.data() + next.offset, name, length) == 0) {
      ++nextAsked_;
      return next.entry;
    }
  }
  auto found = byName_.find(std::string_view(name));
  if (found == byName_.end()) return nullptr;
  DirEntry* e = found->second;
  if (e->askedAt == static_cast<size_t>(-1)) {
    e->askedAt = asked_.size();
    asked_.push_back(AskedSlot{askedNames_.size(), length, e});
    askedNames_.insert(askedNames_.end(), name, name + length);
  }
  nextAsked_ = e->askedAt + 1;
  return e;
}

long LiveHost::modificationTime(const char* name) {
  DirEntry* known = findAsked(name);
  if (known != nullptr) {
    DirEntry& e = *known;
    // No system call: a watched directory's stamp moves with its events,
    // a polled one's is taken at the start of every refresh (drain).
    return e.stamp;
  }
  std::string key(name);
  if (followFiles_ && isProgramFileName(key)) {
    std::string dir = parentOf(key);
    auto holder = dirs_.find(dir);
    if (holder != dirs_.end() && holder->second.state == kWatchedState) return fileStamp(key, dir);
  }
  struct stat st;
  if (statRetrying(name, &st) != 0) return 0;
  if (!S_ISDIR(st.st_mode)) return static_cast<long>(st.st_mtime);
  // A directory read before the path went live: watched from now on; the
  // library compares this first answer with what it recorded.
  DirEntry& e = entryFor(key);
  look(key, e);
  findAsked(name);  // takes its place in the order
  return e.stamp;
}

long LiveHost::fileStamp(const std::string& name, const std::string&) {
  auto found = files_.find(name);
  if (found != files_.end() && !found->second.dirty) return found->second.answered;
  struct stat st;
  if (statRetrying(name.c_str(), &st) != 0) return 0;  // gone: asked again next time
  long now = static_cast<long>(st.st_mtime);
  if (found == files_.end()) {
    files_[name] = FileEntry{now, false};
    return now;
  }
  // An edit within the second of the last answer keeps st_mtime: one more
  // second still says that the file changed.
  FileEntry& f = found->second;
  f.answered = now > f.answered ? now : f.answered + 1;
  f.dirty = false;
  return f.answered;
}

void LiveHost::dirtyFilesOf(const std::string& dir) {
  std::string prefix = dir + "/";
  for (auto it = files_.lower_bound(prefix);
       it != files_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    it->second.dirty = true;
  }
}

void LiveHost::status(kpPosixLiveStatus* out) const {
  memset(out, 0, sizeof *out);
  out->active = queueFd_ >= 0;
  out->watched = counts_[kpPosixPollReasonCount];
  for (int i = 0; i < kpPosixPollReasonCount; ++i) out->polled[i] = counts_[i];
  out->overflows = overflows_;
  out->mountChanges = mountChanges_;
  out->rechecks = rechecks_;
}

void LiveHost::warnPolledIfChanged() {
  // Missing and unreadable directories are no fallback: the library reports
  // them itself ("Cannot read directory ...").
  static const char* const kReasons[kpPosixPollReasonCount] = {
      "the watch limit was reached (fs.inotify.max_user_watches)",
      "the kernel had no memory for a watch",
      "on a network, FUSE or overlay file system",
      "on a special file system",
      "reached through a symbolic link",
      nullptr,
      nullptr};
  // Only more polled directories than ever warned of make a new warning:
  // directories that become watchable again are no news to warn of.
  bool grown = false;
  unsigned long total = 0;
  for (int i = 0; i < kpPosixPollReasonCount; ++i) {
    if (kReasons[i] == nullptr) continue;
    grown = grown || counts_[i] > warned_[i];
    if (counts_[i] > warned_[i]) warned_[i] = counts_[i];
    total += counts_[i];
  }
  if (!grown || total == 0) return;
  std::string text = std::to_string(total) + (total == 1 ? " directory is" : " directories are") +
                     " polled instead of watched:";
  const char* separator = " ";
  for (int i = 0; i < kpPosixPollReasonCount; ++i) {
    if (kReasons[i] == nullptr || counts_[i] == 0) continue;
    text += separator + std::to_string(counts_[i]) + " " + kReasons[i];
    separator = "; ";
  }
  sendWarning(text.c_str());
}

}  // namespace bxposix

#endif

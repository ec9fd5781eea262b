// The event-backed ("live") mode of the POSIX host: one inotify instance
// for the process, a table of every directory a live path has shown it,
// and the reading of the events into marks on the live paths.
//
// A directory is watched before it is read or its time stamp is taken, so a
// change made while it is read reaches the queue. A watched directory
// answers its time stamp from the table; the events of a directory mark it
// changed on every live path that holds it (kpSetDirChanged), so a change
// within the second of the last reading is seen although the stamp, in
// seconds, may not move. A directory that cannot be watched keeps a reason
// and is polled with stat.
#ifndef BXKPATH_POSIX_LIVE_HOST_H
#define BXKPATH_POSIX_LIVE_HOST_H

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../include/bxkpath/posix_host.h"

namespace bxposix {

// What tells two states of a directory apart without reading it: a new
// inode (replaced, mounted over) or a new modification or change time.
struct DirIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  struct timespec modified = {0, 0};
  struct timespec changed = {0, 0};
  bool exists = false;

  bool operator==(const DirIdentity& o) const;
  bool operator!=(const DirIdentity& o) const { return !(*this == o); }
};

// kpPosixPollReason values, or kWatchedState for a directory answered from
// events.
constexpr int kWatchedState = -1;

struct DirEntry {
  int wd = -1;  // the watch, -1 while polled
  int state = kpPosixPolledMissing;
  long stamp = 0;                            // answered while watched: st_mtime of the last look
  DirIdentity seen;                          // at the last look
  unsigned long long refusedAt = 0;          // watches released when the kernel refused one
  const std::string* name = nullptr;         // the table's key
  size_t askedAt = static_cast<size_t>(-1);  // place in the order of the library's questions
};

// The last time stamp answered for a followed program file; dirty once an
// event concerned it, so the next answer looks again.
struct FileEntry {
  long answered = 0;
  bool dirty = false;
};

class LiveHost {
 public:
  static LiveHost& instance();

  bool open();   // the inotify instance; false where none can be made
  void close();  // releases every watch and the table
  bool isOpen() const { return queueFd_ >= 0; }
  int waitDescriptor();

  void followFiles();
  bool followsFiles() const { return followFiles_; }

  // The callbacks' answers.
  long modificationTime(const char* name);
  void beforeListing(const char* dirName);

  bool knowsAccessible(const char* dirName) const;

  // Reads every pending event; marks what changed on the live paths.
  bool drain();

  void addPath(kpPath path);
  void removePath(const PathMgr* path);
  void forgetRemovedPaths();
  bool hasPaths() const { return !paths_.empty(); }
  bool holdsPath(const PathMgr* path) const;

  void status(kpPosixLiveStatus* out) const;
  // One warning when the polled counts moved since the last one.
  void warnPolledIfChanged();

  // Test seam: every watch request from the nth on fails with error (0: off).
  void failWatchesFrom(unsigned long long nth, int error);

 private:
  struct LivePath {
    kpRegisteredInterest interest;
    bool removed = false;
  };
  // What the events of one reading did to one directory's entries: for each
  // name, whether its first event showed it appear and whether its last did.
  struct NameTrail {
    bool firstAppeared;
    bool lastAppeared;
  };
  struct Reading {
    bool everything = false;
    std::set<std::string> lost;     // watch gone: look again, changed
    std::set<std::string> recheck;  // may have changed: look again
    std::set<std::string> changed;
    std::set<std::string> edited;
    std::map<std::string, std::map<std::string, NameTrail>> trails;
  };

  DirEntry& entryFor(const std::string& name);
  DirEntry* findAsked(const char* name);
  void setState(DirEntry& e, int state);
  void bindWatch(const std::string& name, DirEntry& e, int wd);
  void unbindWatch(const std::string& name, DirEntry& e);
  // Watches (or classifies as polled) name and looks at it; true when what
  // it saw differs from the last look.
  bool look(const std::string& name, DirEntry& e);
  // As look, keeping the watch when the name still leads to the directory
  // it watches.
  bool lookAgain(const std::string& name, DirEntry& e);
  // Looks at a polled directory as polling would, more closely; true when
  // it changed.
  bool pollOnce(DirEntry& e);
  int unwatchableReason(const std::string& name);
  // Watches the directories above a path directory (kAncestorEvents).
  // False, with errno set, when one of them cannot be watched.
  bool watchAncestors(const std::string& name);
  int addWatch(const std::string& name);
  long fileStamp(const std::string& name, const std::string& dir);

  bool readEvents(Reading& r);
  void takeEvent(const struct inotify_event* ev, Reading& r);
  void takeAncestorEvent(const struct inotify_event* ev, const std::vector<std::string>& names,
                         Reading& r);
  void noteEntry(const std::string& dir, const char* entry, bool appeared, Reading& r);
  bool mountsChanged();
  bool markChanged(const std::string& dir);
  void markEdited(const std::string& file);
  void dirtyFilesOf(const std::string& dir);

  int queueFd_ = -1;
  int mountsFd_ = -1;  // the drain's own view of /proc/self/mountinfo
  int waitFd_ = -1;    // epoll over the queue and a second mountinfo view
  int waitMountsFd_ = -1;
  bool followFiles_ = false;
  bool draining_ = false;
  std::unordered_map<std::string, DirEntry> dirs_;  // entries are never erased, only cleared
  // The same entries by a view of their name, looked up without copying the
  // name the library passes.
  std::unordered_map<std::string_view, DirEntry*> byName_;
  // The order in which the library asked for the stamps: a refresh walks
  // the directories in the same order every time, so the next question is
  // most often about the entry after the last one asked for.
  // Each with its name copied into one buffer in that order, so that
  // checking the next question reads memory front to back.
  struct AskedSlot {
    size_t offset;
    size_t length;
    DirEntry* entry;
  };
  std::vector<AskedSlot> asked_;
  std::vector<char> askedNames_;
  std::set<DirEntry*> polled_;  // the entries not watched now
  size_t nextAsked_ = 0;
  std::unordered_map<int, std::vector<std::string>> namesOfWatch_;
  // The directories above path directories, by name, with their watch
  // (-1: none could be added; asked again when next needed), and the names
  // of each such watch.
  std::unordered_map<std::string, int> ancestors_;
  std::unordered_map<int, std::vector<std::string>> belowWatch_;
  std::set<int> retired_;  // watches this host removed; their last events are ignored
  std::map<std::string, FileEntry> files_;
  std::vector<LivePath> paths_;
  unsigned long counts_[kpPosixPollReasonCount + 1] = {};  // [reason], [last]: watched
  unsigned long warned_[kpPosixPollReasonCount + 1] = {};
  unsigned long long released_ = 0;
  unsigned long long overflows_ = 0;
  unsigned long long mountChanges_ = 0;
  unsigned long long rechecks_ = 0;
  unsigned long long watchRequests_ = 0;
  unsigned long long failFrom_ = 0;
  int failError_ = 0;
};

// Names of the program files the live mode follows: `.k` and `.p`.
bool isProgramFileName(const std::string& name);

// The callbacks kpPosixLiveStart installs.
char* liveReadDirectory(kpPath path, const char* dirName, unsigned short** entryAttributes);
long liveModificationTime(kpPath path, const char* name);

}  // namespace bxposix

#endif

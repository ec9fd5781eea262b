// Which file systems report, through change events, the changes made by
// every client: a local disk does; a network or FUSE file system only sees
// the changes made through this machine's kernel, and special file systems
// change without any event.
#ifndef BXKPATH_POSIX_LIVE_FS_KIND_H
#define BXKPATH_POSIX_LIVE_FS_KIND_H

namespace bxposix {

enum class FsKind { Local, Remote, Special, Unknown };

// The kind of the file system that holds dirName (statfs); Unknown when it
// cannot be examined.
FsKind fileSystemKind(const char* dirName);

// The kind for a statfs f_type value.
FsKind fileSystemKindOf(long magic);

}  // namespace bxposix

#endif

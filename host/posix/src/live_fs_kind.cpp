// Telling local file systems from network, FUSE, overlay and special ones
// by the magic number statfs reports.
#include "live_fs_kind.h"

#if defined(__linux__)
#include <errno.h>
#include <sys/vfs.h>
#endif

#include "posix_limits.h"

namespace bxposix {

namespace {

// Network and stacked file systems: changes made by another client, or in
// a lower layer, reach no watch here.
constexpr long kRemoteMagics[] = {
    0x6969,       // NFS
    0x517B,       // SMB
    0xFE534D42L,  // SMB2
    0xFF534D42L,  // CIFS
    0x65735546,   // FUSE (sshfs, bindfs, virtiofs...)
    0x01021997,   // 9p
    0x794C7630,   // overlay
    0x00C36400,   // Ceph
    0x5346414F,   // AFS
    0x6B414653,   // kAFS
    0x73757245,   // Coda
    0x01161970,   // GFS2
    0x7461636F,   // OCFS2
    0x0BD00BD0,   // Lustre
    0x47504653,   // GPFS
    0x786F4256,   // VirtualBox shared folders
    0x564C,       // NCP
    0x53464846,   // WSL's 9p-based drvfs
};

// Special file systems whose directories change without events.
constexpr long kSpecialMagics[] = {
    0x9FA0,       // proc
    0x62656572,   // sysfs
    0x0027E0EB,   // cgroup
    0x63677270,   // cgroup2
    0x64626720,   // debugfs
    0x74726163,   // tracefs
    0x1CD1,       // devpts
    0x73636673,   // securityfs
    0xCAFE4A11L,  // bpf
    0x6165676C,   // pstore
    0x62656570,   // configfs
    0xDE5E81E4L,  // efivarfs
};

}  // namespace

FsKind fileSystemKindOf(long magic) {
  // statfs gives f_type as a signed word on some systems: compare the low
  // 32 bits, where every magic number lies.
  unsigned long low = static_cast<unsigned long>(magic) & 0xFFFFFFFFul;
  for (long m : kRemoteMagics) {
    if (static_cast<unsigned long>(m) == low) return FsKind::Remote;
  }
  for (long m : kSpecialMagics) {
    if (static_cast<unsigned long>(m) == low) return FsKind::Special;
  }
  return FsKind::Local;
}

FsKind fileSystemKind(const char* dirName) {
#if defined(__linux__)
  struct statfs fs;
  int result;
  int interrupted = 0;
  do {
    result = statfs(dirName, &fs);
  } while (result != 0 && errno == EINTR && ++interrupted <= kMaxInterruptedRetries);
  if (result != 0) return FsKind::Unknown;
  return fileSystemKindOf(static_cast<long>(fs.f_type));
#else
  (void)dirName;
  return FsKind::Unknown;
#endif
}

}  // namespace bxposix

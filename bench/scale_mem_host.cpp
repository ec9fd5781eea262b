/*
 * Supplies the in-memory directory trees that scenarios measure without touching the disk. There
 * is one host for the whole process, reached through host(), which configures it on first use. A
 * scenario calls memInstall before it creates paths, adds trees with memAddTree and ends with
 * memRemoveAll, which empties the host for the next user. treeFiles decides the names and is
 * shared with the on-disk trees, so both kinds follow the same pattern.
 */
#include "scale_mem_host.h"

#include <stdio.h>

#include <algorithm>

#include "bxkpath.h"
#include "memhost/io_fns.h"
#include "memhost/mem_host.h"
#include "scale_common.h"

namespace scale {

namespace {

// The shared in-memory host as these scenarios want it: no "." entries, a
// word per listed name, every name readable, buffers from malloc.
void configure(bxtest::MemHost& mem) {
  mem.setDotEntries(false);
  mem.setAttributesByDefault(true);
  mem.setUnknownNamesReadable(true);
}

bxtest::MemHost& host() {
  static bool configured = false;
  bxtest::MemHost& mem = bxtest::MemHost::current();
  if (!configured) {
    configured = true;
    configure(mem);
  }
  return mem;
}

}  // namespace

void memAddDir(const std::string& name, const std::vector<std::string>& files, long mtime) {
  std::vector<std::string> sorted = files;
  std::sort(sorted.begin(), sorted.end());
  host().setDirFiles(name, sorted, mtime);
}

void memRemoveAll() {
  host().reset();
  // host() configures only once per process, so the settings have to be applied again by hand
  // after a reset.
  configure(host());
}

void memInstall() {
  std::string cwd = bxtest::MemHost::processCwd();
  // Added only if missing, so a second install leaves an existing directory as it is.
  if (!host().isDir(cwd)) memAddDir(cwd, {});
  bxtest::IoFns fns = bxtest::MemHost::fns();
  fns.changeDirectory = nullptr;  // the library's own
  bxtest::installDefaults(fns);
  quietMessages();
}

std::vector<std::string> treeFiles(int dir, int count, int files, bool shared, const char* evenExt,
                                   const char* oddExt) {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(files));
  for (int j = 0; j < files; ++j) {
    // The target test comes first and looks only at the last directory. With four directories of
    // four files and shared set, directory 3 gets target.k, shared.k, f2_3.k and f3_3.p; the
    // shared file takes evenExt despite its odd position.
    if (j == 0 && dir == count - 1) {
      names.push_back(std::string(kTarget) + "." + evenExt);
    } else if (j == 1 && shared) {
      names.push_back(std::string(kShared) + "." + evenExt);
    } else {
      char text[48];
      snprintf(text, sizeof text, "f%d_%d.%s", j, dir, j % 2 == 0 ? evenExt : oddExt);
      names.push_back(text);
    }
  }
  return names;
}

void memAddTree(const std::string& root, int count, int files, bool shared) {
  for (int i = 0; i < count; ++i) memAddDir(dirName(root, i), treeFiles(i, count, files, shared));
}

}  // namespace scale

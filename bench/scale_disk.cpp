/*
 * Writes the directory trees for the on-disk scenarios, connects the library to the real file
 * system and times child processes. A finished tree is kept for later runs: ensureFileTree writes
 * the files, then sets the directory stamps back, then writes a marker, and this order matters
 * because creating files renews the stamps. posixInstall is to be called before the paths that
 * should use it are created. runChild measures from just before the fork until the child has been
 * reaped.
 */
#include "scale_disk.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "bxkpath.h"
#include "bxkpath/posix_host.h"
#include "memhost/host_layer.h"
#include "memhost/io_fns.h"
#include "scale_common.h"
#include "scale_mem_host.h"

namespace scale {

bool makeDirs(const std::string& name) {
  // Starts at 1 so that a leading slash is not taken for a directory of its own, and runs up to
  // size() so that the last part is made too: "/a/b" makes "/a", then "/a/b". An empty name makes
  // nothing and succeeds.
  for (size_t slash = 1; slash <= name.size(); ++slash) {
    if (slash != name.size() && name[slash] != '/') continue;
    std::string partial = name.substr(0, slash);
    if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
      fprintf(stderr, "bxkpath_bench_scale: mkdir %s: %s\n", partial.c_str(), strerror(errno));
      return false;
    }
  }
  return true;
}

bool writeFile(const std::string& name, const std::string& text) {
  int fd = open(name.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0) {
    fprintf(stderr, "bxkpath_bench_scale: create %s: %s\n", name.c_str(), strerror(errno));
    return false;
  }
  // A short write counts as failure, and an empty text needs no write at all.
  bool ok =
      text.empty() || write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

bool ageStamps(const std::vector<std::string>& names) {
  struct timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 3600;
  // utimensat takes the access time first and the modification time second; both get the same old
  // value.
  times[1] = times[0];
  for (const std::string& name : names) {
    if (utimensat(AT_FDCWD, name.c_str(), times, 0) != 0) {
      fprintf(stderr, "bxkpath_bench_scale: utimensat %s: %s\n", name.c_str(), strerror(errno));
      return false;
    }
  }
  return true;
}

bool ensureFileTree(const std::string& root, int count, int files, const char* evenExt,
                    const char* oddExt) {
  std::string marker = root + ".written";
  std::string sizes = std::to_string(count) + " " + std::to_string(files) + "\n";
  FILE* f = fopen(marker.c_str(), "r");
  if (f != nullptr) {
    char text[64] = {0};
    // fgets keeps the newline, so the line must equal a text such as "1000 100\n" in full. A
    // marker with other sizes makes the tree be written again.
    bool same = fgets(text, sizeof text, f) != nullptr && sizes == text;
    fclose(f);
    if (same) return true;
  }
  std::vector<std::string> dirs = dirNames(root, count);
  for (int i = 0; i < count; ++i) {
    if (!makeDirs(dirs[i])) return false;
    for (const std::string& file : treeFiles(i, count, files, false, evenExt, oddExt)) {
      if (!writeFile(dirs[i] + "/" + file)) return false;
    }
  }
  // The root is aged along with its directories, since adding them changed its stamp as well.
  dirs.push_back(root);
  return ageStamps(dirs) && writeFile(marker, sizes);
}

std::string cwdDir() { return settings().tree + "/cwd"; }

void posixInstall() {
  bxtest::IoFns posix;
  posix.readDirectory = kpPosixReadDirectory;
  posix.dirAccessibility = kpPosixDirAccessibility;
  posix.isReadable = kpPosixIsReadable;
  posix.isDirectory = kpPosixIsDirectory;
  posix.modificationTime = kpPosixModificationTime;
  bxtest::HostLayer& layer = bxtest::HostLayer::current();
  layer.wrap(posix);
  // Only listings pass through the counting layer: the other calls are the
  // ones S6 times against stat().
  bxtest::IoFns fns = posix;
  fns.readDirectory = layer.fns().readDirectory;
  bxtest::installDefaults(fns);
  quietMessages();
}

long posixListings() {
  return static_cast<long>(bxtest::HostLayer::current().counts().readDirectory);
}

Child runChild(const std::vector<std::string>& argv) {
  Child child;
  int pipeFds[2];
  // The defaults of Child, above all status -1, tell the caller that no child ran.
  if (pipe(pipeFds) != 0) return child;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // execv needs a null after the last argument. The pointers before it refer into argv's strings,
  // which outlive the fork.
  args.push_back(nullptr);
  fflush(stdout);
  fflush(stderr);
  double start = nowSeconds();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execv(args[0], args.data());
    // Reached only if execv failed. _exit leaves the exit handlers and stdio buffers copied from
    // the parent untouched, and 127 is the shell's usual status for a command that could not be
    // run.
    _exit(127);
  }
  // The parent must drop its write end, or the read loop below would never see the end of the
  // output.
  close(pipeFds[1]);
  if (pid < 0) {
    close(pipeFds[0]);
    return child;
  }
  char buffer[4096];
  ssize_t n;
  // The output is drained before waiting: a child that fills the pipe blocks until someone reads,
  // so waiting first could hang both processes.
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
    child.out.append(buffer, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  struct rusage usage;
  memset(&usage, 0, sizeof usage);
  wait4(pid, &status, 0, &usage);
  child.seconds = nowSeconds() - start;
  child.maxRssKiB = usage.ru_maxrss;
  // A child ended by a signal has no exit status and is reported as -1.
  child.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return child;
}

}  // namespace scale

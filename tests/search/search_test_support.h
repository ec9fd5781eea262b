// Shared helpers of the search tests: a path with a chosen current
// directory on the fake host, and collectors for the find calls.
#ifndef BXKPATH_TESTS_SEARCH_SEARCH_TEST_SUPPORT_H
#define BXKPATH_TESTS_SEARCH_SEARCH_TEST_SUPPORT_H

#include <string>
#include <vector>

#include "bxkpath.h"
#include "support/fake_host.h"

namespace bxtest {

class SearchTest : public FakeHostTest {
 protected:
  // A path whose position 0 is cwd (a fake directory) and whose later
  // positions are dirs, in that order. An anchor path is made first so that
  // this one does not own the process's working directory and takes cwd as
  // given.
  kpPath makePath(const std::string& cwd, const std::vector<std::string>& dirs,
                  kpCaseSensitivity caseSensitivity = kpCaseSensitive) {
    anchor_ = kpCreatePathWithPreFrozen(0, "anchor", nullptr, kpCaseSensitive, false);
    kpPath path = kpCreatePathWithPreFrozen(0, "search", nullptr, caseSensitivity, false);
    EXPECT_EQ(kpSetCWDName(path, cwd.c_str()), nullptr);
    for (const std::string& dir : dirs) {
      kpDir added = kpAddDir(path, dir.c_str(), kpAddAtEnd);
      EXPECT_NE(kpGetDirType(added), kpDirNone) << dir;
    }
    return path;
  }

  kpPath anchor_;

 public:
  // The path directory (or current directory) of that full name.
  static kpDir dirNamed(kpPath path, const char* name) {
    kpDir cwd = kpGetCWD(path);
    char buffer[1281];
    if (std::string(kpGetDirName(cwd, buffer)) == name) return cwd;
    return kpFindDirFullName(path, name);
  }

  static std::string dirName(const kpDir& dir) {
    char buffer[1281];
    return kpGetDirName(dir, buffer);
  }

  // Every kpFindNextFile hit as "name" (or "name#index" when withIndex),
  // until the end; stops after limit calls.
  static std::vector<std::string> files(kpSearch* search, bool withIndex = false, int limit = 100) {
    std::vector<std::string> hits;
    char name[1281];
    kpDir dir;
    for (int i = 0; i < limit; ++i) {
      int index = kpFindNextFile(search, &dir, name);
      if (index == 0) break;
      hits.push_back(withIndex ? std::string(name) + "#" + std::to_string(index) : name);
    }
    return hits;
  }

  // The results of count kpFindNextDir calls: the found directory's name,
  // or "-" for a call that returned 0.
  static std::vector<std::string> dirs(kpSearch* search, int count) {
    std::vector<std::string> hits;
    for (int i = 0; i < count; ++i) {
      kpDir dir;
      int found = kpFindNextDir(search, &dir);
      hits.push_back(found != 0 ? dirName(dir) : "-");
    }
    return hits;
  }

  // Every kpFindNextUnspecified or kpFindNextSubdirectory hit, until the end.
  static std::vector<std::string> unspecified(kpSearch* search, int limit = 100) {
    std::vector<std::string> hits;
    char name[1281];
    kpDir dir;
    for (int i = 0; i < limit && kpFindNextUnspecified(search, &dir, name) != 0; ++i) {
      hits.push_back(name);
    }
    return hits;
  }
  static std::vector<std::string> subdirectories(kpSearch* search, int limit = 100) {
    std::vector<std::string> hits;
    char name[1281];
    kpDir dir;
    for (int i = 0; i < limit && kpFindNextSubdirectory(search, &dir, name) != 0; ++i) {
      hits.push_back(name);
    }
    return hits;
  }
};

// Destroys a search at the end of a scope.
class SearchHolder {
 public:
  explicit SearchHolder(kpSearch* search) : search_(search) {}
  ~SearchHolder() { kpDestroySearch(&search_); }
  SearchHolder(const SearchHolder&) = delete;
  SearchHolder& operator=(const SearchHolder&) = delete;
  kpSearch* get() const { return search_; }
  operator kpSearch*() const { return search_; }

 private:
  kpSearch* search_;
};

}  // namespace bxtest

#endif

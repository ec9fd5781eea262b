// The full name of a search candidate, put together in place for a file
// right in a path directory: it must be fullNameOf's name, length
// included, for every kind of entry and up to the buffer's bound.
#include <string.h>

#include <string>
#include <vector>

#include "dir/items.h"
#include "host/limits.h"
#include "search/candidate_test.h"
#include "search/search_test_support.h"

namespace bxtest {
namespace {

// Every file entry under dir, nested directories included.
void collectFiles(PathAllDirItemInfo* dir, std::vector<PathItemInfo*>& out) {
  for (PathFileItemInfo* file : dir->files) out.push_back(file);
  for (PathPackageDirItemInfo* package : dir->packageDirs) collectFiles(package, out);
  for (PathClassDirItemInfo* cls : dir->classDirs) collectFiles(cls, out);
  if (dir->privateDir != nullptr) collectFiles(dir->privateDir, out);
}

class CandidateNameTest : public SearchTest {};

TEST_F(CandidateNameTest, IsTheItemsFullNameForEveryEntryAndAtTheBound) {
  host().setAttributesByDefault(true);
  // A directory name of the longest kind, with entry names that take the
  // full name to one byte short of its bound and onto it.
  const std::string longDir = "/" + std::string(kMaxDirNameLength - 1, 'd');
  const size_t room = kMaxFullNameLength - longDir.size() - 1;  // after the '/'
  std::vector<std::string> longFiles = {std::string(room - 3, 'b') + ".k",
                                        std::string(room - 2, 'c') + ".k"};
  std::vector<std::string> tree = {"/cwd/",       "/x/f.k",
                                   "/x/F.k",      "/x/noext",
                                   "/x/trail.",   "/x/g.longextension",
                                   "/x/+pkg/f.k", "/x/+pkg/+sub/s.p",
                                   "/x/@cls/m.k", "/x/private/p.k",
                                   "/top.k"};
  for (const std::string& file : longFiles) tree.push_back(longDir + "/" + file);
  host().addTree(tree);
  // The root's stored name ends in '/' already.
  kpPath path = makePath("/cwd", {"/x", longDir, "/"});

  std::vector<PathItemInfo*> files;
  for (const char* dir : {"/x", "/"}) collectFiles(dirNamed(path, dir).get(), files);
  collectFiles(dirNamed(path, longDir.c_str()).get(), files);
  ASSERT_EQ(files.size(), 12u);
  size_t atBound = 0;
  for (PathItemInfo* file : files) {
    char expected[kFullNameBufferSize];
    fullNameOf(file, expected);
    char written[kFullNameBufferSize];
    memset(written, '#', sizeof written);
    size_t length = writeCandidateName(file, written);
    EXPECT_STREQ(written, expected);
    EXPECT_EQ(length, strlen(expected)) << expected;
    if (strlen(expected) == kMaxFullNameLength) ++atBound;
  }
  EXPECT_EQ(atBound, 1u);
}

}  // namespace
}  // namespace bxtest

// What a re-read adds lands where a fresh read of the same listing puts
// it: a sorted listing that gains an entry in its middle, or a case
// variant of a known name, answers as a new path over the same tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bxkpath.h"
#include "items_test_helpers.h"
#include "support/fake_host.h"
#include "support/invariants.h"

namespace {

using bxtest::MemHost;
using Names = std::vector<std::string>;

struct ReReadCase {
  const char* label;
  Names before;      // the tree when the path is built
  Names added;       // what appears afterwards
  const char* name;  // the name asked for
  Names hits;        // every hit of an all-path search, in order
  Names files;       // the files of /lib afterwards, in order
};

void PrintTo(const ReReadCase& c, std::ostream* os) { *os << c.label; }

class ReReadOrder : public bxtest::FakeHostTest,
                    public ::testing::WithParamInterface<ReReadCase> {};

Names allHits(const kpPath& path, const char* name) {
  Names hits;
  const char* extensions[] = {"k", "p", nullptr};
  kpSearch* search = kpCreateAllSearch(path, name, extensions, kpNoReadCheck);
  char full[kFullNameBufferSize + 64];
  kpDir dir;
  while (kpFindNextFile(search, &dir, full) != 0) hits.push_back(full);
  kpDestroySearch(&search);
  return hits;
}

TEST_P(ReReadOrder, AnswersAsAFreshRead) {
  const ReReadCase& c = GetParam();
  host().setListingOrder(MemHost::Order::Sorted);
  host().setAttributesByDefault(true);
  host().addProcessCwd();
  host().addDir("/lib", 100);
  host().addTree(c.before);
  kpPath lived = kpCreatePathWithPreFrozen(0, "lived", nullptr, kpCaseInsensitive, false);
  kpDir lib = kpAddDir(lived, "/lib", kpAddAtEnd);
  allHits(lived, c.name);  // asked once before the change

  host().addTree(c.added);
  for (const std::string& name : c.added) {
    host().setModificationTime(name.substr(0, name.find_last_of('/')), 200);
  }
  host().setModificationTime("/lib", 200);
  kpRefreshAllDirectories(lived, kpRefreshIfChanged);

  EXPECT_EQ(allHits(lived, c.name), c.hits);
  EXPECT_EQ(bxtest::fileEntries(lib), c.files);
  EXPECT_EQ(bxtest::checkPath(lived), "");

  kpPath fresh = kpCreatePathWithPreFrozen(0, "fresh", nullptr, kpCaseInsensitive, false);
  kpDir freshLib = kpAddDir(fresh, "/lib", kpAddAtEnd);
  EXPECT_EQ(allHits(fresh, c.name), c.hits);
  EXPECT_EQ(bxtest::fileEntries(freshLib), c.files);
}

const ReReadCase kCases[] = {
    {"AnotherExtension",
     {"/lib/helper.p"},
     {"/lib/helper.k"},
     "helper",
     {"/lib/helper.p", "/lib/helper.k"},
     {"helper.k", "helper.p"}},
    {"ACaseVariant",
     {"/lib/foo.k"},
     {"/lib/Foo.k"},
     "foo",
     {"/lib/foo.k", "/lib/Foo.k"},
     {"Foo.k", "foo.k"}},
    {"APackageCaseVariant",
     {"/lib/+geo/d.k"},
     {"/lib/+Geo/d.k"},
     "geo/d",
     {"/lib/+geo/d.k", "/lib/+Geo/d.k"},
     {}},
    {"ANameBetweenTwo",
     {"/lib/a.k", "/lib/c.k"},
     {"/lib/b.k"},
     "b",
     {"/lib/b.k"},
     {"a.k", "b.k", "c.k"}},
};

INSTANTIATE_TEST_SUITE_P(Changes, ReReadOrder, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReReadCase>& info) {
                           return std::string(info.param.label);
                         });

// The same-name list of a package's file and its subpackage's file of one
// name follows their order in the package's listing, whichever came first.
TEST_F(ReReadOrder, ANestedSameNameListFollowsTheListing) {
  host().setListingOrder(MemHost::Order::Sorted);
  host().setAttributesByDefault(true);
  host().addProcessCwd();
  host().addTree({"/lib/+p/+q/f.k"});
  kpPath lived = kpCreatePathWithPreFrozen(0, "lived", nullptr, kpCaseInsensitive, false);
  kpAddDir(lived, "/lib", kpAddAtEnd);
  host().addFile("/lib/+p/f.k");
  host().setModificationTime("/lib/+p", 300);
  kpRefreshAllDirectories(lived, kpRefreshIfChanged);
  // "+q" sorts before "f.k": a fresh read makes +p/+q/f.k first, so the
  // later +p/f.k heads the list.
  const Names expected = {"/lib/+p/f.k", "/lib/+p/+q/f.k"};
  EXPECT_EQ(bxtest::sameNameList(lived, "f", NameCategoryNestedFiles), expected);
  kpPath fresh = kpCreatePathWithPreFrozen(0, "fresh", nullptr, kpCaseInsensitive, false);
  kpAddDir(fresh, "/lib", kpAddAtEnd);
  EXPECT_EQ(bxtest::sameNameList(fresh, "f", NameCategoryNestedFiles), expected);
}

}  // namespace

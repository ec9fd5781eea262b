// The options of the shared in-memory host that the fake host's own tests
// do not reach: whole-directory contents (the benchmarks' trees), relative
// names (the fuzzers'), unknown names read as readable, the sorted name
// list, and listings kept ready that must follow every edit.
#include "memhost/mem_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/fake_host.h"
#include "support/listing.h"

namespace {

using bxtest::MemHost;

// Edits the shared MemHost through its setters and checks that its callbacks and queries agree
// with the edited tree. The fake host's reset runs before and after each test, because options set
// here would otherwise reach later tests. Dot entries are switched off after that reset, which
// turns them on, so the expected lists hold just the names a test added.
class MemHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bxtest::FakeHost::current().reset();
    host().setDotEntries(false);
  }
  void TearDown() override { bxtest::FakeHost::current().reset(); }
  static MemHost& host() { return MemHost::current(); }

  // The names of a listing as the library receives it.
  static std::vector<std::string> read(const char* dir) {
    bxtest::Listing listing = bxtest::readListing(MemHost::readDirectory, kpPath(), dir, false);
    // A failed listing becomes a name no tree here uses, so it cannot be mistaken for an empty
    // directory.
    if (listing.null) return {"<null>"};
    return listing.names;
  }
};

TEST_F(MemHostTest, SetDirFilesReplacesWhatADirectoryHeld) {
  host().addTree({"/d/old.k", "/d/sub/deep.k"});
  // The new list replaces files and subdirectories alike, keeps its own order, and sets the
  // directory's time to 7.
  host().setDirFiles("/d", {"b.k", "a.p"}, 7);
  EXPECT_EQ(read("/d"), (std::vector<std::string>{"b.k", "a.p"}));
  EXPECT_EQ(host().modificationTimeOf("/d"), 7);
  EXPECT_FALSE(host().exists("/d/sub/deep.k"));
  EXPECT_FALSE(host().exists("/d/old.k"));
  EXPECT_TRUE(host().exists("/d/a.p"));
}

// Every directory's listing is read (and so kept ready) before each edit;
// afterwards each one must still give what the tree holds now.
TEST_F(MemHostTest, ReadyListingsFollowEveryEdit) {
  // With words on from the start, edits that touch only attribute words also have a listing to
  // make stale.
  host().setAttributesByDefault(true);
  host().addTree({"/d/a.k", "/d/sub/x.k", "/e/y.k"});
  struct Edit {
    const char* what;
    std::function<void()> run;
  };
  // The edits run in this order on one tree and build on each other: b.k must exist before its
  // word is set, and /d/sub must be removed before it can come back empty.
  const std::vector<Edit> edits = {
      {"a file appears", [] { host().addFile("/d/b.k"); }},
      {"a directory appears with its parent", [] { host().addDir("/d/new/deeper"); }},
      {"a file becomes a directory", [] { host().addDir("/d/a.k"); }},
      {"a name below a file makes it a directory", [] { host().addFile("/e/y.k/z.k"); }},
      {"an entry's word is set",
       [] { host().setEntryAttribute("/d/b.k", bxtest::kAttrFile | bxtest::kAttrClassDef); }},
      {"an entry's word is cleared", [] { host().clearEntryAttribute("/d/b.k"); }},
      {"one directory lists no words", [] { host().setAttributes("/d/sub", false); }},
      {"a subtree goes", [] { host().remove("/d/sub"); }},
      {"a removed directory comes back empty", [] { host().addDir("/d/sub"); }},
      {"a directory's files are replaced", [] { host().setDirFiles("/e", {"q.k"}, 3); }},
      {"dot entries are switched on", [] { host().setDotEntries(true); }},
      {"no directory lists words", [] { host().setAttributesByDefault(false); }},
  };
  auto readAll = [] {
    for (const std::string& name : host().names()) {
      if (host().isDir(name)) bxtest::readListing(MemHost::readDirectory, kpPath(), name);
    }
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    // Without this pass a listing might be built for the first time after the edit, and a stale
    // one would go unnoticed.
    readAll();
    edit.run();
    // The names are asked for again, since the edit may have added or removed directories.
    for (const std::string& dir : host().names()) {
      if (!host().isDir(dir)) continue;
      bxtest::Listing listing = bxtest::readListing(MemHost::readDirectory, kpPath(), dir);
      EXPECT_EQ(listing.names, host().listing(dir)) << dir;
      EXPECT_EQ(listing.hasWords, host().listsWords(dir)) << dir;
      // Stays empty when the directory lists no words, so leftover words from an earlier listing
      // fail the comparison.
      std::vector<unsigned short> words;
      if (listing.hasWords) words = host().listingAttributes(dir);
      EXPECT_EQ(listing.words, words) << dir;
    }
  }
  // The listing of /d was read just before, yet the failure must win over the one kept ready.
  host().setListingFails("/d", true);
  EXPECT_EQ(read("/d"), (std::vector<std::string>{"<null>"}));
}

TEST_F(MemHostTest, RelativeNamesResolveBelowTheBaseWhenOneIsSet) {
  host().addTree({"/a/f.k"});
  EXPECT_FALSE(MemHost::isDirectory(kpPath(), "a"));
  // With the base at the root, "a" resolves to /a; before this the same name is unknown.
  host().setRelativeBase("/");
  EXPECT_TRUE(MemHost::isDirectory(kpPath(), "a"));
  EXPECT_TRUE(MemHost::isReadable("a/f.k"));
}

TEST_F(MemHostTest, UnknownNamesReadAsReadableOnRequest) {
  EXPECT_FALSE(MemHost::isReadable("/nowhere.k"));
  host().setUnknownNamesReadable(true);
  EXPECT_TRUE(MemHost::isReadable("/nowhere.k"));
  // The empty name is the exception: it stays unreadable even with the option on.
  EXPECT_FALSE(MemHost::isReadable(""));
}

TEST_F(MemHostTest, NamesAreSortedAndHoldTheRoot) {
  host().reset();
  host().addTree({"/b/x.k", "/a/"});
  // /b was added first, yet /a sorts before it. The root and the parent made for x.k count too,
  // giving four names.
  EXPECT_EQ(host().names(), (std::vector<std::string>{"/", "/a", "/b", "/b/x.k"}));
  EXPECT_EQ(host().size(), 4u);
}

}  // namespace

// The test host keeps the host contract the library relies on: listing
// format and ownership, attribute words, the answers of every callback, and
// its own counters. Every other test builds on it.
#include "support/fake_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "support/listing.h"
#include "support/temp_dir.h"

namespace {

using bxtest::Callback;
using bxtest::FakeHost;

// Builds small trees in the one shared FakeHost, calls its static callbacks as the library would,
// and compares the answers with the tree. The callbacks take no host object, so they and the
// setters meet in FakeHost::current(). SetUp resets that shared state, so a test sees just the
// files, options and call log it made itself. Listings go through read(), which turns the raw
// buffer into names and words; the allocator test calls the callback directly because it needs the
// raw blocks.
class FakeHostContract : public ::testing::Test {
 protected:
  void SetUp() override { host().reset(); }
  static FakeHost& host() { return FakeHost::current(); }

  // Reads a listing through the fake host's callback; a null listing comes
  // without attribute words.
  static bxtest::Listing read(const std::string& dir, bool askForAttributes = true) {
    bxtest::Listing listing =
        bxtest::readListing(FakeHost::readDirectory, kpPath(), dir, askForAttributes);
    EXPECT_FALSE(listing.null && listing.hasWords) << dir;
    return listing;
  }
};

TEST_F(FakeHostContract, AListingHoldsDotNamesThenEntriesInInsertionOrder) {
  // A trailing slash makes an empty directory, and a name below a missing directory creates it. So
  // @Q takes its place in the order from the line that adds Q.k, between zeta.k and alpha.p.
  host().addTree({"/a/zeta.k", "/a/@Q/Q.k", "/a/alpha.p", "/a/private/p.k", "/a/+pkg/"});
  bxtest::Listing listing = read("/a");
  ASSERT_FALSE(listing.null);
  EXPECT_EQ(listing.names,
            (std::vector<std::string>{".", "..", "zeta.k", "@Q", "alpha.p", "private", "+pkg"}));
  // read() did ask for words; the host gives none until attributes are switched on.
  EXPECT_FALSE(listing.hasWords);
  EXPECT_EQ(read("/a/@Q").names, (std::vector<std::string>{".", "..", "Q.k"}));
  EXPECT_EQ(read("/").names, (std::vector<std::string>{".", "..", "a"}));
}

TEST_F(FakeHostContract, DotNamesCanBeLeftOutAndAnEmptyDirectoryIsOneTerminator) {
  host().addTree({"/e/", "/f/x.k"});
  host().setDotEntries(false);
  EXPECT_EQ(read("/f").names, (std::vector<std::string>{"x.k"}));
  // Without dot names an empty directory is still a listing, just one with no names. Null is kept
  // for failure, so the two must stay distinct.
  bxtest::Listing empty = read("/e");
  EXPECT_FALSE(empty.null);
  EXPECT_TRUE(empty.names.empty());
}

TEST_F(FakeHostContract, AttributeWordsCoverEveryNameAndCanBeOverridden) {
  host().addTree({"/a/f.k", "/a/C.k", "/a/@Q/", "/a/sub.d/", "/b/g.k"});
  host().addDirListedAsFile("/a/looks.k");
  host().setAttributes("/a", true);
  host().setEntryAttribute("/a/C.k", bxtest::kAttrFile | bxtest::kAttrClassDef);
  bxtest::Listing listing = read("/a");
  ASSERT_TRUE(listing.hasWords);
  // In order: the two dot names as directories (0x4000), f.k as a file (0x8000), C.k with the
  // class bit added (0x8001), @Q and sub.d as directories, and looks.k as a file. That last word
  // contradicts isDirectory below on purpose: the entry is a directory that the listing reports
  // wrongly.
  EXPECT_EQ(listing.words,
            (std::vector<unsigned short>{0x4000, 0x4000, 0x8000, 0x8001, 0x4000, 0x4000, 0x8000}));
  EXPECT_TRUE(FakeHost::isDirectory(kpPath(), "/a/looks.k"));
  EXPECT_FALSE(read("/b").hasWords);  // only /a has them
  host().setAttributesByDefault(true);
  EXPECT_TRUE(read("/b").hasWords);
  // A directory's own setting wins over the default, which is on at this point.
  host().setAttributes("/a", false);
  EXPECT_FALSE(read("/a").hasWords);
}

TEST_F(FakeHostContract, NamesThatCannotBeListedGiveNull) {
  host().addTree({"/a/f.k", "/denied/", "/broken/"});
  host().setAccessibility("/denied", kpDirPermissionDenied);
  host().setListingFails("/broken", true);
  // Four separate causes give the same null: an unknown name, a file, a directory without
  // permission, and one whose listing is told to fail.
  for (const char* name : {"/nowhere", "/a/f.k", "/denied", "/broken"}) {
    EXPECT_TRUE(read(name).null) << name;
  }
  EXPECT_FALSE(read("/a/").null);  // a trailing slash names the same directory
}

TEST_F(FakeHostContract, ListingsComeFromTheHostAllocatorUnlessPlainMallocIsAsked) {
  host().addTree({"/a/f.k"});
  host().setAttributes("/a", true);
  // The allocator's count is global and may not be zero here, so the checks work with the
  // difference.
  int64_t before = hostAllocStats().blocksInUse;
  unsigned short* words = nullptr;
  char* buffer = FakeHost::readDirectory(kpPath(), "/a", &words);
  // One block holds the names and one the words. The caller owns both and releases each with
  // hostFree.
  EXPECT_EQ(hostAllocStats().blocksInUse, before + 2);
  EXPECT_EQ(host().listingBlocksHandedOut(), 2u);
  hostFree(buffer);
  hostFree(words);
  EXPECT_EQ(hostAllocStats().blocksInUse, before);

  // In this mode the blocks come from malloc, so the host allocator's count does not move and they
  // must go back through free, not hostFree.
  host().setPlainMallocListings(true);
  buffer = FakeHost::readDirectory(kpPath(), "/a", &words);
  EXPECT_EQ(hostAllocStats().blocksInUse, before);
  free(buffer);
  free(words);
}

TEST_F(FakeHostContract, AFailingAllocationGivesANullListing) {
  host().addTree({"/a/f.k"});
  // Makes the first allocation from here on fail, which is the one the listing needs; 0 switches
  // the failure off again.
  hostFailAllocationAt(1);
  EXPECT_TRUE(read("/a").null);
  hostFailAllocationAt(0);
}

TEST_F(FakeHostContract, TheOtherCallbacksAnswerFromTheFakeFileSystem) {
  host().addTree({"/a/f.k", "/a/locked.k", "/a/sub/", "/denied/"});
  host().setAccessibility("/denied", kpDirPermissionDenied);
  host().setReadable("/a/locked.k", false);
  host().setModificationTime("/a", 1000);
  host().touch("/a");
  host().addFile("/a/g.k", 77);

  EXPECT_EQ(FakeHost::dirAccessibility(kpPath(), "/a"), kpDirAccessible);
  EXPECT_EQ(FakeHost::dirAccessibility(kpPath(), "/denied"), kpDirPermissionDenied);
  // The question is about directories, so an existing file gets the same answer as a name that is
  // not there.
  EXPECT_EQ(FakeHost::dirAccessibility(kpPath(), "/a/f.k"), kpDirNonexistent);
  EXPECT_EQ(FakeHost::dirAccessibility(kpPath(), "/nowhere"), kpDirNonexistent);

  EXPECT_TRUE(FakeHost::isReadable("/a/f.k"));
  EXPECT_FALSE(FakeHost::isReadable("/a/locked.k"));
  EXPECT_FALSE(FakeHost::isReadable("/a/missing.k"));

  EXPECT_TRUE(FakeHost::isDirectory(kpPath(), "/a/sub"));
  EXPECT_TRUE(FakeHost::isDirectory(kpPath(), "/"));
  EXPECT_FALSE(FakeHost::isDirectory(kpPath(), "/a/f.k"));
  EXPECT_FALSE(FakeHost::isDirectory(kpPath(), "/a/missing"));

  // Set to 1000, then touched: the time moves by one to 1001. Adding g.k with its own time 77
  // afterwards brings no further step to the directory.
  EXPECT_EQ(FakeHost::modificationTime(kpPath(), "/a"), 1001);
  EXPECT_EQ(FakeHost::modificationTime(kpPath(), "/a/g.k"), 77);
  // Zero stands for a name that does not exist.
  EXPECT_EQ(FakeHost::modificationTime(kpPath(), "/nowhere"), 0);
}

TEST_F(FakeHostContract, RemovingADirectoryTakesItsSubtreeAndItsListingEntry) {
  host().addTree({"/a/keep.k", "/a/gone/x.k", "/a/gone/deeper/y.k"});
  host().remove("/a/gone");
  EXPECT_FALSE(host().exists("/a/gone/deeper/y.k"));
  EXPECT_FALSE(host().exists("/a/gone"));
  EXPECT_TRUE(host().exists("/a/keep.k"));
  EXPECT_EQ(host().listing("/a"), (std::vector<std::string>{".", "..", "keep.k"}));
  // Adding the file creates its missing parent again. Listings keep insertion order, so the
  // directory does not get its old place back.
  host().addFile("/a/gone/x.k");  // comes back at the end
  EXPECT_EQ(host().listing("/a"), (std::vector<std::string>{".", "..", "keep.k", "gone"}));
}

TEST_F(FakeHostContract, ChangeDirectoryMovesTheFakeWorkingDirectory) {
  host().addTree({"/work/", "/a/f.k"});
  // After a reset the fake working directory starts out as the real one; from then on the two move
  // apart.
  const std::string real = FakeHost::processCwd();
  EXPECT_EQ(host().fakeCwd(), real);
  EXPECT_EQ(FakeHost::changeDirectory("/work"), 0);
  EXPECT_EQ(host().fakeCwd(), "/work");
  EXPECT_NE(FakeHost::changeDirectory("/a/f.k"), 0);
  EXPECT_NE(FakeHost::changeDirectory("/nowhere"), 0);
  host().setChangeDirectoryFails(true);
  // /a is a valid directory, so this refusal comes from the switch alone. A failed change leaves
  // the fake directory at /work.
  EXPECT_NE(FakeHost::changeDirectory("/a"), 0);
  EXPECT_EQ(host().fakeCwd(), "/work");
  EXPECT_EQ(FakeHost::processCwd(), real);  // the process stays where it was
}

TEST_F(FakeHostContract, RealChdirChangesTheProcessWorkingDirectory) {
  bxtest::TempDir dir;
  std::string sub = dir.makeDir("sub");
  // Declared after the temporary directory, so it is destroyed first and the process can leave the
  // directory before that is removed.
  bxtest::ScopedChdir restore(dir.path());
  host().setRealChdir(true);
  // The directory exists on disk and was never added to the fake tree; with real changes on, the
  // disk decides, and both working directories follow.
  EXPECT_EQ(FakeHost::changeDirectory(sub.c_str()), 0);
  EXPECT_EQ(FakeHost::processCwd(), sub);
  EXPECT_EQ(host().fakeCwd(), sub);
  EXPECT_NE(FakeHost::changeDirectory((dir.path() + "/missing").c_str()), 0);
  EXPECT_EQ(FakeHost::processCwd(), sub);
}

TEST_F(FakeHostContract, CallsAreCountedPerCallbackAndPerName) {
  host().addTree({"/a/f.k", "/b/"});
  read("/a");
  read("/a");
  read("/b");
  FakeHost::isDirectory(kpPath(), "/a/f.k");
  FakeHost::isReadable("/a/f.k");
  EXPECT_EQ(host().calls(Callback::ReadDirectory), 3u);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/a"), 2u);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/c"), 0u);
  EXPECT_EQ(host().calls(Callback::IsDirectory, "/a/f.k"), 1u);
  EXPECT_EQ(host().callArguments(Callback::ReadDirectory),
            (std::vector<std::string>{"/a", "/a", "/b"}));
  // Three listings plus one isDirectory and one isReadable make five records, logged in call order
  // across callbacks, so index 4 is the isReadable call.
  ASSERT_EQ(host().callLog().size(), 5u);
  EXPECT_EQ(host().callLog()[4].callback, Callback::IsReadable);
  EXPECT_EQ(host().callLog()[4].argument, "/a/f.k");
  // The calls were made with an empty kpPath, and the record keeps what it was given.
  EXPECT_EQ(host().callLog()[0].path, nullptr);
  host().resetCalls();
  EXPECT_EQ(host().calls(Callback::ReadDirectory), 0u);
  EXPECT_TRUE(host().callLog().empty());
}

TEST_F(FakeHostContract, ACallHookRunsBeforeTheAnswerAndMayChangeIt) {
  host().addTree({"/a/f.k"});
  std::vector<std::string> seen;
  // The hook adds late.k while the listing call is already under way. The name shows up in that
  // same answer, so the listing must be built after the hook has run.
  host().onCall(Callback::ReadDirectory, [&](const bxtest::CallRecord& call) {
    seen.push_back(call.argument);
    host().addFile("/a/late.k");
  });
  EXPECT_EQ(read("/a").names, (std::vector<std::string>{".", "..", "f.k", "late.k"}));
  EXPECT_EQ(seen, (std::vector<std::string>{"/a"}));
  // A null function takes the hook off. The hook refers to the local vector, so it must not
  // outlive this test.
  host().onCall(Callback::ReadDirectory, nullptr);
  read("/a");
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(FakeHostContract, MessagesAndDiagnosticsAreCapturedUntilCleared) {
  FakeHost::errorFcn("e1");
  FakeHost::warningFcn("w1");
  FakeHost::warningFcn("w2");
  FakeHost::infoFcn("i1");
  FakeHost::diagSink("asserted here\n");
  EXPECT_EQ(host().errors(), (std::vector<std::string>{"e1"}));
  EXPECT_EQ(host().warnings(), (std::vector<std::string>{"w1", "w2"}));
  EXPECT_EQ(host().infos(), (std::vector<std::string>{"i1"}));
  // Diagnostics keep their newline, as the text is stored the way the sink receives it.
  EXPECT_EQ(host().diagnostics(), (std::vector<std::string>{"asserted here\n"}));
  host().clearMessages();
  EXPECT_TRUE(host().errors().empty());
  EXPECT_TRUE(host().warnings().empty());
  EXPECT_TRUE(host().infos().empty());
  EXPECT_TRUE(host().diagnostics().empty());
}

TEST_F(FakeHostContract, ResetForgetsTheFileSystemAndTheOptions) {
  host().addTree({"/a/f.k"});
  host().setDotEntries(false);
  host().setAttributesByDefault(true);
  read("/a");
  host().reset();
  EXPECT_FALSE(host().exists("/a"));
  // The root is part of an empty file system and outlives a reset.
  EXPECT_TRUE(host().isDir("/"));
  EXPECT_TRUE(host().callLog().empty());
  host().addTree({"/a/f.k"});
  bxtest::Listing listing = read("/a");
  // The same tree read again has its dot names back and no words, which shows that both options
  // returned to their defaults.
  EXPECT_EQ(listing.names, (std::vector<std::string>{".", "..", "f.k"}));
  EXPECT_FALSE(listing.hasWords);
}

}  // namespace

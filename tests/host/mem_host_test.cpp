// The options of the shared in-memory host that the fake host's own tests
// do not reach: whole-directory contents (the benchmarks' trees), relative
// names (the fuzzers'), unknown names read as readable, the sorted name
// list, and listings kept ready that must follow every edit.
#include "memhost/mem_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_host.h"
#include "support/listing.h"

namespace {

using bxtest::MemHost;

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
    if (listing.null) return {"<null>"};
    return listing.names;
  }
};

TEST_F(MemHostTest, SetDirFilesReplacesWhatADirectoryHeld) {
  host().addTree({"/d/old.k", "/d/sub/deep.k"});
  host().setDirFiles("/d", {"b.k", "a.p"}, 7);
  EXPECT_EQ(read("/d"), (std::vector<std::string>{"b.k", "a.p"}));
  EXPECT_EQ(host().modificationTimeOf("/d"), 7);
  EXPECT_FALSE(host().exists("/d/sub/deep.k"));
  EXPECT_FALSE(host().exists("/d/old.k"));
  EXPECT_TRUE(host().exists("/d/a.p"));
}

TEST_F(MemHostTest, AReadyListingFollowsEveryEdit) {
  host().addTree({"/d/a.k"});
  EXPECT_EQ(read("/d"), (std::vector<std::string>{"a.k"}));
  host().addFile("/d/b.k");
  EXPECT_EQ(read("/d"), (std::vector<std::string>{"a.k", "b.k"}));
  host().remove("/d/a.k");
  EXPECT_EQ(read("/d"), (std::vector<std::string>{"b.k"}));
  host().setDotEntries(true);
  EXPECT_EQ(read("/d"), (std::vector<std::string>{".", "..", "b.k"}));
  host().setListingFails("/d", true);
  EXPECT_EQ(read("/d"), (std::vector<std::string>{"<null>"}));
}

TEST_F(MemHostTest, RelativeNamesResolveBelowTheBaseWhenOneIsSet) {
  host().addTree({"/a/f.k"});
  EXPECT_FALSE(MemHost::isDirectory(kpPath(), "a"));
  host().setRelativeBase("/");
  EXPECT_TRUE(MemHost::isDirectory(kpPath(), "a"));
  EXPECT_TRUE(MemHost::isReadable("a/f.k"));
}

TEST_F(MemHostTest, UnknownNamesReadAsReadableOnRequest) {
  EXPECT_FALSE(MemHost::isReadable("/nowhere.k"));
  host().setUnknownNamesReadable(true);
  EXPECT_TRUE(MemHost::isReadable("/nowhere.k"));
  EXPECT_FALSE(MemHost::isReadable(""));
}

TEST_F(MemHostTest, NamesAreSortedAndHoldTheRoot) {
  host().reset();
  host().addTree({"/b/x.k", "/a/"});
  EXPECT_EQ(host().names(), (std::vector<std::string>{"/", "/a", "/b", "/b/x.k"}));
  EXPECT_EQ(host().size(), 4u);
}

}  // namespace

// Class-definition test of one named file: the entry must carry the name
// and the extension the caller gives, no more and no less.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bxkpath.h"
#include "support/fake_host.h"

namespace {

std::vector<std::string> gAsked;

bool everyFileIsAClass(const char* fullName) {
  gAsked.push_back(fullName);
  return true;
}

class IsFileClassdefNameTest : public bxtest::FakeHostTest {
 protected:
  void SetUp() override {
    FakeHostTest::SetUp();
    gAsked.clear();
    kpSetIsClassFcn(everyFileIsAClass);
  }
  void TearDown() override {
    kpSetIsClassFcn(nullptr);
    FakeHostTest::TearDown();
  }

  kpPath makePath(const std::vector<std::string>& dirs) {
    host().addDir("/w");
    owner_ = kpCreatePath(0, "owner");
    kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCaseSensitive, false);
    const char* failure = kpSetCWDName(path, "/w");
    EXPECT_EQ(failure, nullptr) << failure;
    for (const std::string& dir : dirs) {
      EXPECT_EQ(kpGetDirType(kpAddDir(path, dir.c_str(), kpAddAtEnd)), kpDirPath) << dir;
    }
    return path;
  }

  kpPath owner_;
};

// "/a/Shape" names a file without extension; Shape.k is another file.
TEST_F(IsFileClassdefNameTest, NameWithoutExtensionDoesNotMatchAFileWithOne) {
  host().addTree({"/a/Shape.k", "/a/@Ring/Ring.p"});
  kpPath path = makePath({"/a"});
  EXPECT_FALSE(kpIsFileClassdef(path, "/a/Shape"));
  EXPECT_FALSE(kpIsFileClassdef(path, "/a/@Ring/Ring"));
  EXPECT_TRUE(gAsked.empty());
  // The full names still answer, and the host hears the caller's name.
  EXPECT_TRUE(kpIsFileClassdef(path, "/a/Shape.k"));
  EXPECT_EQ(gAsked, std::vector<std::string>{"/a/Shape.k"});
}

// With both files listed, each name reaches its own entry.
TEST_F(IsFileClassdefNameTest, NameWithoutExtensionFindsTheFileWithout) {
  host().addTree({"/a/Shape.k", "/a/Shape"});
  host().setAttributes("/a", true);
  host().setEntryAttribute("/a/Shape.k", bxtest::kAttrFile | bxtest::kAttrNotClassDef);
  host().setEntryAttribute("/a/Shape", bxtest::kAttrFile);
  kpPath path = makePath({"/a"});
  EXPECT_TRUE(kpIsFileClassdef(path, "/a/Shape"));
  EXPECT_EQ(gAsked, std::vector<std::string>{"/a/Shape"});
  EXPECT_FALSE(kpIsFileClassdef(path, "/a/Shape.k"));
  EXPECT_EQ(gAsked.size(), 1u);
}

}  // namespace

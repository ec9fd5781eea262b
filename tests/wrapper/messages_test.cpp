// Messages captured per scope: what each scope gets, nesting, forwarding,
// and the messages results carry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_host.h"
#include "wrapper/wrapper_support.h"

namespace {

using bxkpath::MessageScope;

class WrapperMessages : public bxtest::FakeHostTest {
 protected:
  void SetUp() override {
    bxtest::FakeHostTest::SetUp();
    host().addProcessCwd();
    host().addTree({"/a/f.k", "/a/@Q/", "/b/"});
    // The path keeps the name p registered for the whole test, which is what makes a second
    // creation under that name fail.
    auto made = bxkpath::Path::create(bxkpath::PathOptions("p"));
    ASSERT_TRUE(made);
    path_ = std::move(made).value();
  }
  // Sends one warning naming `dir` (a refused class directory).
  void warnAbout(const std::string& dir) {
    // The refusal goes by the name alone, so even /c, which the tree lacks, gives this same
    // warning.
    kpAddDir(path_.handle(), (dir + "/@Q").c_str(), kpAddAtEnd);
  }
  static std::string refusal(const std::string& dir) {
    return "Method directories not allowed in Keldra path: " + dir + "/@Q";
  }
  bxkpath::Path path_;
};

TEST_F(WrapperMessages, AScopeCollectsEachKindAndTheHostsFunctionsGetThemAgainAfterIt) {
  {
    MessageScope scope;
    warnAbout("/a");
    kpCreatePathWithPreFrozen(0, "p", nullptr, kpCasePathSetting, false);  // error: duplicate
    (void)path_.addDir("/a");
    kpSetDirectoryReloadMessages(path_.handle(), true);
    // The info message comes from this forced refresh, with reload messages turned on first. /a
    // had to be added before, since the result of findDir() is used unchecked.
    path_.findDir("/a")->refresh(kpRefreshForce);
    EXPECT_EQ(scope.warnings(), (std::vector<std::string>{refusal("/a")}));
    EXPECT_EQ(scope.errors(),
              (std::vector<std::string>{"Duplicate path name p specified, cannot construct path"}));
    EXPECT_EQ(scope.infos(), (std::vector<std::string>{"a reloaded."}));
    EXPECT_EQ(scope.messages().size(), 3u);
    // A scope made without Mode::Forward keeps its messages to itself, so the host's own functions
    // must have seen none of the three.
    EXPECT_TRUE(host().warnings().empty());
    EXPECT_TRUE(host().errors().empty());
  }
  warnAbout("/b");
  // Only /b is expected: what the ended scope caught is not sent on afterwards.
  EXPECT_EQ(host().warnings(), (std::vector<std::string>{refusal("/b")}));
}

TEST_F(WrapperMessages, NestedScopesEachGetWhatWasSentWhileTheyWereInnermost) {
  MessageScope outer;
  warnAbout("/a");
  {
    MessageScope inner;
    warnAbout("/b");
    EXPECT_EQ(inner.warnings(), (std::vector<std::string>{refusal("/b")}));
    std::vector<bxkpath::Message> taken = inner.take();
    EXPECT_EQ(taken.size(), 1u);
    EXPECT_TRUE(inner.empty());
  }
  warnAbout("/c");
  // /b is absent because the inner scope kept it; /c is there because outer became the innermost
  // again when inner ended.
  EXPECT_EQ(outer.warnings(), (std::vector<std::string>{refusal("/a"), refusal("/c")}));
}

TEST_F(WrapperMessages, AForwardingScopeAlsoPassesEachMessageToTheFunctionsBeforeIt) {
  {
    MessageScope forwarding(MessageScope::Mode::Forward);
    warnAbout("/a");
    EXPECT_EQ(forwarding.warnings(), (std::vector<std::string>{refusal("/a")}));
  }
  EXPECT_EQ(host().warnings(), (std::vector<std::string>{refusal("/a")}));
  // From here the functions before a forwarding scope are those of outer, not the host's, so /b
  // has to turn up in outer.
  MessageScope outer;
  {
    MessageScope forwarding(MessageScope::Mode::Forward);
    warnAbout("/b");
  }
  EXPECT_EQ(outer.warnings(), (std::vector<std::string>{refusal("/b")}));
}

TEST_F(WrapperMessages, ResultsCarryTheTextsOfTheirOwnCallOnly) {
  MessageScope around;
  bxkpath::Result<bxkpath::Dir> refused = path_.addDir("/a/@Q");
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.reason(), refusal("/a"));
  bxkpath::Result<bxkpath::Dir> added = path_.addDir("/a");
  ASSERT_TRUE(added);
  EXPECT_TRUE(added.messages().empty());
  EXPECT_EQ(added->name(), "/a");

  bxkpath::Status some = path_.addDirs(std::vector<std::string>{"/b", "/missing", "/a"});
  EXPECT_FALSE(some);
  // addDirs() goes on after a refusal and joins the texts in the order the names were given:
  // /missing first, then /a, which is on the path since the call above.
  EXPECT_EQ(some.reason(),
            "Name is nonexistent or not a directory: /missing; "
            "Duplicate directory name: /a");
  // Two of the three are /a and /b; the list holds one entry before any directory is added.
  EXPECT_EQ(path_.dirs().size(), 3u);  // /b was added all the same

  bxkpath::Status cwd = path_.setCurrentDir("/missing");
  EXPECT_FALSE(cwd);
  EXPECT_EQ(cwd.reason(), "Name is nonexistent or not a directory");
  EXPECT_TRUE(around.empty());  // a result's messages are its own
}

TEST_F(WrapperMessages, ASearchKeepsTheErrorOfANameTooLong) {
  bxkpath::Search search = path_.findAll(std::string(1100, 'n'));
  EXPECT_FALSE(search.ok());
  ASSERT_EQ(search.messages().size(), 1u);
  EXPECT_EQ(search.messages()[0].kind, bxkpath::MessageKind::Error);
  // rfind() from position 0 can match only at the start, so this checks the beginning of the text
  // and leaves the rest open.
  EXPECT_EQ(search.messages()[0].text.rfind("Directory name too long: ", 0), 0u);
  EXPECT_TRUE(search.begin() == search.end());
}

}  // namespace

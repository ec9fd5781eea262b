// Who owns what in the wrapper: moving a path, a path's owner dying while
// searches, directories and listeners still hold it, and searches and
// directories dying first.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/fake_host.h"
#include "wrapper/wrapper_support.h"

namespace {

class WrapperOwnership : public bxtest::FakeHostTest {
 protected:
  void SetUp() override {
    bxtest::FakeHostTest::SetUp();
    host().addProcessCwd();
    host().addTree({"/a/area.k", "/a/private/helper.k", "/a/@Shape/Shape.k", "/b/area.k",
                    "/b/helper.k", "/c/area.p"});
  }
  // Returns the only owner of a new path. /a, /b and /c go on in that order, so find("area") gives
  // /a/area.k, and a full search has three hits: /a/area.k, /b/area.k and /c/area.p.
  bxkpath::Path makePath(const std::string& name) {
    auto made = bxkpath::Path::create(bxkpath::PathOptions(name));
    EXPECT_TRUE(made) << made.reason();
    bxkpath::Path path = std::move(made).value();
    EXPECT_TRUE(path.addDirs("/a:/b:/c"));
    return path;
  }
  // Asks the library by name, not a wrapper object, so it still tells whether a path lives once
  // its owner is gone.
  static bool registered(const std::string& name) { return kpLookupPath(name.c_str()) != 0; }
};

TEST_F(WrapperOwnership, MovingAPathMovesItsOwnershipAndLeavesAnEmptyOwner) {
  bxkpath::Path first = makePath("p");
  bxkpath::Path second = std::move(first);
  EXPECT_FALSE(first.valid());
  EXPECT_TRUE(second.valid());
  EXPECT_EQ(second.name(), "p");
  EXPECT_EQ(second.find("area").value().file, "/a/area.k");
  // The emptied owner answers neutrally and prints no assertion line.
  EXPECT_TRUE(first.dirs().empty());
  EXPECT_FALSE(first.find("area"));
  EXPECT_FALSE(first.currentDir().exists());
  EXPECT_FALSE(first.addDirs("/a"));
  EXPECT_FALSE(first.addDirs({"/a"}));
  EXPECT_FALSE(first.addDir("/a"));
  EXPECT_FALSE(first.setCurrentDir("/a"));
  EXPECT_FALSE(first.replace("/a"));
  EXPECT_FALSE(first.classFile("Shape"));
  EXPECT_FALSE(first.listen([](bxkpath::Event, const bxkpath::Dir&) {}).active());
  first.refresh();
  EXPECT_TRUE(host().diagnostics().empty());
  // The path now belongs to second, so none of the calls on the emptied first may have removed it.
  EXPECT_TRUE(registered("p"));
}

TEST_F(WrapperOwnership, MoveAssigningRemovesThePathTheTargetOwned) {
  bxkpath::Path target = makePath("old");
  bxkpath::Path source = makePath("new");
  // The path that target owned, old, has to go at the assignment itself, not when target is
  // destroyed at the end of the test.
  target = std::move(source);
  EXPECT_FALSE(registered("old"));
  EXPECT_TRUE(registered("new"));
  EXPECT_EQ(target.name(), "new");
  target = std::move(target);  // onto itself: nothing changes
  EXPECT_EQ(target.name(), "new");
}

TEST_F(WrapperOwnership, TheOwnerDyingRemovesThePathWhileSearchesDirsAndListenersHoldIt) {
  // These are declared outside the block so that they outlive the path. heard comes before
  // listener because the callback writes to it by reference, and locals are destroyed in reverse
  // order.
  std::vector<bxkpath::Event> heard;
  bxkpath::Listener listener;
  bxkpath::Search search;
  kpSearch* cSearch = nullptr;
  bxkpath::Dir dir;
  {
    bxkpath::Path path = makePath("p");
    listener = path.listen([&](bxkpath::Event e, const bxkpath::Dir&) { heard.push_back(e); });
    search = path.findAll("area");
    // static keeps the array alive after the block, where cSearch is drained.
    static const char* extensions[] = {"k", "p", nullptr};
    // Made right after the wrapper's search and, like it, not advanced before the path dies, so
    // that both should give the same hits.
    cSearch = kpCreateVisibleSearch(kpGetCWD(path.handle()), "area", extensions, kpCheckReadable);
    dir = path.findDir("/b").value();
  }
  EXPECT_FALSE(registered("p"));
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), bxkpath::Event::PathRemoved);
  EXPECT_FALSE(dir.valid());
  EXPECT_EQ(dir.name(), "/b");  // still readable
  EXPECT_EQ(dir.position(), -1);
  // The search walks on as the C search made at the same moment does.
  EXPECT_EQ(bxwrap::drain(std::move(search)), bxwrap::drainC(cSearch));
  size_t before = heard.size();
  listener.reset();  // after its path went: harmless
  EXPECT_EQ(heard.size(), before);
}

TEST_F(WrapperOwnership, SearchesAndDirsThatDieFirstLeaveThePathAsItWas) {
  bxkpath::Path path = makePath("p");
  std::vector<std::string> all = bxwrap::drain(path.findAll("area"));
  {
    bxkpath::Search partly = path.findAll("area");
    // One of three hits is taken, so the search is destroyed with two still to give.
    ASSERT_TRUE(partly.next());
    std::vector<bxkpath::Dir> dirs = path.dirs();
    bxkpath::Dir copy = dirs[1];
    EXPECT_EQ(copy, dirs[1]);
  }
  EXPECT_EQ(bxwrap::drain(path.findAll("area")), all);
  EXPECT_EQ(path.dirs().size(), 4u);
}

TEST_F(WrapperOwnership, ReleasingHandsThePathToTheCaller) {
  bxkpath::Path path = makePath("p");
  // After release() no wrapper object removes the path any more, so the test has to do it with
  // kpRemovePath().
  kpPath handle = path.release();
  EXPECT_FALSE(path.valid());
  EXPECT_TRUE(registered("p"));
  EXPECT_EQ(kpGetNumPathDirs(handle), 4);
  kpRemovePath(handle);
}

TEST_F(WrapperOwnership, ASearchIsAnInputRangeThatGoesOnWhereItStopped) {
  bxkpath::Path path = makePath("p");
  std::vector<std::string> all = bxwrap::drain(path.findAll("area"));
  ASSERT_EQ(all.size(), 3u);
  bxkpath::Search search = path.findAll("area");
  std::optional<bxkpath::Hit> first = search.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(bxwrap::hitLine(*first), all[0]);
  // begin() looks at the next hit without using it up: next() took all[0], both begin() calls show
  // all[1], and the moved search therefore still yields all[1] and all[2].
  auto it = search.begin();
  EXPECT_EQ(bxwrap::hitLine(*it), all[1]);
  EXPECT_EQ(bxwrap::hitLine(*search.begin()), all[1]);  // not handed out yet
  bxkpath::Search moved = std::move(search);
  EXPECT_FALSE(search.ok());
  EXPECT_EQ(bxwrap::drain(std::move(moved)), (std::vector<std::string>{all[1], all[2]}));
  bxkpath::Search empty;
  EXPECT_TRUE(empty.begin() == empty.end());
}

TEST_F(WrapperOwnership, ATakenNameFailsWithTheLibrarysTextAndTheHostsFunctionsGetNothing) {
  bxkpath::Path path = makePath("p");
  auto again = bxkpath::Path::create(bxkpath::PathOptions("p"));
  EXPECT_FALSE(again);
  EXPECT_EQ(again.reason(), "Duplicate path name p specified, cannot construct path");
  EXPECT_TRUE(host().errors().empty());
}

// Run in a newly started copy of this test program (the threadsafe death
// test style re-executes it), where the library is as loaded: no
// callbacks, no message functions.
std::string createBeforeTheCallbacks() {
  // Gathers every failed check rather than stopping at the first, since this text on stderr is all
  // the parent process sees besides the exit code.
  std::string failures;
  auto made = bxkpath::Path::create(bxkpath::PathOptions("early"));
  if (made) failures += "a path was made; ";
  std::vector<bxkpath::Message> want = {
      {bxkpath::MessageKind::Error,
       "Cannot construct a Path until all default I/O functions have been set"}};
  if (made.messages() != want) failures += "the reason is not the library's text; ";
  kpEnvironmentFcns plain = {nullptr, nullptr, nullptr};
  kpMessageFcnsWithData withData = {nullptr, nullptr, nullptr, nullptr};
  kpGetMessageFcnsWithData(&plain, &withData);
  // create() catches the library's messages while it runs, so it has to put back what was there
  // before: in a fresh process, null functions.
  if (withData.errorFcn != nullptr || plain.errorFcn != nullptr) {
    failures += "the empty message functions are not back; ";
  }
  return failures;
}

// A plain TEST, as the fixture would set up the host this test has to do without. The child ends
// with _exit(), which flushes no stdio buffers and runs no exit handlers, so stderr is flushed by
// hand; the parent then matches both the exit code and the text.
TEST(WrapperWithoutAHost, CreatingAPathBeforeTheCallbacksGivesTheReasonWithoutMessageFunctions) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::string failures = createBeforeTheCallbacks();
        fprintf(stderr, "%s", failures.empty() ? "fresh process ok" : failures.c_str());
        fflush(stderr);
        _exit(failures.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "fresh process ok");
}

}  // namespace

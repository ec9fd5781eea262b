// Listeners as std::function: registered while their object lives, and
// unregistered when it dies, is moved from, or dies inside its own call.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/fake_host.h"
#include "wrapper/wrapper_support.h"

namespace {

using bxkpath::Event;

// Gives each test a path over a small in-memory tree and a log of what its listeners heard.
class WrapperListener : public bxtest::FakeHostTest {
 protected:
  void SetUp() override {
    // The base class comes first, because the lines below already use its host.
    bxtest::FakeHostTest::SetUp();
    host().addProcessCwd();
    // Names ending in a slash are empty directories; /a comes into being with its file.
    host().addTree({"/a/f.k", "/b/", "/c/", "/d/"});
    auto made = bxkpath::Path::create(bxkpath::PathOptions("p"));
    ASSERT_TRUE(made);
    path_ = std::move(made).value();
  }
  // A function that writes "<tag> <event> <dir>" lines into heard_.
  bxkpath::Listener::Function recorder(const std::string& tag) {
    // The function keeps a pointer to the fixture and its own copy of the tag, so a listener made
    // from it must not outlive the test.
    return [this, tag](Event e, const bxkpath::Dir& d) {
      heard_.push_back(tag + " " + bxtest::eventName(static_cast<kpEventType>(e)) + " " + d.name());
    };
  }
  bxkpath::Path path_;
  std::vector<std::string> heard_;
};

TEST_F(WrapperListener, HearsEventsWithTheirDirectoryUntilItsObjectDies) {
  {
    // The block bounds the registration: /a is added inside it and heard, /b after it and not.
    bxkpath::Listener listener = path_.listen(recorder("x"));
    EXPECT_TRUE(listener.active());
    (void)path_.addDir("/a");
  }
  (void)path_.addDir("/b");
  EXPECT_EQ(heard_, (std::vector<std::string>{"x DirAdded /a"}));
  // Its slot is free again: the next registration takes slot 0.
  kpRegisteredInterest next = kpRegisterPathInterest(path_.handle(), bxtest::FakeHost::listener());
  EXPECT_EQ(next.index, 0);
  // The raw C registration has no object to end it, so it is cancelled by hand.
  kpCancelPathInterest(next);
}

TEST_F(WrapperListener, AMovedListenerStaysRegisteredOnceAndTheMovedFromOneUnregistersNothing) {
  bxkpath::Listener first = path_.listen(recorder("x"));
  bxkpath::Listener second = std::move(first);
  EXPECT_FALSE(first.active());
  // Resetting the moved-from object must not touch the registration that second now holds; the
  // line for /a proves it.
  first.reset();
  (void)path_.addDir("/a");
  bxkpath::Listener third = path_.listen(recorder("y"));
  // Move assignment first ends the registration third already had. Otherwise /b would be heard
  // twice, once as x and once as y.
  third = std::move(second);  // "y" goes, "x" stays
  (void)path_.addDir("/b");
  EXPECT_EQ(heard_, (std::vector<std::string>{"x DirAdded /a", "x DirAdded /b"}));
}

TEST_F(WrapperListener, AListenerMayDestroyItselfInsideItsOwnCall) {
  // The lambda needs the holder it is stored in, so the holder exists first and is captured by
  // reference. The counter is shared, so the test can read it after the function object is gone.
  auto holder = std::make_unique<bxkpath::Listener>();
  auto tally = std::make_shared<int>(0);
  *holder = path_.listen([&holder, tally](Event e, const bxkpath::Dir&) {
    // Other events must not reach the reset, or the listener would be gone before the event being
    // tested.
    if (e != Event::DirAdded) return;
    ++*tally;
    holder.reset();  // destroys the function object being called
    ++*tally;        // the lambda's captures still live until it returns
  });
  // Registered after the one that vanishes, to show that the notification still reaches later
  // listeners.
  bxkpath::Listener after = path_.listen(recorder("after"));
  (void)path_.addDir("/a");
  (void)path_.addDir("/b");
  // Both steps come from /a, one before and one after the reset. A call for /b would have raised
  // the count further.
  EXPECT_EQ(*tally, 2);
  EXPECT_EQ(heard_, (std::vector<std::string>{"after DirAdded /a", "after DirAdded /b"}));
}

TEST_F(WrapperListener, AnExceptionStopsAtTheLibraryAndIsKeptAndTheCallGoesOn) {
  // Throws for /a and again for /b. An exception must not unwind through the C library, so the
  // wrapper has to catch it and keep it in error().
  bxkpath::Listener throwing = path_.listen([](Event e, const bxkpath::Dir&) {
    if (e == Event::DirAdded) throw std::runtime_error("listener failed");
  });
  bxkpath::Listener after = path_.listen(recorder("after"));
  auto added = path_.addDirs({"/a", "/b"});
  EXPECT_TRUE(added);
  // Three entries: /a, /b and one the path holds besides them.
  EXPECT_EQ(path_.dirs().size(), 3u);
  EXPECT_EQ(heard_, (std::vector<std::string>{"after DirAdded /a", "after DirAdded /b"}));
  ASSERT_TRUE(throwing.error());
  try {
    std::rethrow_exception(throwing.error());
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "listener failed");
  }
  // The error belongs to the listener that threw; its neighbour has none.
  EXPECT_FALSE(after.error());
}

TEST_F(WrapperListener, NoRegistrationOnAPathThatIsGone) {
  // Moving the path out and then overwriting the new owner ends it, while path_ remains as an
  // empty object to call.
  bxkpath::Path gone = std::move(path_);
  gone = bxkpath::Path();
  bxkpath::Listener listener = path_.listen(recorder("x"));
  EXPECT_FALSE(listener.active());
}

TEST_F(WrapperListener, AChangeOnDiskIsHeardAtTheNextRefresh) {
  bxkpath::Listener listener = path_.listen(recorder("x"));
  (void)path_.addDir("/a");
  // Drops the lines from adding /a, so what is found below comes from the refresh.
  heard_.clear();
  host().addFile("/a/g.k");
  host().touch("/a");
  path_.refresh(kpRefreshForce);
  // Looks for one line among those heard, so further events of the same refresh do not fail the
  // test.
  EXPECT_NE(std::find(heard_.begin(), heard_.end(), "x DirReloaded /a"), heard_.end());
  // The reload must also reach the lookup: g did not exist when /a was added.
  EXPECT_EQ(path_.find("g").value().file, "/a/g.k");
}

}  // namespace

// Listeners registered with the host's pointer: the pointer reaches each
// call, and they share the slots, the order and the cancelling of plain
// listeners.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bxkpath.h"
#include "support/fake_host.h"

namespace {

using bxtest::FakeHost;

// Registers free-function listeners on a new path "p" and compares what they append to the shared
// `heard` log. recordWithData turns its pointer back into a std::string label, recordPlain writes
// the fixed label "plain", and whoHeard filters the log by event and gives entries such as "first
// /a". The log is a namespace-level vector that outlives each fixture, so SetUp empties it before
// a test runs.
struct Heard {
  std::string who;
  kpEventType event;
  std::string dir;
};

std::vector<Heard> heard;

std::string nameOf(const kpDir& dir) {
  // Zero-filled, so the result is a terminated string even if the call writes nothing.
  char buffer[KP_FULL_NAME_BUFFER_SIZE] = {0};
  kpGetDirName(dir, buffer);
  return buffer;
}

// The cast holds only if the listener was registered with the address of a std::string; the tests
// pass first_ or second_.
void recordWithData(kpEventType event, kpDir dir, void* userData) {
  heard.push_back({*static_cast<std::string*>(userData), event, nameOf(dir)});
}

void recordPlain(kpEventType event, kpDir dir) { heard.push_back({"plain", event, nameOf(dir)}); }

std::vector<std::string> whoHeard(kpEventType event) {
  std::vector<std::string> who;
  for (const Heard& h : heard) {
    if (h.event == event) who.push_back(h.who + " " + h.dir);
  }
  return who;
}

class ListenerDataTest : public bxtest::FakeHostTest {
 protected:
  void SetUp() override {
    bxtest::FakeHostTest::SetUp();
    heard.clear();
    host().addProcessCwd();
    host().addTree({"/a/", "/b/", "/c/"});
    path_ = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCaseSensitive, false);
    ASSERT_NE(path_, nullptr);
  }
  kpPath path_;
  std::string first_ = "first";
  std::string second_ = "second";
};

TEST_F(ListenerDataTest, EachListenerGetsItsOwnPointerInSlotOrderBesidePlainListeners) {
  kpRegisteredInterest a = kpRegisterPathInterestWithData(path_, recordWithData, &first_);
  kpRegisteredInterest b = kpRegisterPathInterest(path_, recordPlain);
  kpRegisteredInterest c = kpRegisterPathInterestWithData(path_, recordWithData, &second_);
  EXPECT_EQ(a.index, 0);
  EXPECT_EQ(b.index, 1);
  EXPECT_EQ(c.index, 2);
  EXPECT_TRUE(c.path == path_.get());
  kpAddDir(path_, "/a", kpAddAtEnd);
  EXPECT_EQ(whoHeard(kpEventDirAdded),
            (std::vector<std::string>{"first /a", "plain /a", "second /a"}));
}

TEST_F(ListenerDataTest, CancellingFreesTheSlotForEitherKindAndStopsTheCalls) {
  kpRegisteredInterest a = kpRegisterPathInterestWithData(path_, recordWithData, &first_);
  kpRegisteredInterest b = kpRegisterPathInterestWithData(path_, recordWithData, &second_);
  kpCancelPathInterest(a);
  kpAddDir(path_, "/a", kpAddAtEnd);
  EXPECT_EQ(whoHeard(kpEventDirAdded), (std::vector<std::string>{"second /a"}));

  kpRegisteredInterest plain = kpRegisterPathInterest(path_, recordPlain);
  EXPECT_EQ(plain.index, a.index);  // the freed slot is taken again
  kpCancelPathInterest(b);
  // Slot 0 now holds the plain listener and slot 1 is empty, so this registration gets index 1.
  // Calls follow the slots, not the age of the registrations: "plain /b" comes before "first /b".
  kpRegisteredInterest again = kpRegisterPathInterestWithData(path_, recordWithData, &first_);
  EXPECT_EQ(again.index, b.index);
  heard.clear();
  kpAddDir(path_, "/b", kpAddAtEnd);
  EXPECT_EQ(whoHeard(kpEventDirAdded), (std::vector<std::string>{"plain /b", "first /b"}));
}

TEST_F(ListenerDataTest, OneRegisteredDuringANotificationHearsOnlyTheNextOne) {
  // The listener has to be a plain function pointer, so the lambda below cannot capture anything.
  // These statics carry the path and the second label into it, and they are assigned again on each
  // run of the test.
  static kpPath* target = nullptr;
  static std::string* late = nullptr;
  target = &path_;
  late = &second_;
  kpListenerDataFcn registering = [](kpEventType event, kpDir dir, void* userData) {
    recordWithData(event, dir, userData);
    // Limits the extra registration to the "/a" event; without it the "/b" event would register
    // yet another listener.
    if (event == kpEventDirAdded && nameOf(dir) == "/a") {
      kpRegisterPathInterestWithData(*target, recordWithData, late);
    }
  };
  kpRegisterPathInterestWithData(path_, registering, &first_);
  kpAddDir(path_, "/a", kpAddAtEnd);
  kpAddDir(path_, "/b", kpAddAtEnd);
  EXPECT_EQ(whoHeard(kpEventDirAdded),
            (std::vector<std::string>{"first /a", "first /b", "second /b"}));
}

TEST_F(ListenerDataTest, ThePathRemovedEventIsTheLastOneAndCancellingAfterItIsHarmless) {
  kpRegisteredInterest a = kpRegisterPathInterestWithData(path_, recordWithData, &first_);
  kpAddDir(path_, "/a", kpAddAtEnd);
  kpRemovePath(path_);
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back().event, kpEventPathRemoved);
  EXPECT_EQ(heard.back().who, "first");
  // Taken after the removal, so the comparison below covers just the cancelling and the refresh.
  size_t before = heard.size();
  kpCancelPathInterest(a);
  kpRefreshAllDirectories(path_, kpRefreshForce);  // asserts: the path is removed
  EXPECT_EQ(heard.size(), before);
}

TEST_F(ListenerDataTest, ANullOrRemovedPathGivesARecordWithoutAPath) {
  kpRegisteredInterest none = kpRegisterPathInterestWithData(kpPath(), recordWithData, &first_);
  EXPECT_TRUE(none.path == nullptr);
  kpRemovePath(path_);
  // path_ is still a non-null handle here, so this case differs from the null kpPath() above
  // although the record looks the same.
  kpRegisteredInterest removed = kpRegisterPathInterestWithData(path_, recordWithData, &first_);
  EXPECT_TRUE(removed.path == nullptr);
}

}  // namespace

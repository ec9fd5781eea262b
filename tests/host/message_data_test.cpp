// Message functions that take the host's pointer: what reaches them, how
// they and the plain functions replace each other, and saving and putting
// back either form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bxkpath.h"
#include "support/fake_host.h"

namespace {

using bxtest::FakeHost;

// Provokes real messages from the library and checks which of two sets of functions receives them.
// The toSink functions append to the Sink behind the user pointer, while the plain functions fill
// the fake host's own lists. Each line carries its kind as a prefix, so a text sent to the wrong
// function shows up. Tests install one form or save and return a record, call sendOneOfEach(), and
// compare both sides with oneOfEach().
struct Sink {
  std::vector<std::string> lines;
};

void toSinkError(const char* text, void* sink) {
  static_cast<Sink*>(sink)->lines.push_back(std::string("error: ") + text);
}
void toSinkWarning(const char* text, void* sink) {
  static_cast<Sink*>(sink)->lines.push_back(std::string("warning: ") + text);
}
void toSinkInfo(const char* text, void* sink) {
  static_cast<Sink*>(sink)->lines.push_back(std::string("info: ") + text);
}

class MessageDataTest : public bxtest::FakeHostTest {
 protected:
  void SetUp() override {
    // The base fixture prepares the host first; the directories added below belong to the state it
    // leaves.
    bxtest::FakeHostTest::SetUp();
    host().addProcessCwd();
    host().addTree({"/a/", "/a/@Q/"});
  }
  // One error (a duplicate path), one warning (a refused directory) and one
  // information text (a reload message).
  void sendOneOfEach() {
    kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCaseSensitive, false);
    // The name p is still taken by the path above, which is what raises the error; the result is
    // not needed.
    kpCreatePathWithPreFrozen(0, "p", nullptr, kpCaseSensitive, false);
    kpAddDir(path, "/a/@Q", kpAddAtEnd);
    kpAddDir(path, "/a", kpAddAtEnd);
    kpSetDirectoryReloadMessages(path, true);
    // Reload messages were switched on just before, and the forced refresh makes one appear
    // although nothing in /a changed.
    kpRefreshDirectory(kpFindDirFullName(path, "/a"), kpRefreshForce);
    // Frees the name p, so that the first creation in another call is not itself a duplicate.
    kpRemovePath(path);
  }
  // The texts stand in the order sendOneOfEach() causes them, so index 1 is the warning.
  std::vector<std::string> oneOfEach() {
    return {"error: Duplicate path name p specified, cannot construct path",
            "warning: Method directories not allowed in Keldra path: /a/@Q", "info: a reloaded."};
  }
  // Collects by kind, not by time of arrival. This matches oneOfEach() because the messages are
  // sent in the same order of kinds.
  std::vector<std::string> plainLines() {
    std::vector<std::string> lines;
    for (const std::string& e : host().errors()) lines.push_back("error: " + e);
    for (const std::string& w : host().warnings()) lines.push_back("warning: " + w);
    for (const std::string& i : host().infos()) lines.push_back("info: " + i);
    return lines;
  }
  Sink sink_;
};

TEST_F(MessageDataTest, EachKindReachesItsFunctionWithThePointerAndThePlainOnesGetNothing) {
  kpSetMessageFcnsWithData(toSinkError, toSinkWarning, toSinkInfo, &sink_);
  sendOneOfEach();
  EXPECT_EQ(sink_.lines, oneOfEach());
  EXPECT_TRUE(plainLines().empty());
}

TEST_F(MessageDataTest, ANullFunctionDropsItsKind) {
  // With just the warning function given, the error and the information text must vanish without
  // reaching the plain functions' lists either.
  kpSetMessageFcnsWithData(nullptr, toSinkWarning, nullptr, &sink_);
  sendOneOfEach();
  EXPECT_EQ(sink_.lines, (std::vector<std::string>{oneOfEach()[1]}));
}

TEST_F(MessageDataTest, WarningArgumentsAreCutAsForThePlainFunctions) {
  // The name has 3 + 1400 + 3 = 1406 characters and ends in a method directory, so it is refused
  // with a warning that quotes it.
  std::string longName = "/a/" + std::string(1400, 'x') + "/@Q";
  kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCaseSensitive, false);
  kpAddDir(path, longName.c_str(), kpAddAtEnd);
  ASSERT_EQ(host().warnings().size(), 1u);
  kpSetMessageFcnsWithData(toSinkError, toSinkWarning, toSinkInfo, &sink_);
  kpAddDir(path, longName.c_str(), kpAddAtEnd);
  // The text caught earlier by the plain function serves as the expected one, so the test holds
  // the two forms equal without fixing the length of the cut.
  EXPECT_EQ(sink_.lines, (std::vector<std::string>{"warning: " + host().warnings()[0]}));
}

TEST_F(MessageDataTest, EachFormReplacesTheOtherAndIsReportedAlone) {
  kpSetMessageFcnsWithData(toSinkError, toSinkWarning, toSinkInfo, &sink_);
  // Filled with functions beforehand, so the nulls checked below prove that the query wrote to
  // each member.
  kpEnvironmentFcns plain = {FakeHost::errorFcn, FakeHost::errorFcn, FakeHost::errorFcn};
  kpMessageFcnsWithData withData = {nullptr, nullptr, nullptr, nullptr};
  kpGetMessageFcnsWithData(&plain, &withData);
  EXPECT_EQ(plain.errorFcn, nullptr);
  EXPECT_EQ(plain.warningFcn, nullptr);
  EXPECT_EQ(plain.infoFcn, nullptr);
  EXPECT_EQ(withData.errorFcn, toSinkError);
  EXPECT_EQ(withData.warningFcn, toSinkWarning);
  EXPECT_EQ(withData.infoFcn, toSinkInfo);
  EXPECT_EQ(withData.userData, &sink_);

  kpSetMessageFcns(FakeHost::errorFcn, FakeHost::warningFcn, FakeHost::infoFcn);
  // withData still holds the sink and its functions from the first query; they must be overwritten
  // with null now that the plain form is installed.
  kpGetMessageFcnsWithData(&plain, &withData);
  EXPECT_EQ(plain.warningFcn, FakeHost::warningFcn);
  EXPECT_EQ(withData.errorFcn, nullptr);
  EXPECT_EQ(withData.warningFcn, nullptr);
  EXPECT_EQ(withData.infoFcn, nullptr);
  EXPECT_EQ(withData.userData, nullptr);
  sendOneOfEach();
  EXPECT_TRUE(sink_.lines.empty());
  EXPECT_EQ(plainLines(), oneOfEach());
  kpGetMessageFcnsWithData(nullptr, nullptr);  // either pointer may be null
}

TEST_F(MessageDataTest, ASavedRecordPutsTheFormWithThePointerBack) {
  kpSetMessageFcnsWithData(toSinkError, toSinkWarning, toSinkInfo, &sink_);
  kpEnvironmentFcns* saved = kpGetEnvironmentFcns();
  ASSERT_NE(saved, nullptr);
  // Installing the plain functions in between makes sure that it is the returned record that
  // brings the sink back.
  kpSetMessageFcns(FakeHost::errorFcn, FakeHost::warningFcn, FakeHost::infoFcn);
  // Returning the record installs what it holds and ends its use; the test does not touch it
  // afterwards.
  kpReturnEnvironmentFcns(saved);
  sendOneOfEach();
  EXPECT_EQ(sink_.lines, oneOfEach());
  EXPECT_TRUE(plainLines().empty());
}

TEST_F(MessageDataTest, ASavedRecordsMembersPassTextsToTheFunctionsWithThePointer) {
  // The pattern of a host that reads the installed warning function through
  // a saved record and calls it (the POSIX adapter's warnings do this).
  kpSetMessageFcnsWithData(toSinkError, toSinkWarning, nullptr, &sink_);
  kpEnvironmentFcns* saved = kpGetEnvironmentFcns();
  ASSERT_NE(saved, nullptr);
  ASSERT_NE(saved->errorFcn, nullptr);
  ASSERT_NE(saved->warningFcn, nullptr);
  EXPECT_EQ(saved->infoFcn, nullptr);  // a kind without a function reads as dropped
  // The member takes the text alone, without a user pointer, yet the line arrives in the sink.
  saved->warningFcn("from the host");
  // Copied out while the record is still held, since its members may not be read once it is
  // returned. The copied function itself goes on working after that.
  kpMessageFcn error = saved->errorFcn;
  kpReturnEnvironmentFcns(saved);
  error("later");
  EXPECT_EQ(sink_.lines, (std::vector<std::string>{"warning: from the host", "error: later"}));
}

TEST_F(MessageDataTest, ARecordTheHostChangedInstallsItsMembersAsPlainFunctions) {
  kpSetMessageFcnsWithData(toSinkError, toSinkWarning, toSinkInfo, &sink_);
  kpEnvironmentFcns* saved = kpGetEnvironmentFcns();
  ASSERT_NE(saved, nullptr);
  // Changing the members turns the record into a plain one: on return these functions are
  // installed, and the sink that was active when it was saved gets nothing.
  saved->errorFcn = FakeHost::errorFcn;
  saved->warningFcn = FakeHost::warningFcn;
  saved->infoFcn = FakeHost::infoFcn;
  kpReturnEnvironmentFcns(saved);
  sendOneOfEach();
  EXPECT_TRUE(sink_.lines.empty());
  EXPECT_EQ(plainLines(), oneOfEach());
}

TEST_F(MessageDataTest, APlainRecordIsPutBackAsBefore) {
  kpEnvironmentFcns* saved = kpGetEnvironmentFcns();  // the fake host's plain functions
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->errorFcn, FakeHost::errorFcn);
  kpSetMessageFcnsWithData(toSinkError, toSinkWarning, toSinkInfo, &sink_);
  // The record was saved before the sink was installed, so returning it must also remove the form
  // with the pointer; otherwise the texts would still land in the sink.
  kpReturnEnvironmentFcns(saved);
  sendOneOfEach();
  EXPECT_TRUE(sink_.lines.empty());
  EXPECT_EQ(plainLines(), oneOfEach());
}

}  // namespace

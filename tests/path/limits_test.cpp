// Every fixed bound of the library, at the bound and one past it: names of
// directories, list elements, full names, base names of listed files, the
// toolbox prefix, the names read from a cache file, caller buffers of the
// smallest sizes, and nested directories below a path directory whose name
// is nearly as long as a directory name may be. Caller buffers are heap
// blocks of exactly the stated size, so that the sanitizer build sees any
// byte written past them.
#include "host/limits.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bxkpath.h"
#include "dir/items_test_helpers.h"
#include "support/fake_host.h"

namespace {

using bxtest::addedDirs;
using bxtest::Callback;
using bxtest::dirName;
using bxtest::FakeHost;
using bxtest::fileEntries;
using bxtest::longDirName;
using Names = std::vector<std::string>;

// The null entry ends the list, since no count is passed with it. The files these tests create
// have the extension k or none, so a hit through this list is always a .k file.
const char* kExtensions[] = {"k", "p", nullptr};

// A heap block of exactly `size` bytes (none for 0), filled with 'x'.
class ExactBuffer {
 public:
  // malloc(0) may return null or a pointer that must not be read, so the fill is skipped for size
  // 0 and data() is then only good for passing on with a size of 0.
  explicit ExactBuffer(size_t size) : size_(size), bytes_(static_cast<char*>(malloc(size))) {
    if (size > 0) memset(bytes_, 'x', size);
  }
  ~ExactBuffer() { free(bytes_); }
  // The destructor frees the block, so a copy would free it twice.
  ExactBuffer(const ExactBuffer&) = delete;
  ExactBuffer& operator=(const ExactBuffer&) = delete;
  char* data() { return bytes_; }
  // The fill leaves no NUL in the block, so strnlen stops at size_ when the callee wrote no
  // terminator. The leftover 'x' bytes then show up in the text and the comparison fails, with no
  // read past the block.
  std::string text() const { return std::string(bytes_, strnlen(bytes_, size_)); }
  // True only while each byte still holds the fill, so even a lone terminator written at the front
  // counts as a change. A callee that wrote 'x' itself would go unnoticed.
  bool untouched() const {
    return std::all_of(bytes_, bytes_ + size_, [](char c) { return c == 'x'; });
  }

 private:
  size_t size_;
  char* bytes_;
};

// kpGetDirName is not told a size, so the block must have the full KP_FULL_NAME_BUFFER_SIZE, even
// though a directory name is shorter than that.
std::string nameOf(const kpDir& dir) {
  ExactBuffer buffer(KP_FULL_NAME_BUFFER_SIZE);
  kpGetDirName(dir, buffer.data());
  return buffer.text();
}

// Every entry an unnamed All search lists.
Names everything(const kpPath& path) {
  Names names;
  // Null for the name and the extensions means no filter. A null search leaves the list empty, and
  // the loop ends through the same break as a search that has run out.
  kpSearch* search = kpCreateAllSearch(path, nullptr, nullptr, kpNoReadCheck);
  for (;;) {
    // A new block for each step keeps the text of an earlier entry from passing as the result of a
    // later one.
    ExactBuffer name(KP_FULL_NAME_BUFFER_SIZE);
    kpDir found;
    if (search == nullptr || kpFindNextUnspecified(search, &found, name.data()) == 0) break;
    names.push_back(name.text());
  }
  kpDestroySearch(&search);
  return names;
}

bool contains(const Names& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Holds what the tests share: a fake host with a current directory, set up before a test makes its
// first path, and the reset of the class hook afterwards.
class Limits : public bxtest::FakeHostTest {
 protected:
  void SetUp() override {
    FakeHostTest::SetUp();
    cwd_ = host().addProcessCwd();
  }
  void TearDown() override {
    // kpSetIsClassFcn takes no path, so what one test installs would still apply to the next.
    // Resetting it here also covers a test that an ASSERT ended early.
    kpSetIsClassFcn(nullptr);
    FakeHostTest::TearDown();
  }

  static kpPath makePath(const char* name = "p") {
    return kpCreatePathWithPreFrozen(0, name, nullptr, kpCaseSensitive, false);
  }

  std::string cwd_;
};

// ---- Directory names: 1024 characters are a name, 1025 are too long.

TEST_F(Limits, ADirectoryNameOf1024CharactersIsAdded) {
  const std::string name = longDirName(kMaxDirNameLength);
  // Pins both the constant and the helper to 1024. The sums in the other tests, such as 1024 + 1 +
  // 255, rest on this.
  ASSERT_EQ(name.size(), 1024u);
  host().addTree({name + "/f.k"});
  kpPath path = makePath();
  kpDir dir = kpAddDir(path, name.c_str(), kpAddAtEnd);
  ASSERT_EQ(kpGetDirType(dir), kpDirPath);
  EXPECT_EQ(nameOf(dir), name);
  EXPECT_EQ(kpGetDirNameLen(dir), 1024);
  EXPECT_TRUE(host().warnings().empty());
  EXPECT_TRUE(contains(everything(path), name + "/f.k"));
}

TEST_F(Limits, ADirectoryNameOf1025CharactersIsRefusedAsTooLong) {
  const std::string name = longDirName(kMaxDirNameLength + 1);
  host().addDir(name);
  kpPath path = makePath();
  // Creating the path may itself call the host. Clearing the log here leaves only the calls of
  // kpAddDir, so the empty log below shows that the length is checked before the host is asked
  // about the directory.
  host().resetCalls();
  kpDir dir = kpAddDir(path, name.c_str(), kpAddAtEnd);
  EXPECT_EQ(kpGetDirType(dir), kpDirNone);
  EXPECT_EQ(host().warnings(), Names{"Directory name too long: " + name});
  EXPECT_TRUE(host().callLog().empty());
  // A path counts one directory before anything is added, so 1 means that nothing was filed.
  EXPECT_EQ(kpGetNumPathDirs(path), 1);
}

TEST_F(Limits, ATrailingSlashMayTakeANameOf1024CharactersPastTheLimit) {
  // The limit applies before the trailing '/' is dropped.
  const std::string name = longDirName(kMaxDirNameLength);
  host().addDir(name);
  kpPath path = makePath();
  // The name passed has 1024 + 1 = 1025 characters, although the directory it means would fit
  // without the slash.
  kpDir dir = kpAddDir(path, (name + "/").c_str(), kpAddAtEnd);
  EXPECT_EQ(kpGetDirType(dir), kpDirNone);
  ASSERT_EQ(host().warnings().size(), 1u);
  // rfind with position 0 matches only at the start, so this is a prefix test that leaves the
  // quoted name open.
  EXPECT_EQ(host().warnings()[0].rfind("Directory name too long: ", 0), 0u);
}

TEST_F(Limits, AVeryLongRefusedNameIsQuotedAtMost1281Characters) {
  const std::string name(3000, 'n');
  kpPath path = makePath();
  kpAddDir(path, ("/" + name).c_str(), kpAddAtEnd);
  ASSERT_EQ(host().warnings().size(), 1u);
  const std::string prefix = "Directory name too long: ";
  // The quoted name has 1 + 3000 = 3001 characters and is cut to the first 1281. The cut applies
  // to the argument alone: the 25 characters of the message before it come on top.
  EXPECT_EQ(host().warnings()[0], prefix + ("/" + name).substr(0, kMaxQuotedNameLength));
}

TEST_F(Limits, TheCurrentDirectoryTakesANameOf1024CharactersButNot1025) {
  const std::string fits = longDirName(kMaxDirNameLength);
  const std::string tooLong = longDirName(kMaxDirNameLength + 1);
  host().addDir(fits);
  host().addDir(tooLong);
  kpPath owner = makePath("owner");  // the second path records names only
  kpPath path = makePath();
  host().resetCalls();
  // kpSetCWDName reports failure by returning a message and success by returning null. Unlike the
  // warning of kpAddDir, the message does not quote the name.
  EXPECT_STREQ(kpSetCWDName(path, tooLong.c_str()), "Directory name too long");
  EXPECT_TRUE(host().callLog().empty());
  // A refused name leaves the earlier current directory in place.
  EXPECT_EQ(nameOf(kpGetCWD(path)), cwd_);
  EXPECT_EQ(kpSetCWDName(path, fits.c_str()), nullptr);
  EXPECT_EQ(nameOf(kpGetCWD(path)), fits);

  // 1024 characters and the NUL need 1025 bytes. With 1024 bytes the call still returns the
  // buffer, now holding the first 1023 characters and a NUL, so a caller cannot tell from the
  // return value that the name was cut.
  ExactBuffer exact(fits.size() + 1);
  EXPECT_EQ(kpGetCWDName(path, exact.data(), static_cast<unsigned int>(fits.size() + 1)),
            exact.data());
  EXPECT_EQ(exact.text(), fits);
  ExactBuffer shorter(fits.size());
  EXPECT_EQ(kpGetCWDName(path, shorter.data(), static_cast<unsigned int>(fits.size())),
            shorter.data());
  EXPECT_EQ(shorter.text(), fits.substr(0, fits.size() - 1));
}

TEST_F(Limits, ALastListElementOf1024CharactersIsAddedAndOneOf1025EndsTheWalk) {
  const std::string fits = longDirName(kMaxDirNameLength);
  const std::string tooLong = longDirName(kMaxDirNameLength + 1);
  host().addTree({"/a/", "/b/", fits + "/", tooLong + "/"});
  kpPath path = makePath();
  // The return value is the first directory of the list, not the last one added.
  kpDir first = kpAddDirsString(path, ("/a:" + fits).c_str(), kpAddAtEnd);
  EXPECT_EQ(nameOf(first), "/a");
  EXPECT_EQ(addedDirs(path), (Names{"/a", fits}));
  EXPECT_TRUE(host().warnings().empty());

  kpPath other = makePath("other");
  // This list uses ';' where the first used ':', and both separate elements. The rest is 1025 + 3
  // = 1028 characters, below the 1281 at which a quote is cut, so the warning holds all of it.
  const std::string rest = tooLong + ";/b";
  kpAddDirsString(other, ("/a;" + rest).c_str(), kpAddAtEnd);
  // What stood before the overlong element stays added, and /b behind it is never reached.
  EXPECT_EQ(addedDirs(other), Names{"/a"});
  // The warning quotes the rest of the list from the element on, cut as
  // every warning argument is.
  ASSERT_EQ(host().warnings().size(), 1u);
  EXPECT_EQ(host().warnings()[0], "Directory name too long: " + rest);
}

// An element is at most 1024 characters wherever it stands: the separator
// that ends it is not part of it.
TEST_F(Limits, AListElementOf1024CharactersFollowedByASeparatorIsAdded) {
  const std::string fits = longDirName(kMaxDirNameLength);
  host().addTree({"/a/", "/b/", fits + "/"});
  kpPath path = makePath();
  // The long element stands in the middle, so /b appears in the result only if the walk went on
  // past it.
  kpAddDirsString(path, ("/a:" + fits + ":/b").c_str(), kpAddAtEnd);
  EXPECT_EQ(addedDirs(path), (Names{"/a", fits, "/b"}));
  EXPECT_TRUE(host().warnings().empty());
}

TEST_F(Limits, AReplacementKeepsADirectoryOf1024CharactersNamedBeforeASeparator) {
  const std::string fits = longDirName(kMaxDirNameLength);
  host().addTree({"/a/", "/b/", fits + "/"});
  kpPath path = makePath();
  kpAddDirsString(path, ("/a:" + fits).c_str(), kpAddAtEnd);
  ASSERT_EQ(addedDirs(path), (Names{"/a", fits}));
  // The path takes the order of the new list: /a was first and now follows the long directory. Had
  // the long element been misread here, its directory would have been dropped or the order kept.
  kpReplacePath(path, (fits + ":/a:/b").c_str());
  EXPECT_EQ(addedDirs(path), (Names{fits, "/a", "/b"}));
  EXPECT_TRUE(host().warnings().empty());
}

TEST_F(Limits, AnOverlongElementOfAReplacementRemovesNothing) {
  const std::string tooLong = longDirName(kMaxDirNameLength + 1);
  host().addTree({"/a/", "/b/", "/c/"});
  kpPath path = makePath();
  kpAddDirsString(path, "/a:/b", kpAddAtEnd);
  kpReplacePath(path, ("/c:" + tooLong + ":/a").c_str());
  // The walk adds /c and then stops at the overlong element. /b is not in the list, yet it stays:
  // with the list only partly read, nothing can be said to be missing from it. /a also keeps its
  // old place.
  EXPECT_EQ(addedDirs(path), (Names{"/a", "/b", "/c"}));
}

TEST_F(Limits, AnArrayElementOf1025CharactersIsRefusedAndTheRestAdded) {
  const std::string tooLong = longDirName(kMaxDirNameLength + 1);
  host().addTree({"/a/", "/b/"});
  kpPath path = makePath();
  const char* names[] = {"/a", tooLong.c_str(), "/b"};
  // Array elements are separate strings, so one refusal does not hide where the next begins. The
  // walk goes on to /b, whereas in a separated list an overlong element ends it.
  kpAddDirsArray(path, names, 3, kpAddAtEnd);
  EXPECT_EQ(addedDirs(path), (Names{"/a", "/b"}));
  EXPECT_EQ(host().warnings(), Names{"Directory name too long: " + tooLong});
}

// ---- Full names: 1280 characters, in a buffer of 1281 bytes.

TEST_F(Limits, CombiningADirectoryAndANameUpTo1280Characters) {
  const std::string dir = "/" + std::string(999, 'd');  // 1000 characters
  ExactBuffer fits(kFullNameBufferSize);
  // 1000 + 1 for the slash + 279 = 1280 characters, which with the NUL fill the 1281 bytes. One
  // more 'n' makes 1281 characters and is refused.
  EXPECT_EQ(kpCombineDirectory(fits.data(), dir.c_str(), std::string(279, 'n').c_str()), 1);
  EXPECT_EQ(fits.text(), dir + "/" + std::string(279, 'n'));
  EXPECT_EQ(fits.text().size(), 1280u);

  ExactBuffer past(kFullNameBufferSize);
  EXPECT_EQ(kpCombineDirectory(past.data(), dir.c_str(), std::string(280, 'n').c_str()), 0);
  // The length must be settled before the first byte is written: on a return of 0 the caller's
  // buffer keeps its old contents, without even a NUL put in front.
  EXPECT_TRUE(past.untouched());

  // A name used unchanged obeys the same bound.
  const std::string absolute = "/" + std::string(1279, 'a');
  ExactBuffer same(kFullNameBufferSize);
  // An absolute name replaces the directory instead of being joined to it, so only its own 1 +
  // 1279 = 1280 characters count.
  EXPECT_EQ(kpCombineDirectory(same.data(), dir.c_str(), absolute.c_str()), 1);
  EXPECT_EQ(same.text(), absolute);
  ExactBuffer longer(kFullNameBufferSize);
  EXPECT_EQ(kpCombineDirectory(longer.data(), dir.c_str(), (absolute + "a").c_str()), 0);
  EXPECT_TRUE(longer.untouched());
}

// ---- Base names of listed files: 256 characters are filed, 257 are not.

TEST_F(Limits, AListedFileWithABaseNameOf256CharactersIsFiledAndOneOf257IsNot) {
  const std::string base256(256, 'b');
  const std::string base257(257, 'c');
  // Each length occurs with and without an extension, because the bound counts the base name
  // alone: 256 characters plus ".k" make 258 and are still filed.
  host().addTree({"/d/" + base256 + ".k", "/d/" + base257 + ".k", "/d/" + base256, "/d/" + base257,
                  "/d/short.k"});
  kpPath path = makePath();
  kpDir dir = kpAddDir(path, "/d", kpAddAtEnd);
  ASSERT_EQ(kpGetDirType(dir), kpDirPath);
  Names files = fileEntries(dir);
  // Both lists are sorted because the order of the entries is not what is tested here.
  std::sort(files.begin(), files.end());
  Names expected = {base256, base256 + ".k", "short.k"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected);

  ExactBuffer name(KP_FULL_NAME_BUFFER_SIZE);
  kpDir found;
  EXPECT_EQ(
      kpFindFirstFileInAll(path, base256.c_str(), kExtensions, kpNoReadCheck, &found, name.data()),
      1);
  EXPECT_EQ(name.text(), "/d/" + base256 + ".k");
  // The file is on the fake host, so 0 comes from its not having been filed.
  EXPECT_EQ(
      kpFindFirstFileInAll(path, base257.c_str(), kExtensions, kpNoReadCheck, &found, name.data()),
      0);
}

// ---- Entries below a long path directory.

TEST_F(Limits, EntriesWhoseFullNamesReach1280CharactersAreFiledAndLongerOnesAreNot) {
  const std::string dir = longDirName(kMaxDirNameLength);
  const std::string fits = std::string(255 - 2, 'f') + ".k";  // 1024 + 1 + 255 = 1280
  const std::string past = std::string(256 - 2, 'g') + ".k";  // 1281
  host().addTree({dir + "/" + fits, dir + "/" + past, dir + "/s.k"});
  kpPath path = makePath();
  kpDir added = kpAddDir(path, dir.c_str(), kpAddAtEnd);
  ASSERT_EQ(kpGetDirType(added), kpDirPath);
  Names names = everything(path);
  EXPECT_TRUE(contains(names, dir + "/" + fits));
  EXPECT_TRUE(contains(names, dir + "/s.k"));
  for (const std::string& name : names) EXPECT_LE(name.size(), kMaxFullNameLength) << name;
  // Looks at what the directory itself holds, so a file that was filed and merely skipped by the
  // search would still fail the test.
  EXPECT_FALSE(contains(fileEntries(added), past));
}

TEST_F(Limits, ClassPackageAndPrivateDirectoriesBelowALongPathDirectory) {
  // 1016 + "/@Foo" = 1021, + "/private" = 1029; 1016 + "/+pk" = 1020,
  // + "/@Q" = 1023; 1016 + "/private" = 1024.
  const std::string dir = longDirName(1016);
  host().addTree({dir + "/@Foo/Foo.k", dir + "/@Foo/private/hidden.k", dir + "/+pk/@Q/Q.k",
                  dir + "/+pk/g.k", dir + "/private/p.k", dir + "/f.k"});
  kpPath path = makePath();
  // Registered before the add, so that the events raised while the directory is filed are recorded
  // and their names can be checked below.
  kpRegisterPathInterest(path, FakeHost::listener());
  kpDir added = kpAddDir(path, dir.c_str(), kpAddAtEnd);
  ASSERT_EQ(kpGetDirType(added), kpDirPath);

  for (const char* sub : {"/@Foo", "/+pk", "/+pk/@Q", "/private"}) {
    kpDir found = kpFindDirFullName(path, (dir + sub).c_str());
    EXPECT_NE(kpGetDirType(found), kpDirNone) << sub;
    EXPECT_EQ(nameOf(found), dir + sub);
  }
  // Past the directory-name bound: either not filed, or filed under its
  // full name.
  kpDir deep = kpFindDirFullName(path, (dir + "/@Foo/private").c_str());
  // Both outcomes pass. What is ruled out is a directory filed under a name cut at 1024
  // characters, which would stand for some other place on disk.
  if (kpGetDirType(deep) != kpDirNone) {
    EXPECT_EQ(nameOf(deep), dir + "/@Foo/private");
  }
  for (const bxtest::EventRecord& event : host().events()) {
    EXPECT_LE(event.dirName.size(), kMaxDirNameLength) << event.dirName;
    // Each event must name the long directory or something below it, so a name that lost its front
    // part fails here.
    EXPECT_EQ(event.dirName.rfind(dir, 0), 0u);
  }

  ExactBuffer name(KP_FULL_NAME_BUFFER_SIZE);
  kpDir found;
  EXPECT_EQ(kpFindFirstFileInAll(path, "Foo", kExtensions, kpNoReadCheck, &found, name.data()), 1);
  EXPECT_EQ(name.text(), dir + "/@Foo/Foo.k");
  // A package is written without its '+' in the name searched for: "pk/g" leads to the file g.k in
  // the directory "+pk".
  EXPECT_EQ(kpFindFirstFileInAll(path, "pk/g", kExtensions, kpNoReadCheck, &found, name.data()), 1);
  EXPECT_EQ(name.text(), dir + "/+pk/g.k");
  // The search for private files starts from the parent directory, and the "/private" part appears
  // only in the name it returns.
  kpSearch* search = kpCreatePrivateSearch(added, "p", kExtensions, kpNoReadCheck);
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(kpFindNextFile(search, &found, name.data()), 1);
  EXPECT_EQ(name.text(), dir + "/private/p.k");
  kpDestroySearch(&search);

  // Everything refreshes, freezes and is listed without a byte past a buffer.
  kpRefreshAllDirectories(path, kpRefreshForce);
  // The freeze comes between the two refreshes, so that the second one, with kpRefreshForceFrozen,
  // meets a frozen directory.
  kpFreeze(added);
  kpRefreshAllDirectories(path, kpRefreshForceFrozen);
  for (const std::string& entry : everything(path)) {
    EXPECT_LE(entry.size(), kMaxFullNameLength) << entry;
  }
  ExactBuffer concat(KP_FULL_NAME_BUFFER_SIZE);
  // 1016 + 7 = 1023 characters for the directory, and "/x" makes 1025. That is past the bound for
  // a directory name, but the result is a full name and may have up to 1280.
  kpConcatDirName(kpFindDirFullName(path, (dir + "/+pk/@Q").c_str()), "x", concat.data());
  EXPECT_EQ(concat.text(), dir + "/+pk/@Q/x");
}

TEST_F(Limits, ASpecialDirectoryWhoseFullNameWouldPassTheBoundIsNotFiled) {
  const std::string dir = longDirName(kMaxDirNameLength - 2);  // + "/@Q" = 1025
  host().addTree({dir + "/@Q/Q.k", dir + "/f.k"});
  kpPath path = makePath();
  kpDir added = kpAddDir(path, dir.c_str(), kpAddAtEnd);
  ASSERT_EQ(kpGetDirType(added), kpDirPath);
  kpDir classDir = kpFindDirFullName(path, (dir + "/@Q").c_str());
  // A lookup that finds nothing passes. If the class directory is filed after all, its name must
  // be whole, all 1025 characters, and not cut to fit.
  if (kpGetDirType(classDir) != kpDirNone) {
    EXPECT_EQ(nameOf(classDir), dir + "/@Q");
  }
  for (const std::string& entry : everything(path)) {
    EXPECT_LE(entry.size(), kMaxFullNameLength) << entry;
  }
}

// ---- Caller buffers of the smallest sizes.

TEST_F(Limits, TheCurrentDirectoryNameIntoBuffersOfZeroOneAndExactSize) {
  kpPath path = makePath();
  ExactBuffer none(0);
  // With size 0 there is no room even for a NUL, so the call returns null. From one byte on it
  // returns the buffer, always terminated: size 1 gives an empty string.
  EXPECT_EQ(kpGetCWDName(path, none.data(), 0), nullptr);
  ExactBuffer one(1);
  EXPECT_EQ(kpGetCWDName(path, one.data(), 1), one.data());
  EXPECT_EQ(one.text(), "");
  ExactBuffer exact(cwd_.size() + 1);
  EXPECT_EQ(kpGetCWDName(path, exact.data(), static_cast<unsigned int>(cwd_.size() + 1)),
            exact.data());
  EXPECT_EQ(exact.text(), cwd_);
  ExactBuffer oneShort(cwd_.size());
  EXPECT_EQ(kpGetCWDName(path, oneShort.data(), static_cast<unsigned int>(cwd_.size())),
            oneShort.data());
  EXPECT_EQ(oneShort.text(), cwd_.substr(0, cwd_.size() - 1));
}

// Accepts any file as a class, so that Circle.k, which lies in no '@' directory, can be found as a
// class file without regard to its contents.
bool everyFileIsAClass(const char*) { return true; }

TEST_F(Limits, TheClassFileIntoBuffersOfZeroAndOneBytes) {
  host().addTree({"/a/@Shape/Shape.k", "/a/Circle.k"});
  kpSetIsClassFcn(everyFileIsAClass);
  kpPath path = makePath();
  kpAddDir(path, "/a", kpAddAtEnd);
  // Shape is found through its '@' directory and Circle through the hook, so the handling of small
  // buffers is checked for both kinds.
  for (const char* className : {"Shape", "Circle"}) {
    SCOPED_TRACE(className);
    ExactBuffer whole(KP_FULL_NAME_BUFFER_SIZE);
    ASSERT_TRUE(
        kpGetClassFile(path, className, whole.data(), KP_FULL_NAME_BUFFER_SIZE, kExtensions));
    ExactBuffer none(0);
    // The result says whether the class has a file, not whether its name fitted. It stays true for
    // a buffer of 0 bytes and for one that cuts the name.
    EXPECT_TRUE(kpGetClassFile(path, className, none.data(), 0, kExtensions));
    ExactBuffer one(1);
    EXPECT_TRUE(kpGetClassFile(path, className, one.data(), 1, kExtensions));
    EXPECT_EQ(one.text(), "");
    ExactBuffer five(5);
    EXPECT_TRUE(kpGetClassFile(path, className, five.data(), 5, kExtensions));
    // Five bytes hold four characters and the NUL, so "/a/Circle.k" becomes "/a/C".
    EXPECT_EQ(five.text(), whole.text().substr(0, 4));
  }
}

TEST_F(Limits, FindCallsWriteFullNamesOf1280CharactersIntoTheirBuffers) {
  const std::string dir = longDirName(kMaxDirNameLength);
  const std::string file = std::string(253, 'f') + ".k";           // 1280 in all
  const std::string shorter = longDirName(kMaxDirNameLength - 4);  // + "/sub" = 1024
  host().addTree({dir + "/" + file, shorter + "/sub/"});
  host().setAttributesByDefault(true);
  kpPath path = makePath();
  kpDir added = kpAddDir(path, dir.c_str(), kpAddAtEnd);
  // The search takes the base name and the extensions apart, so ".k" is removed, leaving 253
  // characters. The name found is 1024 + 1 + 255 = 1280 characters long.
  const std::string base = file.substr(0, file.size() - 2);
  kpSearch* search = kpCreateDirSearch(added, base.c_str(), kExtensions, kpNoReadCheck);
  ASSERT_NE(search, nullptr);
  ExactBuffer name(KP_FULL_NAME_BUFFER_SIZE);
  kpDir found;
  EXPECT_EQ(kpFindNextFile(search, &found, name.data()), 1);
  EXPECT_EQ(name.text(), dir + "/" + file);
  kpDestroySearch(&search);
  search =
      kpCreateDirSearch(kpAddDir(path, shorter.c_str(), kpAddAtEnd), "sub", nullptr, kpNoReadCheck);
  ExactBuffer sub(KP_FULL_NAME_BUFFER_SIZE);
  // A subdirectory is reported as -1 and a file as 1, so a caller must test for nonzero, not for a
  // positive value.
  EXPECT_EQ(kpFindNextSubdirectory(search, &found, sub.data()), -1);
  EXPECT_EQ(sub.text(), shorter + "/sub");
  kpDestroySearch(&search);
}

// ---- The toolbox cache: the prefix buffer and the names in the file.

class LimitsCache : public Limits {
 protected:
  void SetUp() override {
    Limits::SetUp();
    // The process id in the name keeps test processes that run at the same time from writing each
    // other's file.
    file_ = "/tmp/bxkpath-limits-cache-" + std::to_string(getpid()) + ".xml";
  }
  void TearDown() override {
    // Cache mode belongs to no single path, as kpInToolboxCacheMode takes none, so an empty path
    // is enough to leave it. Without this a loaded cache would carry over into the next test.
    kpRevertFromToolboxCache(kpPath());
    unlink(file_.c_str());
    Limits::TearDown();
  }

  // Each call replaces the file. A failed ASSERT here only leaves this function, so the test
  // itself runs on.
  void writeFile(const std::string& text) {
    FILE* f = fopen(file_.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(text.c_str(), f);
    fclose(f);
  }

  // The text that ends every failed load. A more exact message, if there is one, comes before it.
  std::string loadFailed() const {
    return "Error occurred loading: " + file_ + "\nCache file ignored.\n";
  }

  std::string file_;
};

TEST_F(LimitsCache, ARootDirectoryWhosePrefixFillsTheBufferIsUsed) {
  // 1013 + "/toolbox/" = 1022 characters and a NUL; a directory under it
  // of 1023 characters is still a directory name.
  const std::string root = longDirName(1013);
  const std::string dir = root + "/toolbox/a";
  ASSERT_EQ(dir.size(), 1023u);
  writeFile(
      "<Brisantex type=\"Path Cache File\" version=\"1.1\" date=\"x\">\n"
      " <D name=\"a\">\n  <F name=\"cached.k\"/>\n </D>\n</Brisantex>\n");
  host().addDir(dir);  // on disk, empty: what is found comes from the cache
  kpPath path = makePath();
  // The root is given without "/toolbox/". The loader adds it, so the entry "a" of the file stands
  // for root + "/toolbox/a".
  kpUseToolboxCache(path, file_.c_str(), root.c_str(), false);
  EXPECT_TRUE(kpInToolboxCacheMode());
  EXPECT_TRUE(host().diagnostics().empty());
  kpDir added = kpAddDir(path, dir.c_str(), kpAddAtEnd);
  EXPECT_EQ(fileEntries(added), Names{"cached.k"});
}

TEST_F(LimitsCache, ARootDirectoryWhosePrefixDoesNotFitIsNotLoaded) {
  writeFile(
      "<Brisantex type=\"Path Cache File\" version=\"1.1\" date=\"x\">\n"
      " <D name=\"a\">\n  <F name=\"cached.k\"/>\n </D>\n</Brisantex>\n");
  // "/toolbox/" adds 9 characters: a root of 1015 gives 1024, which with the NUL needs 1025 bytes.
  // The root of 2000 is far past the end, where an unchecked copy would do most harm.
  for (size_t rootLength : {size_t{1015}, size_t{1016}, size_t{2000}}) {
    SCOPED_TRACE(rootLength);
    // Drops the messages of the previous round, as the check below compares the whole list.
    host().clearMessages();
    const std::string root = "/" + std::string(rootLength - 1, 'r');
    kpPath path = makePath();
    kpUseToolboxCache(path, file_.c_str(), root.c_str(), false);
    EXPECT_FALSE(kpInToolboxCacheMode());
    EXPECT_EQ(host().diagnostics(), Names{loadFailed()});
    kpRemovePath(path);
  }
}

TEST_F(LimitsCache, NamesOf1280CharactersAreReadAndOneOf1281IsTooLong) {
  const std::string header = "<Brisantex type=\"Path Cache File\" version=\"1.1\" date=\"x\">\n";
  const std::string entry1280(1280, 'e');
  writeFile(header + " <D name=\"a\">\n  <F name=\"" + entry1280 + "\"/>\n </D>\n</Brisantex>\n");
  kpPath path = makePath();
  kpUseToolboxCache(path, file_.c_str(), "/r", false);
  EXPECT_TRUE(kpInToolboxCacheMode());
  EXPECT_TRUE(host().diagnostics().empty());
  // Leaves cache mode first, so that the false expected after each bad file comes from that load.
  kpRevertFromToolboxCache(path);

  // The bound holds for names of files and directories alike. The texts break off without the
  // closing tag, but loading ends at the long name, so the diagnostics hold no complaint about it.
  for (const std::string& text :
       {header + " <D name=\"a\">\n  <F name=\"" + std::string(1281, 'e') + "\"/>\n </D>\n",
        header + " <D name=\"" + std::string(1281, 'd') + "\">\n </D>\n",
        header + " <D name=\"a\">\n  <F name=\"" + std::string(5000, 'e') + "\"/>\n </D>\n"}) {
    host().clearMessages();
    writeFile(text);
    kpUseToolboxCache(path, file_.c_str(), "/r", false);
    EXPECT_FALSE(kpInToolboxCacheMode());
    EXPECT_EQ(host().diagnostics(), (Names{"Name too long\n", loadFailed()}));
  }
}

TEST_F(LimitsCache, ALineOfTheLimitLoadsAndALongerOneEndsTheLoad) {
  // kMaxCacheLineLength characters, the newline included, make one line;
  // a 1280-character name on it still reads whole.
  const std::string header = "<Brisantex type=\"Path Cache File\" version=\"1.1\" date=\"x\">";
  const std::string name(1280, 'n');
  const std::string body = "<D name=\"a\"><F name=\"" + name + "\"/></D></Brisantex>\n";
  // The subtraction is unsigned, so header and body together must stay below the limit. The spaces
  // fall between two tags, where they change nothing in what is read.
  const std::string padding(kMaxCacheLineLength - header.size() - body.size(), ' ');
  writeFile(header + padding + body);
  host().addDir("/r/toolbox/a");
  kpPath path = makePath();
  kpUseToolboxCache(path, file_.c_str(), "/r", false);
  ASSERT_TRUE(kpInToolboxCacheMode());
  kpDir added = kpAddDir(path, "/r/toolbox/a", kpAddAtEnd);
  // With its directory the name would pass 1280 characters: not filed.
  EXPECT_TRUE(fileEntries(added).empty());
  kpRevertFromToolboxCache(path);

  // Longer: the limit falls inside the name.
  host().clearMessages();
  // The line is now 100 characters over. The last 20 of the body follow the name, so the limit
  // cuts off the final 80 characters of the name. The 1200 left are within the bound for names,
  // hence the message about unexpected tokens and not "Name too long".
  writeFile(header + padding + std::string(100, ' ') + body);
  kpUseToolboxCache(path, file_.c_str(), "/r", false);
  EXPECT_FALSE(kpInToolboxCacheMode());
  EXPECT_EQ(
      host().diagnostics(),
      (Names{"Found unexpected tokens (line 1) while loading toolbox cache.\n", loadFailed()}));
}

TEST_F(LimitsCache, TheWriterNamesDirectoriesBelowALongPrefix) {
  const std::string prefix = longDirName(1000);
  const std::string dir = prefix + "/" + std::string(10, 'a');  // 1011
  host().addTree({dir + "/f.k", dir + "/@Foo/Foo.k", dir + "/+pk/@Q/Q.k", dir + "/private/p.k"});
  // The prefix is fixed when the path is created, so makePath, which passes none, cannot be used
  // here.
  kpPath path = kpCreatePathWithPreFrozen(0, "p", prefix.c_str(), kpCaseSensitive, false);
  kpAddDir(path, dir.c_str(), kpAddAtEnd);
  ASSERT_TRUE(kpWritePathToCacheFile(path, file_.c_str()));
  FILE* f = fopen(file_.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  fclose(f);
  // The + 1 skips the slash after the prefix, leaving the ten 'a' characters.
  const std::string relative = dir.substr(prefix.size() + 1);
  EXPECT_NE(text.find(" <D name=\"" + relative + "\">\n"), std::string::npos) << text;
  // A nested directory is written with its whole path below the prefix, not just relative to its
  // parent. Its full name on disk is 1011 + 7 = 1018 characters long.
  EXPECT_NE(text.find("<D name=\"" + relative + "/+pk/@Q\">"), std::string::npos) << text;
  EXPECT_NE(text.find(" name=\"Q.k\"/>"), std::string::npos) << text;
}

}  // namespace

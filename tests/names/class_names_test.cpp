// Recognising package, class and private directories and deriving dotted
// package, class and object names.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "bxkpath.h"

namespace {

// A trailing slash leaves an empty last component, so "/a/private/" is not private although
// "/a/private" is. Null and the empty string both give false.
TEST(IsPrivateDirName, LastComponentIsPrivateIgnoringCase) {
  struct Case {
    const char* name;
    bool expected;
  } cases[] = {
      {"/a/private", true},    {"/a/Private", true},   {"PRIVATE", true},      {"private", true},
      {"/a/private/x", false}, {"/a/privates", false}, {"/a/private/", false}, {"", false},
      {"/a/priv", false},      {nullptr, false}};
  for (const Case& c : cases) {
    // One row has a null name, so the trace is given a readable text in its place.
    SCOPED_TRACE(c.name ? c.name : "(null)");
    EXPECT_EQ(kpIsPrivateDirName(c.name), c.expected);
  }
}

TEST(IsPathNameSep, TrueExactlyAtSlash) {
  const char name[] = "a/b\\c//";
  // sizeof counts the terminating NUL, so the loop also asks about the end of the string, which is
  // no separator. True is expected at offsets 1, 5 and 6; the backslash at offset 3 does not
  // count.
  for (size_t i = 0; i < sizeof name; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kpIsPathNameSep(name, name + i), name[i] == '/');
  }
}

// A '+' or '@' counts only at the start of the name or right after a slash. In "/a/b+c/+d" the '+'
// at offset 4 is passed over and the one at offset 7 is found. A name can hold both markers, as
// "/a/+p/@Q/f.k" does.
TEST(PackageAndMethodDirNames, MarkerMustBeginAComponent) {
  struct Case {
    const char* name;
    int packageOffset;  // -1: none
    bool method;
  } cases[] = {
      {"/a/+p/b", 3, false},     {"/a/b+c", -1, false}, {"/a/b+c/+d", 7, false},
      {"+p", 0, false},          {"", -1, false},       {"@Q", -1, true},
      {"/a/@Q/x", -1, true},     {"/a/b@c", -1, false}, {"/a/b@c/@d", -1, true},
      {"/a/+p/@Q/f.k", 3, true}, {"/a//+p", 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* package = kpGetPackageDirName(c.name);
    if (c.packageOffset < 0) {
      EXPECT_EQ(package, nullptr);
    } else {
      // This compares addresses: the result points at the '+' inside the argument itself and is
      // not a copy.
      EXPECT_EQ(package, c.name + c.packageOffset);
    }
    EXPECT_EQ(kpIsDirNamePackageDirName(c.name), c.packageOffset >= 0);
    EXPECT_EQ(kpIsDirNameMethodDirName(c.name), c.method);
  }
}

// A derivation run on an output buffer of exactly outSize bytes, so that a
// write past it is caught by the address sanitizer.
struct DerivationCase {
  const char* name;
  // Counts the terminating NUL, so a result of n characters needs n + 1.
  unsigned long outSize;
  const char* expected;  // null: no result
};

// Runs derive on each row and checks both the returned pointer and the text left in the buffer. A
// failing call must return null and still leave an empty string, so a row needs an outSize of at
// least 1; size 0 has a test of its own below.
template <typename Derive>
void checkDerivations(const std::vector<DerivationCase>& cases, Derive derive) {
  for (const DerivationCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " outSize " + std::to_string(c.outSize));
    // The '#' filling holds no NUL, so an empty or correctly ended string can only come from the
    // call.
    std::vector<char> out(c.outSize, '#');
    char* result = derive(c.name, out.data(), c.outSize);
    if (c.expected == nullptr) {
      EXPECT_EQ(result, nullptr);
      EXPECT_STREQ(out.data(), "") << "out is emptied on failure";
    } else {
      // Success is reported by returning the caller's own buffer.
      EXPECT_EQ(result, out.data());
      EXPECT_STREQ(out.data(), c.expected);
    }
  }
}

// Components before the first package directory are skipped, even a class directory:
// "/a/@Q/+p/f.k" gives "p". The first component without a '+' after that ends the run, while
// doubled and trailing slashes do not. "geo.shapes" has 10 characters, so size 11 succeeds and
// size 10 fails.
TEST(PackageNameFromFullName, JoinsTheFirstRunOfPackageComponents) {
  checkDerivations(
      {
          {"/a/+p/+q/@Q/f.k", 64, "p.q"},
          {"/a/+p/x/+q", 64, "p"},  // the run stops at x
          {"/a/b", 64, nullptr},
          {"/a/+p/+q", 3, nullptr},  // p.q needs 4 bytes
          {"/a/+p/+q", 4, "p.q"},
          {"+p//+q/", 64, "p.q"},
          {"/a/@Q/+p/f.k", 64, "p"},
          {"/a/b+c/f", 64, nullptr},
          {"/+geo/+shapes", 11, "geo.shapes"},
          {"/+geo/+shapes", 10, nullptr},
          {"/a/+p", 1, nullptr},
      },
      [](const char* name, char* out, unsigned long size) {
        return kpGetPackageNameFromFullName(name, out, size);
      });
}

// The class directories must follow the package directories directly: "util" between "+geo" and
// "@Circle" leaves no result. Without a package the class run stands alone, and several class
// directories are joined, so "/a/@Q/@R/f.k" gives "Q.R".
TEST(ClassNameFromFullName, PackageRunMustBeFollowedByClassRun) {
  checkDerivations(
      {
          {"/t/+geo/+shapes/@Circle/area.k", 64, "geo.shapes.Circle"},
          {"/t/+geo/+shapes/@Circle/area.k", 17, nullptr},  // strlen of the result
          {"/t/+geo/+shapes/@Circle/area.k", 18, "geo.shapes.Circle"},
          {"/t/@Circle/area.k", 64, "Circle"},
          {"/t/+geo/util/@Circle", 64, nullptr},
          {"/t/+geo/f.k", 64, nullptr},
          {"/t/+geo", 64, nullptr},
          {"/a/@Q/@R/f.k", 64, "Q.R"},
          {"/a/@Q/x/@R/f.k", 64, "Q"},
          {"/a/b", 64, nullptr},
          {"/t/+geo/@C", 3, nullptr},  // too small for the package part alone
          {"/t/+geo/@C", 5, nullptr},  // package fits, "geo.C" does not
          {"/t/+geo/@C", 6, "geo.C"},
          {"/t/+p//@Q", 64, "p.Q"},
      },
      [](const char* name, char* out, unsigned long size) {
        return kpGetClassNameFromFullName(name, out, size);
      });
}

// The path may end at the class directory, at an entry in it, or at an entry in its private
// directory; another directory in between gives null. Package directories are left out, so
// "/t/+geo/@Circle/area.k" gives "Circle". An enclosing component adds what follows its '@', which
// is how "x@y" puts "y" into "y.Q".
TEST(ObjectNameFromPath, ClassChainOfTheHoldingClassDirectory) {
  checkDerivations(
      {
          {"/a/b", 64, nullptr},
          {"/a/x@y", 64, nullptr},
          {"/a/@Q/d/e", 64, nullptr},
          {"/a/@Q", 64, "Q"},
          {"/a/@Q/f.k", 64, "Q"},
          {"/a/@Q/PRIVATE/f.k", 64, "Q"},
          {"/a/x@y/@Q/f.k", 64, "y.Q"},
          {"/t/@Outer/@Inner/f.k", 64, "Outer.Inner"},
          {"/t/@Circle/private/aux.k", 64, "Circle"},
          {"/t/@Circle/sub/f.k", 64, nullptr},
          {"/t/+geo/@Circle/area.k", 64, "Circle"},
          {"/t/@A/x/@B/f.k", 64, "B"},  // A does not enclose B directly
          {"@Q", 64, "Q"},
          {"/t/@A//@B/f.k", 64, "A.B"},
          {"/t/@Q/f@g.k", 64, nullptr},  // the last '@' must begin a component
          // The fit test counts the text as it stands, "Outer/@Inner".
          {"/t/@Outer/@Inner", 12, nullptr},
          {"/t/@Outer/@Inner", 13, "Outer.Inner"},
          {"/t/@Q/f.k", 1, nullptr},
          {"/t/@Q/f.k", 2, "Q"},
      },
      [](const char* name, char* out, unsigned long size) {
        return kpGetObjectNameFromPath(kpPath(), name, out, size);
      });
}

// With size 0 there is no room even for a NUL, so the buffer must keep its text instead of being
// emptied as in the other failures. Each name holds a valid marker, so the size alone causes the
// null.
TEST(NameDerivations, ZeroOutSizeWritesNothing) {
  char out[4] = "abc";
  EXPECT_EQ(kpGetPackageNameFromFullName("/a/+p", out, 0), nullptr);
  EXPECT_EQ(kpGetClassNameFromFullName("/a/@Q", out, 0), nullptr);
  EXPECT_EQ(kpGetObjectNameFromPath(kpPath(), "/a/@Q", out, 0), nullptr);
  EXPECT_STREQ(out, "abc");
}

TEST(NameDerivations, LongNamesNeedNoFixedBuffer) {
  std::string packages, dotted;
  for (int i = 0; i < 200; ++i) {
    packages += "/+pkg" + std::to_string(i);
    dotted += (i ? "." : "") + std::string("pkg") + std::to_string(i);
  }
  std::string name = "/root" + packages + "/@Cls/f.k";
  // The extra 5 bytes are ".Cls" and the NUL, so the class name fills the buffer exactly.
  std::vector<char> out(dotted.size() + 5, '#');
  EXPECT_EQ(kpGetPackageNameFromFullName(name.c_str(), out.data(), out.size()), out.data());
  EXPECT_EQ(std::string(out.data()), dotted);
  // The same buffer is used again, so this result replaces the package name checked above.
  EXPECT_EQ(kpGetClassNameFromFullName(name.c_str(), out.data(), out.size()), out.data());
  EXPECT_EQ(std::string(out.data()), dotted + ".Cls");
}

}  // namespace

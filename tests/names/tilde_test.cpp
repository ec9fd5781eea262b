// Expansion of a leading '~' from HOME or the user database.
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "bxkpath.h"
#include "names/fake_users.h"

namespace {

// A passwd entry whose user name satisfies accept, or false when the user
// database holds none.
bool findUser(const std::function<bool(const std::string&)>& accept, std::string* name,
              std::string* home) {
  bool found = false;
  setpwent();
  while (struct passwd* entry = getpwent()) {
    if (entry->pw_dir != nullptr && accept(entry->pw_name)) {
      *name = entry->pw_name;
      *home = entry->pw_dir;
      found = true;
      break;
    }
  }
  endpwent();
  return found;
}

TEST(TildeExpansion, HomeReplacesALoneTildeOrTildeSlash) {
  setenv("HOME", "/h", 1);
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {{"~/src", "/h/src"}, {"~", "/h"}, {"~/", "/h/"}, {"~//x", "/h//x"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char out[32] = "junk";
    EXPECT_EQ(kpTildeExpansion(out, c.name), out);
    EXPECT_STREQ(out, c.expected);
  }
  setenv("HOME", "/h/", 1);  // nothing is added or removed at the join
  char out[32];
  EXPECT_STREQ(kpTildeExpansion(out, "~/x"), "/h//x");
}

TEST(TildeExpansion, ReturnsNameAndWritesNothingWhenNotExpanded) {
  unsetenv("HOME");
  const char* names[] = {"~/src",        "~", "/abs", "rel/~x", "x~", "",
                         "~abcdefghi/x",  // nine letters: no lookup at all
                         "~nosuchu8/x"};  // eight letters, no such user
  for (const char* name : names) {
    SCOPED_TRACE(name);
    char out[32] = "junk";
    EXPECT_EQ(kpTildeExpansion(out, name), name);
    EXPECT_STREQ(out, "junk");
  }
  char out[8] = "junk";
  EXPECT_EQ(kpTildeExpansion(out, nullptr), nullptr);
  EXPECT_STREQ(out, "junk");
}

TEST(TildeExpansion, UserNameTakesHomeFromUserDatabase) {
  setenv("HOME", "/not/used", 1);
  const std::string user = std::string("~") + bxtest::kEightLetterUser;
  const std::string home = bxtest::kEightLetterHome;
  struct Case {
    std::string name;
    std::string expected;
  } cases[] = {{user, home}, {user + "/a/b", home + "/a/b"}, {user + "/", home + "/"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char out[1100] = "junk";
    EXPECT_EQ(kpTildeExpansion(out, c.name.c_str()), out);
    EXPECT_EQ(std::string(out), c.expected);
  }
  // The machine's own database answers for the names it holds.
  std::string rootName, rootHome;
  if (findUser([](const std::string& n) { return n == "root"; }, &rootName, &rootHome)) {
    char out[1100] = "junk";
    EXPECT_EQ(kpTildeExpansion(out, "~root/a"), out);
    EXPECT_EQ(std::string(out), rootHome + "/a");
  }
}

TEST(TildeExpansion, UserNamesOfEightCharactersAreLookedUpLongerOnesNot) {
  bxtest::takeUserLookups();
  std::string eight = std::string("~") + bxtest::kEightLetterUser + "/x";
  char out[1100] = "junk";
  EXPECT_EQ(kpTildeExpansion(out, eight.c_str()), out);
  EXPECT_EQ(std::string(out), std::string(bxtest::kEightLetterHome) + "/x");
  EXPECT_EQ(bxtest::takeUserLookups(), std::vector<std::string>{bxtest::kEightLetterUser});
  // A user the database holds, but the name is over the limit: left as it
  // is, and not even looked up.
  std::string nine = std::string("~") + bxtest::kNineLetterUser + "/x";
  strcpy(out, "junk");
  EXPECT_EQ(kpTildeExpansion(out, nine.c_str()), nine.c_str());
  EXPECT_STREQ(out, "junk");
  // A user name far over the limit is refused without touching any buffer.
  std::string huge = "~" + std::string(5000, 'u') + "/x";
  EXPECT_EQ(kpTildeExpansion(out, huge.c_str()), huge.c_str());
  EXPECT_STREQ(out, "junk");
  EXPECT_EQ(bxtest::takeUserLookups(), std::vector<std::string>{});
}

}  // namespace

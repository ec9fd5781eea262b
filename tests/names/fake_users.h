// A few users of the test program's own: the tilde tests must not depend on
// which users the machine's database holds. getpwnam_r is interposed in
// this program; the names below are answered from a table, every other name
// from the real database.
#ifndef BXKPATH_TESTS_NAMES_FAKE_USERS_H
#define BXKPATH_TESTS_NAMES_FAKE_USERS_H

#include <string>
#include <vector>

namespace bxtest {

// A user of eight letters (the longest name looked up), one of nine (never
// looked up), and one whose home is too long for a small buffer.
constexpr const char kEightLetterUser[] = "eightusr";
constexpr const char kEightLetterHome[] = "/fake/home/eight";
constexpr const char kNineLetterUser[] = "nineusers";
constexpr const char kNineLetterHome[] = "/fake/home/nine";

// The names getpwnam_r was asked for since the last call, in order.
std::vector<std::string> takeUserLookups();

}  // namespace bxtest

#endif

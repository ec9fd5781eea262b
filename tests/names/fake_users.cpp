/*
 * Defines getpwnam_r in the test program itself, so calls made there reach this definition first.
 * A call records the name, then searches kUsers, and only a name without an entry goes on to the
 * next definition. takeUserLookups hands over the record and leaves it empty.
 */
#include "names/fake_users.h"

#include <dlfcn.h>
#include <errno.h>
#include <pwd.h>
#include <string.h>

namespace {

std::vector<std::string>& lookups() {
  static std::vector<std::string> names;
  return names;
}

struct FakeUser {
  const char* name;
  const char* home;
};

const FakeUser kUsers[] = {{bxtest::kEightLetterUser, bxtest::kEightLetterHome},
                           {bxtest::kNineLetterUser, bxtest::kNineLetterHome}};

using Lookup = int (*)(const char*, struct passwd*, char*, size_t, struct passwd**);

}  // namespace

std::vector<std::string> bxtest::takeUserLookups() {
  std::vector<std::string> taken;
  taken.swap(lookups());
  return taken;
}

extern "C" int getpwnam_r(const char* name, struct passwd* entry, char* buffer, size_t size,
                          struct passwd** result) {
  lookups().push_back(name);
  for (const FakeUser& user : kUsers) {
    if (strcmp(name, user.name) != 0) continue;
    size_t nameSize = strlen(user.name) + 1;
    size_t homeSize = strlen(user.home) + 1;
    *result = nullptr;
    // Name and home share the caller's buffer, each with its NUL: "eightusr" needs 9 + 17 = 26
    // bytes.
    if (nameSize + homeSize > size) return ERANGE;
    memset(entry, 0, sizeof *entry);
    entry->pw_name = static_cast<char*>(memcpy(buffer, user.name, nameSize));
    entry->pw_dir = static_cast<char*>(memcpy(buffer + nameSize, user.home, homeSize));
    *result = entry;
    return 0;
  }
  // The static keeps the pointer, so dlsym runs only once.
  static Lookup real = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getpwnam_r"));
  if (real == nullptr) {
    *result = nullptr;
    return ENOENT;
  }
  return real(name, entry, buffer, size, result);
}

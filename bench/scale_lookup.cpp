// S4: a one-shot lookup (kpFindFirstFileVisibleToDir from the first path
// directory, no readable check) against one unordered_map find of the same
// name in a map of every name of the path, on 1,000 in-memory directories:
// a name only the last directory holds, a name every directory holds, and a
// name nobody holds.
#include <string.h>

#include <memory>
#include <unordered_map>

#include "bxkpath.h"
#include "scale_mem_host.h"
#include "scale_scenarios.h"

namespace scale {

namespace {

// The null ends the list.
const char* kExtensions[] = {"k", "p", nullptr};
constexpr int kLookupBatch = 2000;
// interleave divides by the batch, so the two sides may use different ones. The far larger batch
// for the map find spreads the cost of reading the clock over more of these short operations.
constexpr int kFindBatch = 200000;

using NameMap = std::unordered_map<std::string, std::string>;

// The closure stores only the key pointer, so the key's characters must outlive the side; the
// callers pass constants and literals.
Side lookupSide(const std::string& name, kpDir scope, const char* key) {
  return Side{name,
              [scope, key]() {
                kpDir found;
                char full[KP_FULL_NAME_BUFFER_SIZE];
                double seconds = timed([&] {
                  for (int i = 0; i < kLookupBatch; ++i) {
                    int index = kpFindFirstFileVisibleToDir(scope, key, kExtensions, kpNoReadCheck,
                                                            &found, full);
                    // Tells the compiler that the result is used and that memory may have changed,
                    // so it can neither drop the lookup nor carry values in memory over from one
                    // pass to the next.
                    asm volatile("" : : "r"(index) : "memory");
                  }
                });
                return seconds;
              },
              kLookupBatch};
}

Side findSide(const std::string& name, std::shared_ptr<NameMap> map, const char* key) {
  return Side{name,
              [map, key]() {
                // The string is built before the clock starts, so the map is charged for hashing
                // and comparing but not for making the key.
                const std::string k = key;
                double seconds = timed([&] {
                  for (int i = 0; i < kFindBatch; ++i) {
                    auto it = map->find(k);
                    // Passing the iterator's address forces it into memory, which keeps the
                    // otherwise unused find in the loop.
                    asm volatile("" : : "r"(&it) : "memory");
                  }
                });
                return seconds;
              },
              kFindBatch};
}

bool endsWith(const char* text, const std::string& tail) {
  size_t n = strlen(text);
  // The length test must come first, or a tail longer than the text would make memcmp start before
  // the buffer.
  return n >= tail.size() && memcmp(text + n - tail.size(), tail.data(), tail.size()) == 0;
}

}  // namespace

void oneShotLookup(Result& r) {
  const int dirs = settings().smoke ? 50 : 1000;
  const int files = 100;
  memInstall();
  memAddTree("/s4", dirs, files, true);
  kpPath path = makePath("s4", dirNames("/s4", dirs));
  kpDir scope = firstPathDir(path);
  auto map = std::make_shared<NameMap>();
  for (int i = 0; i < dirs; ++i) {
    for (const std::string& file : treeFiles(i, dirs, files, true)) {
      // Keys drop the extension, as the lookup key has none. emplace keeps the entry already
      // there, so the shared name stays mapped to the first directory, the same one the path
      // lookup must find. With 1,000 directories the map holds 1000 * 99 + 1 = 99,001 names.
      map->emplace(file.substr(0, file.rfind('.')), dirName("/s4", i) + "/" + file);
    }
  }
  // Where each case must land.
  struct Case {
    const char* key;
    std::string want;  // empty: a miss
  } cases[] = {{kTarget, dirName("/s4", dirs - 1) + "/target.k"},
               {kShared, dirName("/s4", 0) + "/shared.k"},
               {"absent", ""}};
  // Each case is checked once, untimed, and a wrong answer from either the path or the map skips
  // the timing below.
  for (const Case& c : cases) {
    kpDir found;
    char full[KP_FULL_NAME_BUFFER_SIZE] = {0};
    int index = kpFindFirstFileVisibleToDir(scope, c.key, kExtensions, kpNoReadCheck, &found, full);
    // An index of 0 means not found. A hit must also come from the right directory, for instance
    // one ending in "/s4/d00999/target.k" for the unique name.
    bool ok = c.want.empty() ? index == 0 : index != 0 && endsWith(full, c.want);
    if (!ok) r.error = std::string("the lookup of ") + c.key + " found \"" + full + "\"";
    if ((map->find(c.key) == map->end()) != c.want.empty()) r.error = "the map is wrong";
  }
  if (r.error.empty()) {
    std::vector<Side> sides = {
        lookupSide("lookup_unique", scope, kTarget), findSide("map_unique", map, kTarget),
        lookupSide("lookup_every", scope, kShared),  findSide("map_every", map, kShared),
        lookupSide("lookup_miss", scope, "absent"),  findSide("map_miss", map, "absent"),
    };
    interleave(r, sides,
               {{"lookup_unique", "map_unique"},
                {"lookup_every", "map_every"},
                {"lookup_miss", "map_miss"}});
  }
  r.figures["dirs"] = dirs;
  r.figures["names"] = static_cast<double>(map->size());
  // The sides and their copies of scope went away with the block above; clearing this one leaves
  // no kpDir of this function set when the path is removed.
  scope = kpDir();
  kpRemovePath(path);
  memRemoveAll();
}

}  // namespace scale

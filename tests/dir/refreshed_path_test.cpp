// A path that lives through changes answers as one built afresh: random
// trees in the in-memory host, random sequences of changes, partial
// refreshes and full refreshes; after every full refresh the long-lived
// path is compared with a new path over the same directories.
//
// The comparison covers what a host can observe and what decides it: the
// directory list (names and positions), every directory's children in
// vector order (files with their entry names and confirmation, plain
// subdirectories, package, class and private directories, recursively),
// the order of every same-name list of every name the trees hold, and the
// hits (return value, directory and full name, in order) of searches over
// the whole path, of visible searches from every directory of the trees,
// of method searches and of one-shot lookups, for a vocabulary of names
// in every form (plain, with extension, qualified, package, class,
// private, mixed case). Listings come in insertion order, sorted, reversed
// or in an order drawn anew at every change of a directory, with and
// without attribute words, under both case rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bxkpath.h"
#include "dir/items.h"
#include "dir/name_info.h"
#include "items_test_helpers.h"
#include "support/fake_host.h"
#include "support/invariants.h"
#include "support/path_description.h"

namespace {

using bxtest::FakeHost;
using bxtest::MemHost;

const char* const kFileBases[] = {"f", "F", "foo", "Foo", "g", "helper", "Helper", "m"};
const char* const kExtensions[] = {".k", ".p", ".k", ".p", ".txt", ""};
const char* const kSpecialDirs[] = {"@Foo", "@f", "@G", "+p", "+P", "+q", "private", "Private"};
const char* const kPlainDirs[] = {"sub", "Sub", "tests"};
struct Scenario {
  unsigned seed;
  MemHost::Order order;
  bool attributes;
  kpCaseSensitivity caseRule;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << "seed " << s.seed; }

// The disk: a few path directories under /r, changed at random. Every
// change moves the time stamp of the directory whose listing it changes,
// to a value well behind the clock.
class Disk {
 public:
  Disk(MemHost& host, std::mt19937& rng) : host_(host), rng_(rng) {}

  std::vector<std::string> pathDirs() const { return {"/r/d0", "/r/d1", "/r/d2", "/r/d3"}; }

  void build() {
    for (const std::string& dir : pathDirs()) {
      host_.addDir(dir, stamp());
      int entries = pick(8);
      for (int i = 0; i < entries; ++i) addEntry(dir, 0);
    }
  }

  // One random change.
  void change() {
    std::vector<std::string> dirs = readDirs();
    const std::string& dir = dirs[pick(static_cast<int>(dirs.size()))];
    switch (pick(6)) {
      case 0:
      case 1:
        addEntry(dir, depthOf(dir));
        break;
      case 2:
      case 3:
        removeEntry(dir);
        break;
      case 4: {  // an entry replaced by one of the same name
        std::vector<std::string> listing = children(dir);
        if (listing.empty()) break;
        std::string name = listing[pick(static_cast<int>(listing.size()))];
        host_.remove(dir + "/" + name);
        host_.addFile(dir + "/" + name);
        host_.setModificationTime(dir, stamp());
        break;
      }
      default:  // the stamp moves, the contents stay
        host_.setModificationTime(dir, stamp());
        break;
    }
  }

  // The directories the library reads: path directories and the class,
  // package and private directories below them.
  std::vector<std::string> readDirs() const {
    std::vector<std::string> out;
    for (const std::string& dir : pathDirs()) collectRead(dir, out);
    return out;
  }

 private:
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  long stamp() { return ++stamp_; }

  std::vector<std::string> children(const std::string& dir) const {
    std::vector<std::string> names;
    for (const std::string& name : host_.listing(dir)) {
      if (name != "." && name != "..") names.push_back(name);
    }
    return names;
  }

  static bool special(const std::string& name) {
    return !name.empty() &&
           (name[0] == '@' || name[0] == '+' || name == "private" || name == "Private");
  }

  void collectRead(const std::string& dir, std::vector<std::string>& out) const {
    out.push_back(dir);
    for (const std::string& name : children(dir)) {
      if (special(name) && host_.isDir(dir + "/" + name)) collectRead(dir + "/" + name, out);
    }
  }

  int depthOf(const std::string& dir) const {
    int depth = 0;
    for (char c : dir.substr(std::string("/r/d0").size())) depth += c == '/' ? 1 : 0;
    return depth;
  }

  void addEntry(const std::string& dir, int depth) {
    std::string base = dir + "/";
    int kind = pick(10);
    if (kind < 6 || depth >= 2) {
      std::string name = std::string(kFileBases[pick(8)]) + kExtensions[pick(6)];
      host_.addFile(base + name);
    } else if (kind < 9) {
      std::string name = kSpecialDirs[pick(8)];
      if (host_.exists(base + name)) return;
      host_.addDir(base + name, stamp());
      int entries = pick(4);
      for (int i = 0; i < entries; ++i) addEntry(base + name, depth + 1);
    } else {
      host_.addDir(base + kPlainDirs[pick(3)], stamp());
    }
    host_.setModificationTime(dir, stamp());
  }

  void removeEntry(const std::string& dir) {
    std::vector<std::string> listing = children(dir);
    if (listing.empty()) return;
    host_.remove(dir + "/" + listing[pick(static_cast<int>(listing.size()))]);
    host_.setModificationTime(dir, stamp());
  }

  MemHost& host_;
  std::mt19937& rng_;
  long stamp_ = 1000;
};

// The first line where two descriptions differ, with a few lines around
// it from each ("" when they are equal).
std::string firstDifference(const std::string& actual, const std::string& expected) {
  std::vector<std::string> a;
  std::vector<std::string> e;
  std::istringstream as(actual);
  std::istringstream es(expected);
  for (std::string line; std::getline(as, line);) a.push_back(line);
  for (std::string line; std::getline(es, line);) e.push_back(line);
  size_t at = 0;
  while (at < a.size() && at < e.size() && a[at] == e[at]) ++at;
  if (at == a.size() && at == e.size()) return "";
  std::ostringstream out;
  size_t from = at > 12 ? at - 12 : 0;
  out << "refreshed path, from line " << from + 1 << ":\n";
  for (size_t i = from; i < a.size() && i < at + 6; ++i) out << "  " << a[i] << "\n";
  out << "fresh path:\n";
  for (size_t i = from; i < e.size() && i < at + 6; ++i) out << "  " << e[i] << "\n";
  return out.str();
}

}  // namespace

class RefreshedPath : public bxtest::FakeHostTest,
                      public ::testing::WithParamInterface<Scenario> {};

TEST_P(RefreshedPath, AnswersAsAPathBuiltAfreshOnTheSameTree) {
  const Scenario& scenario = GetParam();
  // Steps per scenario; BXKPATH_REFRESH_STEPS changes it (a longer soak).
  int steps = 7000;
  if (const char* env = std::getenv("BXKPATH_REFRESH_STEPS")) steps = std::atoi(env);
  std::mt19937 rng(scenario.seed);
  host().setListingOrder(scenario.order, scenario.seed);
  host().setAttributesByDefault(scenario.attributes);
  host().addProcessCwd();
  Disk disk(host(), rng);
  disk.build();

  kpPath lived = kpCreatePathWithPreFrozen(0, "lived", nullptr, scenario.caseRule, false);
  ASSERT_NE(lived.get(), nullptr);
  for (const std::string& dir : disk.pathDirs()) kpAddDir(lived, dir.c_str(), kpAddAtEnd);

  int compared = 0;
  for (int step = 0; step < steps; ++step) {
    int changes = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < changes; ++i) disk.change();
    if (rng() % 3 == 0) {
      // Part of the path is refreshed first: one directory, maybe forced.
      std::vector<std::string> dirs = disk.readDirs();
      const std::string& name = dirs[rng() % dirs.size()];
      kpPath other = kpLookupPath("lived");
      kpDir on = kpFindDirFullName(other, name.c_str());
      kpRefreshDirectory(on, rng() % 2 == 0 ? kpRefreshIfChanged : kpRefreshForce);
      continue;
    }
    kpRefreshAllDirectories(lived, kpRefreshIfChanged);
    ASSERT_EQ(bxtest::checkPath(lived), "") << "step " << step;

    kpPath fresh = kpCreatePathWithPreFrozen(0, "fresh", nullptr, scenario.caseRule, false);
    ASSERT_NE(fresh.get(), nullptr);
    for (const std::string& dir : disk.pathDirs()) kpAddDir(fresh, dir.c_str(), kpAddAtEnd);
    std::string expected = bxtest::describePath(fresh, !scenario.attributes);
    std::string actual = bxtest::describePath(lived, !scenario.attributes);
    kpRemovePath(fresh);
    ASSERT_EQ(firstDifference(actual, expected), "")
        << "step " << step << " (seed " << scenario.seed << ")";
    ++compared;
  }
  EXPECT_GT(compared, steps / 2);
}

namespace {

std::vector<Scenario> scenarios() {
  std::vector<Scenario> out;
  const MemHost::Order orders[] = {MemHost::Order::Sorted, MemHost::Order::Insertion,
                                   MemHost::Order::Reversed, MemHost::Order::Scrambled};
  unsigned seed = 1;
  for (MemHost::Order order : orders) {
    for (bool attributes : {true, false}) {
      for (kpCaseSensitivity rule : {kpCaseInsensitive, kpCaseSensitive}) {
        out.push_back(Scenario{seed++, order, attributes, rule});
      }
    }
  }
  return out;
}

const char* orderName(MemHost::Order order) {
  switch (order) {
    case MemHost::Order::Sorted:
      return "Sorted";
    case MemHost::Order::Insertion:
      return "Insertion";
    case MemHost::Order::Reversed:
      return "Reversed";
    default:
      return "Scrambled";
  }
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Histories, RefreshedPath, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           const Scenario& s = info.param;
                           return std::string(orderName(s.order)) +
                                  (s.attributes ? "WithWords" : "WithoutWords") +
                                  (s.caseRule == kpCaseSensitive ? "CaseSensitive"
                                                                 : "IgnoringCase");
                         });

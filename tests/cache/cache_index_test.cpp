// The name index of the cache tree against the walk from the root it
// replaces: on random trees full of duplicate names and names that differ
// only in case, both must give the very same node for every name, under
// both case rules, and whole lookup sequences must leave the same hits,
// requests and last hit behind.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cache/cache_fixture.h"
#include "cache/cache_name_index.h"

namespace {

using cachetest::CacheTest;

// Few distinct letters, so that names repeat and collide in case.
const char* const kParts[] = {"a", "A", "b", "B", "@c", "@C", "+p", "private", "Private", "x.y"};

std::string randomPart(std::mt19937& random) {
  return kParts[random() % (sizeof kParts / sizeof kParts[0])];
}

// A random file body: nested elements named like the writer names them
// (relative full names), but with repeats, siblings of the same name and
// an occasional name that is not its parent's name plus one component.
struct RandomTree {
  std::string body;
  std::vector<std::string> names;  // every element name, in file order
};

void addElements(std::mt19937& random, const std::string& parent, int depth, RandomTree* tree) {
  int children = static_cast<int>(random() % (depth == 0 ? 12 : 4));
  for (int i = 0; i < children; ++i) {
    std::string name = parent.empty() || random() % 8 == 0 ? randomPart(random)
                                                           : parent + "/" + randomPart(random);
    tree->names.push_back(name);
    tree->body += "<D name=\"" + name + "\">\n";
    if (random() % 2 == 0) tree->body += "<F name=\"f.k\"/>\n";
    if (depth < 4) addElements(random, name, depth + 1, tree);
    tree->body += "</D>\n";
  }
}

// Names to look up: every element name, its case variants, and misses.
std::vector<std::string> queriesFor(const RandomTree& tree) {
  std::vector<std::string> queries = {"CachePath", "cachepath", "", "missing", "a/missing"};
  for (const std::string& name : tree.names) {
    queries.push_back(name);
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    queries.push_back(upper);
  }
  return queries;
}

class CacheIndex : public CacheTest {
 protected:
  const CacheTree& load(const std::string& body) {
    path_ = makePath();
    kpUseToolboxCache(path_, wrappedCacheFile(body).c_str(), "/r", false);
    EXPECT_TRUE(kpInToolboxCacheMode()) << diagText();
    return *toolboxCache().cacheRoot;
  }
  kpPath path_;
};

TEST_F(CacheIndex, FindsTheNodeTheWalkFromTheRootFinds) {
  std::mt19937 random(20240601);
  for (int round = 0; round < 60; ++round) {
    RandomTree shape;
    addElements(random, "", 0, &shape);
    const CacheTree& tree = load(shape.body);
    for (const std::string& query : queriesFor(shape)) {
      for (bool caseSensitive : {true, false}) {
        int walkCompares = 0;
        int indexCompares = 0;
        CacheNodeId walked =
            tree.searchFrom(kCacheRootNode, query.c_str(), caseSensitive, &walkCompares);
        CacheNodeId indexed = tree.findFirst(query.c_str(), caseSensitive, &indexCompares);
        ASSERT_EQ(indexed, walked) << "round " << round << " query '" << query << "' "
                                   << (caseSensitive ? "exact" : "ignoring case");
        EXPECT_LE(indexCompares, walkCompares) << query;
      }
    }
    kpRevertFromToolboxCache(path_);
    kpRemovePath(path_);
  }
}

TEST_F(CacheIndex, LookupSequencesLeaveTheSameCountsAndLastHit) {
  std::mt19937 random(7);
  for (kpCaseSensitivity sensitivity : {kpCaseSensitive, kpCaseInsensitive}) {
    SCOPED_TRACE(sensitivity);
    for (int round = 0; round < 20; ++round) {
      RandomTree shape;
      addElements(random, "", 0, &shape);
      kpPath path = kpCreatePathWithPreFrozen(0, "index", "/r/toolbox", sensitivity, false);
      kpUseToolboxCache(path, wrappedCacheFile(shape.body).c_str(), "/r", false);
      ASSERT_TRUE(kpInToolboxCacheMode());
      std::vector<std::string> queries = queriesFor(shape);
      ToolboxCacheState& s = toolboxCache();
      int walkCompares = 0;
      for (int step = 0; step < 300; ++step) {
        std::string dir = "/r/toolbox/" + queries[random() % queries.size()];
        // The walk first, from the state the lookups have reached, then the
        // index from that same state.
        CacheNodeId last = s.lastFoundNode;
        int requests = s.totalDirLookupRequests;
        int hits = s.totalDirLookupHits;
        int compares = s.numCompares;
        CacheNodeId walked = findCachedDirByWalk(path, dir.c_str());
        CacheNodeId walkLast = s.lastFoundNode;
        walkCompares += s.numCompares - compares;
        s.lastFoundNode = last;
        s.totalDirLookupRequests = requests;
        s.totalDirLookupHits = hits;
        s.numCompares = compares;
        ASSERT_EQ(findCachedDir(path, dir.c_str()), walked) << dir;
        ASSERT_EQ(s.lastFoundNode, walkLast) << dir;
        EXPECT_EQ(s.totalDirLookupRequests, requests + 1);
        EXPECT_EQ(s.totalDirLookupHits, hits + (walked != kNoCacheNode ? 1 : 0));
      }
      EXPECT_LE(s.numCompares, walkCompares);
      kpRevertFromToolboxCache(path);
      kpRemovePath(path);
    }
  }
}

// Names equal but for case: an exact lookup finds the first node of its own
// spelling, a lookup ignoring case the first node of any spelling.
TEST_F(CacheIndex, CaseInsensitiveDuplicatesFollowTheCaseRule) {
  const CacheTree& tree = load(
      "<D name=\"Sig\">\n</D>\n<D name=\"sig\">\n</D>\n<D name=\"SIG\">\n</D>\n"
      "<D name=\"sig\">\n</D>\n");
  struct Row {
    const char* name;
    bool caseSensitive;
    CacheNodeId node;
  };
  const Row rows[] = {
      {"Sig", true, 1},  {"sig", true, 2},  {"SIG", true, 3},  {"sIG", true, kNoCacheNode},
      {"Sig", false, 1}, {"sig", false, 1}, {"sIG", false, 1}, {"sigs", false, kNoCacheNode},
  };
  for (const Row& row : rows) {
    int compares = 0;
    EXPECT_EQ(tree.findFirst(row.name, row.caseSensitive, &compares), row.node)
        << row.name << (row.caseSensitive ? " exact" : " ignoring case");
    EXPECT_LE(compares, 3) << row.name;
  }
}

// An index built again gives back the tables it had: the host allocator
// holds as many blocks after the second build as after the first, and none
// of the index's once it is released. The names differ in case, so that
// both tables (ignoring case and exact spellings) are made.
TEST_F(CacheIndex, ABuildAgainGivesBackTheTablesItReplaces) {
  const CacheTree& tree =
      load("<D name=\"Sig\">\n</D>\n<D name=\"sig\">\n</D>\n<D name=\"Stats\">\n</D>\n");
  const int64_t before = hostAllocStats().blocksInUse;
  CacheNameIndex index;
  ASSERT_TRUE(index.build(tree));
  const int64_t built = hostAllocStats().blocksInUse;
  EXPECT_EQ(built, before + 2);
  for (int again = 0; again < 3; ++again) {
    ASSERT_TRUE(index.build(tree));
    EXPECT_EQ(hostAllocStats().blocksInUse, built) << "build " << again + 2;
  }
  int compares = 0;
  EXPECT_EQ(index.find(tree, "sig", true, &compares), 2u);
  EXPECT_EQ(index.find(tree, "SIG", false, &compares), 1u);
  index.release();
  EXPECT_EQ(hostAllocStats().blocksInUse, before);
}

// The reason for the index: lookups from the root no longer compare every
// name on the way.
TEST_F(CacheIndex, ALookupFromTheRootComparesAFewNamesWhateverTheTreeSize) {
  std::string body;
  for (int i = 0; i < 5000; ++i) {
    std::string dir = "d" + std::to_string(i);
    body += "<D name=\"" + dir + "\">\n<D name=\"" + dir + "/@C\">\n</D>\n</D>\n";
  }
  const CacheTree& tree = load(body);
  int compares = 0;
  int lookups = 0;
  for (int i = 0; i < 5000; i += 7) {
    std::string dir = "d" + std::to_string(i);
    EXPECT_NE(tree.findFirst(dir.c_str(), true, &compares), kNoCacheNode);
    EXPECT_NE(tree.findFirst((dir + "/@C").c_str(), true, &compares), kNoCacheNode);
    EXPECT_EQ(tree.findFirst((dir + "/@D").c_str(), true, &compares), kNoCacheNode);
    lookups += 3;
  }
  EXPECT_LE(compares, 2 * lookups);
}

}  // namespace

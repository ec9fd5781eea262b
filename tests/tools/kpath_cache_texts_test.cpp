// The texts of the library's toolbox-cache report that kpath cache check
// reads (tools/kpath/cache_texts.h lists them): a good load's counters, a
// directory the cache lacks and the first words of every load error, each
// as the library writes it today.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "../../tools/kpath/cache_texts.h"
#include "json_parse.h"
#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

using bxtools::runKpath;

std::string demoPath() {
  std::string t = bxtools::demoTree();
  return t + "/lib:" + t + "/base:" + t + "/toolbox/sig:" + t + "/toolbox/stats";
}

bool startsWithOneOf(const std::string& line) {
  for (const char* prefix : kpath::kCacheLoadErrorPrefixes) {
    if (line.compare(0, strlen(prefix), prefix) == 0) return true;
  }
  return false;
}

bxtools::JsonValue cacheCheck(const std::string& cache, const std::string& root,
                              const std::string& pathList, int expectedExit) {
  bxtools::RunResult r =
      runKpath({"cache", "check", "--json", cache, "--root", root}, root, {{"KPATH", pathList}});
  EXPECT_EQ(r.exitCode, expectedExit) << r.out << r.err;
  bxtools::JsonValue json;
  std::string error;
  EXPECT_TRUE(bxtools::parseJson(r.out, json, error)) << error << "\n" << r.out;
  return json;
}

TEST(KpathCacheTexts, TheLibraryStillWritesWhatCacheCheckReads) {
  bxtest::TempDir work;
  std::string tree = bxtools::demoTree();
  std::string cache = work / "toolbox.cache";
  ASSERT_EQ(
      runKpath({"cache", "write", cache, "--root", tree}, tree, {{"KPATH", demoPath()}}).exitCode,
      0);
  bxtools::JsonValue good = cacheCheck(cache, tree, demoPath(), 0);
  EXPECT_EQ(good["directories"].number, 4);  // kCacheDirectoriesPrefix
  EXPECT_EQ(good["lookups"].number, 12);     // kCacheLookupsPrefix
  EXPECT_EQ(good["hits"].number, 12);        // kCacheHitsPrefix

  // A toolbox directory the cache was not written for (kCacheNotFoundSuffix).
  std::string cacheOfOne = work / "one.cache";
  ASSERT_EQ(runKpath({"cache", "write", cacheOfOne, "--root", tree}, tree,
                     {{"KPATH", tree + "/toolbox/sig"}})
                .exitCode,
            0);
  bxtools::JsonValue partial = cacheCheck(cacheOfOne, tree, demoPath(), 1);
  ASSERT_GE(partial["missing"].size(), 1u);
  EXPECT_EQ(partial["missing"][0].text, tree + "/toolbox/stats");

  struct Broken {
    const char* what;
    std::string contents;
  };
  std::string good_text = bxtools::readFile(cache);
  std::vector<Broken> broken = {
      {"cut off", good_text.substr(0, good_text.size() / 2)},
      {"junk", "this is not a cache\n"},
      {"an unclosed element",
       "<Brisantex type=\"Path Cache File\" version=\"1.1\">\n <D name=\"sig\">\n"},
  };
  for (const Broken& b : broken) {
    std::string file = work / "broken.cache";
    bxtools::writeFile(file, b.contents);
    bxtools::JsonValue json = cacheCheck(file, tree, demoPath(), 1);
    EXPECT_FALSE(json["loaded"].boolean) << b.what;
    ASSERT_GT(json["errors"].size(), 0u) << b.what;
    for (const bxtools::JsonValue& e : json["errors"].items) {
      EXPECT_TRUE(startsWithOneOf(e.text)) << b.what << ": " << e.text;
    }
  }
  // A missing file is refused before the library is asked.
  bxtools::JsonValue missing = cacheCheck(work / "absent.cache", tree, demoPath(), 1);
  ASSERT_EQ(missing["errors"].size(), 1u);
  EXPECT_EQ(missing["errors"][0].text, (work / "absent.cache") + ": No such file or directory");
}

}  // namespace

// What kpath cache check takes from the library's toolbox cache: the
// counters of a good load (kpGetToolboxCacheStats), the one report text it
// reads (tools/kpath/cache_texts.h: a directory the cache lacks) as the
// library writes it today, and the lines of a failed load, whose first
// is the cause --cache gives.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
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
  // The counters, from kpGetToolboxCacheStats.
  EXPECT_EQ(good["directories"].number, 4);
  EXPECT_EQ(good["lookups"].number, 12);
  EXPECT_EQ(good["hits"].number, 12);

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
    EXPECT_EQ(json["directories"].number, 0) << b.what;
    ASSERT_GT(json["errors"].size(), 0u) << b.what;
    // The lines a load prints around its outcome are known: the start
    // line is not an error, and --cache names a cause other than them.
    for (const bxtools::JsonValue& e : json["errors"].items) {
      EXPECT_NE(e.text.compare(0, strlen(kpath::kCacheLoadingPrefix), kpath::kCacheLoadingPrefix),
                0)
          << b.what;
    }
    EXPECT_EQ(
        json["errors"].items.back().text.compare(0, strlen(kpath::kCacheLoadFailedPrefixes[1]),
                                                 kpath::kCacheLoadFailedPrefixes[1]),
        0)
        << b.what;
    bxtools::RunResult viaCache = runKpath({"--cache", file, "--root", tree, "which", "area"},
                                           tree + "/app", {{"KPATH", demoPath()}});
    std::string head = "kpath: warning: cache " + file + " not used: ";
    ASSERT_EQ(viaCache.err.compare(0, head.size(), head), 0) << viaCache.err;
    std::string cause = viaCache.err.substr(head.size());
    for (const char* generic : {kpath::kCacheLoadingPrefix, kpath::kCacheLoadFailedPrefixes[0],
                                kpath::kCacheLoadFailedPrefixes[1]}) {
      EXPECT_NE(cause.compare(0, strlen(generic), generic), 0) << b.what << ": " << cause;
    }
    EXPECT_EQ(std::count(viaCache.err.begin(), viaCache.err.end(), '\n'), 1) << viaCache.err;
  }
  // A missing file is refused before the library is asked.
  bxtools::JsonValue missing = cacheCheck(work / "absent.cache", tree, demoPath(), 1);
  ASSERT_EQ(missing["errors"].size(), 1u);
  EXPECT_EQ(missing["errors"][0].text, (work / "absent.cache") + ": No such file or directory");
}

}  // namespace

// kpath which hands the library empty listings for path directories that
// cannot hold an answer. That shortcut must never change an answer: on
// random trees holding every kind of entry, random names of every form the
// command accepts are asked with random flag sets both as given and with
// --from naming the current directory (which files every listing), and
// both runs must agree on stdout, stderr and exit status.
//
// BXKPATH_WHICH_SEED picks another sequence of trees and BXKPATH_WHICH_TREES
// another number of them; a failure names the seed and the tree.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

using bxtools::runKpath;
using bxtools::RunResult;

constexpr unsigned kDefaultSeed = 20210;
constexpr int kDefaultTrees = 24;
constexpr int kNamesPerTree = 36;
constexpr int kFlagSetsPerName = 3;
constexpr int kSeveralNamesQuestions = 6;
// Differences printed before the test gives up on a tree.
constexpr int kMaxReportedDifferences = 5;

int fromEnvironment(const char* name, int fallback) {
  const char* value = getenv(name);
  return value != nullptr && *value != '\0' ? atoi(value) : fallback;
}

const std::vector<std::vector<std::string>> kFlagSets = {
    {},
    {"-a"},
    {"-l"},
    {"-al"},
    {"-q"},
    {"--json"},
    {"-a", "--json"},
    {"--case-sensitive"},
    {"-a", "--case-sensitive"},
    {"--ignore-case", "-al"},
    {"--ext", "p"},
    {"-a", "--ext", "k,p,txt"},
    {"-a", "-q"},
};

// Words the trees and the names are made of: shared beginnings, letter
// case variants, words that are also directory names, a digit and an
// underscore first, and a long one.
const std::vector<std::string> kWords = {
    "area",  "Area", "areas",  "are",     "util",  "Builder", "builder",
    "build", "mean", "geo",    "Point",   "point", "Shape",   "shape",
    "draw",  "x",    "a",      "ab",      "k",     "p",       "run",
    "Run",   "_u",   "9lives", "private", "tools", "lib",     std::string(70, 'w') + "long"};

class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  int below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  bool chance(int percent) { return below(100) < percent; }
  const std::string& word() { return kWords[static_cast<size_t>(below(kWords.size()))]; }

  std::string mixedCase(std::string text) {
    for (char& c : text) {
      if (chance(30) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
  }

  std::string extension() {
    static const char* const kExtensions[] = {".k", ".k", ".p", ".txt", ""};
    return kExtensions[below(5)];
  }

 private:
  std::mt19937 random_;
};

// One random tree: path directories (some named like words, some nested in
// others, some missing, a file, an unnormalised name), the current
// directory, and the words that name its subdirectories.
struct Tree {
  bxtest::TempDir t;
  std::vector<std::string> path;
  std::string home;
  std::vector<std::string> dirWords;  // last elements of directories, for qualified names
  std::vector<std::string> classes;
  std::vector<std::string> packages;
};

// Writes a file at an absolute name below the tree, with its parent
// directories; left out when the name or a parent is taken by an entry of
// another kind (never writing through a FIFO or a link made earlier).
void put(const std::string& file, const std::string& contents = "") {
  namespace fs = std::filesystem;
  std::error_code error;
  if (fs::symlink_status(file, error).type() != fs::file_type::not_found) return;
  fs::create_directories(fs::path(file).parent_path(), error);
  if (error) return;
  std::ofstream(file, std::ios::binary) << contents;
}

// Makes a directory below the tree; false when the name is taken.
bool makeDir(const std::string& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  return !error && std::filesystem::is_directory(std::filesystem::symlink_status(dir, error));
}

// Fills dir with a few entries of every kind: program and other files, class
// directories (constructor a class definition or a plain function, methods,
// private methods), packages (nested, holding classes), private
// directories, plain subdirectories, links to a file, a directory and
// nothing, a FIFO, a dot file.
void fillDirectory(Generator& g, Tree& tree, const std::string& dir, int depth) {
  int entries = g.below(7);
  for (int e = 0; e < entries; ++e) {
    std::string w = g.mixedCase(g.word());
    std::string full = dir + "/" + w;
    switch (g.below(12)) {
      case 0:
      case 1:
      case 2:
        put(full + g.extension());
        break;
      case 3:
        put(dir + "/@" + w + "/" + w + ".k",
            g.chance(60) ? "classdef " + w + "\nend\n" : "function " + w + "\n");
        put(dir + "/@" + w + "/" + g.word() + ".k");
        if (g.chance(30)) put(dir + "/@" + w + "/private/" + g.word() + ".k");
        tree.classes.push_back(w);
        break;
      case 4:
        if (depth < 3) {
          if (!makeDir(dir + "/+" + w)) break;
          fillDirectory(g, tree, dir + "/+" + w, depth + 1);
          tree.packages.push_back(w);
        }
        break;
      case 5:
        put(dir + "/private/" + w + g.extension());
        break;
      case 6:
        if (depth < 3) {
          if (!makeDir(full)) break;
          fillDirectory(g, tree, full, depth + 1);
          tree.dirWords.push_back(w);
        }
        break;
      case 7:
        symlink(g.chance(50) ? (tree.t / "target.k").c_str() : (tree.t / "nowhere").c_str(),
                (full + ".k").c_str());
        break;
      case 8:
        symlink(tree.t.path().c_str(), full.c_str());
        break;
      case 9:
        mkfifo((full + ".k").c_str(), 0644);
        break;
      case 10:
        put(dir + "/." + w + ".k");
        break;
      default:
        put(full + ".k", "classdef " + w + "\nend\n");
        break;
    }
  }
}

void makeTree(Generator& g, Tree& tree) {
  tree.t.makeFile("target.k");
  int dirs = 2 + g.below(6);
  for (int d = 0; d < dirs; ++d) {
    std::string relative;
    switch (g.below(4)) {
      case 0:
        relative = "d" + std::to_string(d);
        break;
      case 1:  // a directory named like a word, so that qualified names reach into it
        relative = "q" + std::to_string(d) + "/" + g.mixedCase(g.word());
        break;
      case 2:  // nested in an earlier path directory
        relative = tree.path.empty()
                       ? "n" + std::to_string(d)
                       : tree.path[static_cast<size_t>(g.below(static_cast<int>(tree.path.size())))]
                                 .substr(tree.t.path().size() + 1) +
                             "/" + g.word();
        break;
      default:
        relative = g.word() + "/" + g.word();
        break;
    }
    std::string dir = tree.t / relative;
    if (!makeDir(dir)) continue;
    tree.dirWords.push_back(relative.substr(relative.rfind('/') + 1));
    fillDirectory(g, tree, dir, 0);
    tree.path.push_back(dir);
  }
  tree.home = tree.t.makeDir("home");
  fillDirectory(g, tree, tree.home, 0);
  if (g.chance(30)) tree.path.push_back(tree.home);                     // the cwd on the path too
  if (g.chance(20)) tree.path.push_back(tree.t / "missing");            // not there
  if (g.chance(20)) tree.path.push_back(tree.t.makeFile("plain.k"));    // a file
  if (g.chance(20)) tree.path.push_back(tree.path[0] + "/");            // a trailing slash
  if (g.chance(20)) tree.path.push_back(tree.path[0] + "/../" + "d0");  // not normalised
  if (g.chance(30)) std::swap(tree.path[0], tree.path.back());
}

const std::string& pick(Generator& g, const std::vector<std::string>& from) {
  static const std::string kNone = "nosuch";
  return from.empty() ? kNone : from[static_cast<size_t>(g.below(static_cast<int>(from.size())))];
}

// A name of one of the forms `which` takes.
std::string randomName(Generator& g, const Tree& tree) {
  switch (g.below(11)) {
    case 0:  // plain
      return g.word();
    case 1:  // with an extension
      return g.word() + g.extension();
    case 2:  // directory-qualified, with a slash or a dot
      return pick(g, tree.dirWords) + (g.chance(50) ? "/" : ".") + g.word() +
             (g.chance(30) ? g.extension() : "");
    case 3:  // two directories deep
      return pick(g, tree.dirWords) + "/" + pick(g, tree.dirWords) + "/" + g.word();
    case 4:  // a package function
      return pick(g, tree.packages) + (g.chance(70) ? "." : "/") + g.word();
    case 5:  // a package class
      return pick(g, tree.packages) + "." + pick(g, tree.classes);
    case 6:  // a method, or a class directory given as it is
      return g.chance(70) ? pick(g, tree.classes) + "." + g.word()
                          : "@" + pick(g, tree.classes) + "/" + g.word();
    case 7:  // a private function
      return "private/" + g.word();
    case 8:  // long: near the element limit, and past it
      return std::string(g.chance(50) ? 250 : 260, 'a') + g.word();
    case 9:  // mixed case
      return g.mixedCase(g.chance(50) ? g.word() : pick(g, tree.dirWords) + "." + g.word());
    default:  // a word of the tree with odd characters around it
      return g.chance(50) ? g.word() + "-x" : "." + g.word();
  }
}

struct Tally {
  int questions = 0;
  int differences = 0;
};

void ask(const Tree& tree, const std::vector<std::string>& flags,
         const std::vector<std::string>& names, const std::string& where, Tally& tally) {
  std::vector<std::string> args = {"which"};
  args.insert(args.end(), flags.begin(), flags.end());
  std::string pathList;
  for (const std::string& d : tree.path) pathList += (pathList.empty() ? "" : ":") + d;
  args.insert(args.end(), {"--path", pathList, "--cwd", tree.home, "--"});
  args.insert(args.end(), names.begin(), names.end());
  std::vector<std::string> everyListing = args;
  everyListing.insert(everyListing.begin() + 1, {"--from", tree.home});
  RunResult got = runKpath(args, tree.home);
  RunResult want = runKpath(everyListing, tree.home);
  ++tally.questions;
  if (got.out == want.out && got.err == want.err && got.exitCode == want.exitCode) return;
  if (++tally.differences > kMaxReportedDifferences) return;
  std::string question;
  for (const std::string& a : args) question += " '" + a + "'";
  ADD_FAILURE() << where << ": kpath" << question << "\nshortcut: exit " << got.exitCode << "\n"
                << got.out << got.err << "full build: exit " << want.exitCode << "\n"
                << want.out << want.err;
}

TEST(KpathWhichShortcut, RandomTreesAndNamesAnswerAsTheFullBuild) {
  unsigned seed = static_cast<unsigned>(fromEnvironment("BXKPATH_WHICH_SEED", kDefaultSeed));
  int trees = fromEnvironment("BXKPATH_WHICH_TREES", kDefaultTrees);
  Generator g(seed);
  Tally tally;
  int names = 0;
  for (int n = 0; n < trees; ++n) {
    Tree tree;
    makeTree(g, tree);
    std::string where = "seed " + std::to_string(seed) + ", tree " + std::to_string(n);
    for (int k = 0; k < kNamesPerTree; ++k) {
      std::string name = randomName(g, tree);
      ++names;
      for (int f = 0; f < kFlagSetsPerName; ++f) {
        ask(tree, kFlagSets[static_cast<size_t>(g.below(kFlagSets.size()))], {name}, where, tally);
      }
    }
    for (int k = 0; k < kSeveralNamesQuestions; ++k) {
      std::vector<std::string> several = {randomName(g, tree), randomName(g, tree),
                                          randomName(g, tree)};
      names += 3;
      ask(tree, kFlagSets[static_cast<size_t>(g.below(kFlagSets.size()))], several, where, tally);
    }
    if (tally.differences > kMaxReportedDifferences) break;
  }
  RecordProperty("trees", trees);
  RecordProperty("names", names);
  RecordProperty("questions", tally.questions);
  printf("%d trees, %d names, %d questions asked both ways (seed %u)\n", trees, names,
         tally.questions, seed);
  EXPECT_EQ(tally.differences, 0);
}

}  // namespace

// kpIsFileClassdef finds the entry a file name names in its directory and
// asks the host about it once. On random directories whose names recur in
// other directories, letter cases and extensions, every answer and every
// class-test call is checked against a model of the rule: the first file
// of the directory, in listing order, whose base name is the name before
// its last '.' and whose extension (none counting as "") is the text after
// it, both in exact case; a name without '.' names a file without
// extension. Files of private directories are never class definitions.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "bxkpath.h"
#include "support/fake_host.h"

namespace {

std::vector<std::string> gAsked;

bool recordingClassTest(const char* fullName) {
  gAsked.push_back(fullName);
  std::string name = fullName;
  return name.size() > 2 && name.compare(name.size() - 2, 2, ".k") == 0;
}

struct File {
  std::string base;
  bool hasExtension;
  std::string extension;
  std::string entry() const { return hasExtension ? base + "." + extension : base; }
};

// The model: the index in files of the entry that name names, or -1.
int modelEntry(const std::vector<File>& files, const std::string& name) {
  size_t dot = name.rfind('.');
  for (size_t i = 0; i < files.size(); ++i) {
    const File& f = files[i];
    if (dot == std::string::npos) {
      if (f.base == name && !f.hasExtension) return static_cast<int>(i);
    } else if (f.base == name.substr(0, dot) &&
               (f.hasExtension ? f.extension : "") == name.substr(dot + 1)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

class ClassdefEntry : public bxtest::FakeHostTest {
 protected:
  void TearDown() override {
    kpSetIsClassFcn(nullptr);
    FakeHostTest::TearDown();
  }
};

TEST_F(ClassdefEntry, TheNamedEntryIsAskedAboutOnceOnRandomDirectories) {
  const char* const bases[] = {"a", "A", "b", "ab"};
  const char* const extensions[] = {"k", "K", "p", "", "kk"};
  for (unsigned seed = 1; seed <= 30; ++seed) {
    std::mt19937 random(seed);
    auto pick = [&random](size_t n) {
      return std::uniform_int_distribution<size_t>(0, n - 1)(random);
    };
    host().reset();
    host().install();
    host().setAttributesByDefault(true);
    kpSetIsClassFcn(recordingClassTest);

    // Three directories (one of them with a private directory), each
    // listing its files in the order they were added; names recur.
    const std::vector<std::string> dirs = {"/t/d0", "/t/d1", "/t/d1/private", "/t/d2"};
    std::map<std::string, std::vector<File>> contents;
    for (const std::string& dir : dirs) {
      host().addDir(dir);
      std::map<std::string, bool> listed;
      for (int i = 0; i < 12; ++i) {
        File f{bases[pick(4)], pick(4) != 0, extensions[pick(5)]};
        if (listed[f.entry()]) continue;
        listed[f.entry()] = true;
        host().addFile(dir + "/" + f.entry());
        contents[dir].push_back(f);
      }
    }
    kpPath anchor = kpCreatePathWithPreFrozen(0, "anchor", nullptr, kpCaseSensitive, false);
    kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCaseSensitive, false);
    for (const char* dir : {"/t/d0", "/t/d1", "/t/d2"}) kpAddDir(path, dir, kpAddAtEnd);

    std::map<std::string, std::map<int, bool>> known;  // per directory: entry -> answer
    for (int q = 0; q < 120; ++q) {
      const std::string& dir = dirs[pick(dirs.size())];
      std::string name = bases[pick(4)];
      if (pick(4) != 0) name += std::string(".") + extensions[pick(5)];
      std::string fileName = dir + "/" + name;
      SCOPED_TRACE("seed " + std::to_string(seed) + ": " + fileName);

      int entry = modelEntry(contents[dir], name);
      bool expected = false;
      std::vector<std::string> expectedAsks;
      if (entry >= 0) {
        auto it = known[dir].find(entry);
        bool isPrivate = dir.size() > 8 && dir.compare(dir.size() - 8, 8, "/private") == 0;
        if (isPrivate) {
          expected = false;  // private functions are never class definitions
        } else if (it != known[dir].end()) {
          expected = it->second;
        } else {
          expected = recordingClassTest(fileName.c_str());
          gAsked.clear();
          known[dir][entry] = expected;
          expectedAsks.push_back(fileName);
        }
      }
      gAsked.clear();
      EXPECT_EQ(kpIsFileClassdef(path, fileName.c_str()), expected);
      EXPECT_EQ(gAsked, expectedAsks);
    }
    kpRemovePath(path);
    kpRemovePath(anchor);
  }
}

}  // namespace

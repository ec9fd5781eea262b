// The one-shot lookups (kpFindFirstFileVisibleToDir, ...ToFile, ...InAll)
// against the general search they shortcut: on random trees, two paths
// over the same fake file system get the same queries, one through the
// one-shot call and one through a search made and stepped once. Every
// answer (index, full name, directory) and every host call the two make
// must agree.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bxkpath.h"
#include "support/fake_host.h"

namespace {

using bxtest::CallRecord;
using bxtest::FakeHost;

const char* const kBaseNames[] = {"a", "A", "b", "ab", "Ab", "c"};
const char* const kExtensions[] = {"k", "p", "K", "txt", "", "."};

// Queries: plain, with an extension, with a trailing dot or slash, with a
// class or package prefix, with a directory part, and a miss.
const char* const kQueries[] = {"a",  "A",  "b",    "ab",   "c",     "zz",     "a.k",  "A.p",  "a.",
                                "a/", "@a", "@A/a", "+pkg", "pkg/a", "+pkg/a", "d1/a", "sub/b"};

// Extension lists; the last one is longer than a search keeps inline.
const char* const kNoList[] = {nullptr};
const char* const kK[] = {"k", nullptr};
const char* const kKP[] = {"k", "p", nullptr};
const char* const kDotP[] = {".p", "k", nullptr};
const char* const kEmpty[] = {"", nullptr};
const char* const kUpper[] = {"K", nullptr};
const char* const kLong[] = {"k", "p", "txt", ".", "m", nullptr};
const char* const* const kLists[] = {nullptr, kNoList, kK, kKP, kDotP, kEmpty, kUpper, kLong};

class QuickLookup : public bxtest::FakeHostTest {
 protected:
  std::mt19937 random_;

  size_t pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random_); }
  bool chance(int percent) { return static_cast<int>(pick(100)) < percent; }

  std::string fileName() {
    std::string name = kBaseNames[pick(6)];
    std::string extension = kExtensions[pick(6)];
    if (extension == ".") return name + ".";
    return extension.empty() ? name : name + "." + extension;
  }

  // A directory with a few random files, maybe listed with attributes.
  void fillDir(const std::string& dir, int files) {
    host().addDir(dir);
    for (int i = 0; i < files; ++i) {
      std::string file = dir + "/" + fileName();
      host().addFile(file);
      if (chance(15)) host().setReadable(file, false);
    }
    host().setAttributes(dir, chance(70));
  }

  std::vector<std::string> makeTree(int dirCount) {
    std::vector<std::string> dirs;
    fillDir("/t/cwd", 3);
    for (int d = 0; d < dirCount; ++d) {
      std::string dir = "/t/d" + std::to_string(d);
      fillDir(dir, 1 + static_cast<int>(pick(5)));
      if (chance(40)) fillDir(dir + "/private", 1 + static_cast<int>(pick(3)));
      if (chance(40)) fillDir(dir + (chance(50) ? "/@a" : "/@A"), 1 + static_cast<int>(pick(3)));
      if (chance(40)) {
        fillDir(dir + "/+pkg", 1 + static_cast<int>(pick(3)));
        if (chance(50)) fillDir(dir + "/+pkg/+d1", 2);
        if (chance(50)) fillDir(dir + "/+pkg/private", 2);
      }
      if (chance(30)) fillDir(dir + "/sub", 2);
      dirs.push_back(dir);
    }
    return dirs;
  }

  kpPath makePath(const char* name, const std::vector<std::string>& dirs, kpCaseSensitivity cs) {
    kpPath path = kpCreatePathWithPreFrozen(0, name, nullptr, cs, false);
    EXPECT_EQ(kpSetCWDName(path, "/t/cwd"), nullptr);
    for (const std::string& dir : dirs) kpAddDir(path, dir.c_str(), kpAddAtEnd);
    return path;
  }
};

// What one lookup gave, and the host calls it made.
struct Answer {
  int index = -7;  // untouched unless the call wrote it
  std::string fullName;
  std::string dirName;
  int dirType = -7;
  std::vector<std::string> calls;
};

bool operator==(const Answer& a, const Answer& b) {
  return a.index == b.index && a.fullName == b.fullName && a.dirName == b.dirName &&
         a.dirType == b.dirType && a.calls == b.calls;
}

std::ostream& operator<<(std::ostream& os, const Answer& a) {
  os << a.index << " \"" << a.fullName << "\" in \"" << a.dirName << "\" (type " << a.dirType
     << "), calls:";
  for (const std::string& call : a.calls) os << " " << call;
  return os;
}

// Runs one lookup (which fills index, buffer and dir) and records its outcome.
template <typename Lookup>
Answer answerOf(Lookup lookup) {
  FakeHost& host = FakeHost::current();
  size_t logStart = host.callLog().size();
  char buffer[KP_FULL_NAME_BUFFER_SIZE];
  strcpy(buffer, "(unwritten)");
  kpDir dir;
  Answer answer;
  answer.index = lookup(&dir, buffer);
  answer.fullName = buffer;
  char name[KP_FULL_NAME_BUFFER_SIZE];
  answer.dirName = dir.get() != nullptr ? kpGetDirName(dir, name) : "(no handle)";
  answer.dirType = dir.get() != nullptr ? static_cast<int>(kpGetDirType(dir)) : -1;
  for (size_t i = logStart; i < host.callLog().size(); ++i) {
    const CallRecord& call = host.callLog()[i];
    answer.calls.push_back(std::string(bxtest::callbackName(call.callback)) + "(" + call.argument +
                           ")");
  }
  return answer;
}

int firstOf(kpSearch* search, kpDir* dir, char* buffer) {
  if (search == nullptr) return 0;
  int index = kpFindNextFile(search, dir, buffer);
  kpDestroySearch(&search);
  return index;
}

TEST_F(QuickLookup, GivesTheGeneralSearchsFirstHitOnRandomTrees) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    random_.seed(seed);
    host().reset();
    host().install();
    std::vector<std::string> dirs = makeTree(2 + static_cast<int>(pick(5)));
    kpCaseSensitivity cs = chance(50) ? kpCaseSensitive : kpCaseInsensitive;
    kpPath anchor = kpCreatePathWithPreFrozen(0, "anchor", nullptr, kpCaseSensitive, false);
    kpPath quick = makePath("quick", dirs, cs);
    kpPath general = makePath("general", dirs, cs);

    // Scopes by name, found the same way on both paths; "" is the null directory.
    std::vector<std::string> scopes = {"", "/t/cwd"};
    for (const std::string& dir : dirs) {
      for (const char* below : {"", "/private", "/@a", "/@A", "/+pkg", "/+pkg/+d1"}) {
        scopes.push_back(dir + below);
      }
    }
    auto scopeOf = [](kpPath path, const std::string& name) {
      return name.empty() ? kpGetNullDir(path) : kpFindDirFullName(path, name.c_str());
    };

    for (int q = 0; q < 150; ++q) {
      const char* query = kQueries[pick(sizeof kQueries / sizeof kQueries[0])];
      const char** list = const_cast<const char**>(kLists[pick(sizeof kLists / sizeof kLists[0])]);
      kpReadCheck check = chance(50) ? kpCheckReadable : kpNoReadCheck;
      std::string scope = scopes[pick(scopes.size())];
      std::string file = scope.empty() ? "" : scope + "/x.k";
      size_t form = pick(3);
      SCOPED_TRACE("seed " + std::to_string(seed) + ", query " + std::to_string(q) + ": \"" +
                   query + "\" form " + std::to_string(form) + " scope \"" + scope + "\"");

      Answer one, many;
      if (form == 0) {
        one = answerOf([&](kpDir* dir, char* buffer) {
          return kpFindFirstFileVisibleToDir(scopeOf(quick, scope), query, list, check, dir,
                                             buffer);
        });
        many = answerOf([&](kpDir* dir, char* buffer) {
          return firstOf(kpCreateVisibleSearch(scopeOf(general, scope), query, list, check), dir,
                         buffer);
        });
      } else if (form == 1) {
        one = answerOf([&](kpDir* dir, char* buffer) {
          return kpFindFirstFileVisibleToFile(quick, file.c_str(), query, list, check, dir, buffer);
        });
        many = answerOf([&](kpDir* dir, char* buffer) {
          return firstOf(kpCreateFilenameVisibleSearch(general, file.c_str(), query, list, check),
                         dir, buffer);
        });
      } else {
        one = answerOf([&](kpDir* dir, char* buffer) {
          return kpFindFirstFileInAll(quick, query, list, check, dir, buffer);
        });
        many = answerOf([&](kpDir* dir, char* buffer) {
          return firstOf(kpCreateAllSearch(general, query, list, check), dir, buffer);
        });
      }
      ASSERT_EQ(one, many);
    }
    kpRemovePath(quick);
    kpRemovePath(general);
    kpRemovePath(anchor);
  }
}

// Names around the length a search keeps inside itself (longer ones go to
// the heap and past the one-shot lookup), in both letter cases, against
// entries of those names.
TEST_F(QuickLookup, GivesTheGeneralSearchsAnswerForNamesAroundTheInlineLength) {
  host().reset();
  host().install();
  std::vector<std::string> bases;
  for (size_t length : {125, 126, 127, 128}) {
    bases.push_back(std::string(length, 'n'));
    bases.push_back("N" + std::string(length - 1, 'n'));
  }
  host().addDir("/t/cwd");
  for (const char* dir : {"/t/d0", "/t/d1"}) {
    host().addDir(dir);
    for (const std::string& base : bases) host().addFile(std::string(dir) + "/" + base + ".k");
  }
  for (kpCaseSensitivity cs : {kpCaseSensitive, kpCaseInsensitive}) {
    kpPath anchor = kpCreatePathWithPreFrozen(0, "anchor", nullptr, kpCaseSensitive, false);
    kpPath quick = makePath("quick", {"/t/d0", "/t/d1"}, cs);
    kpPath general = makePath("general", {"/t/d0", "/t/d1"}, cs);
    const char* list[] = {"k", nullptr};
    for (const std::string& base : bases) {
      for (const std::string& query : {base, base + ".k", "d1/" + base}) {
        SCOPED_TRACE(std::to_string(query.size()) + " bytes: " + query.substr(0, 3) +
                     (cs == kpCaseSensitive ? ", exact case" : ", any case"));
        Answer one = answerOf([&](kpDir* dir, char* buffer) {
          return kpFindFirstFileVisibleToDir(kpGetCWD(quick), query.c_str(), list, kpNoReadCheck,
                                             dir, buffer);
        });
        Answer many = answerOf([&](kpDir* dir, char* buffer) {
          return firstOf(
              kpCreateVisibleSearch(kpGetCWD(general), query.c_str(), list, kpNoReadCheck), dir,
              buffer);
        });
        EXPECT_EQ(one, many);
        EXPECT_GT(one.index, 0);  // every base name is there in both cases
      }
    }
    kpRemovePath(quick);
    kpRemovePath(general);
    kpRemovePath(anchor);
  }
}

}  // namespace

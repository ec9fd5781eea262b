// The description of a path (see path_description.h).
#include "support/path_description.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

#include "dir/items.h"
#include "dir/name_info.h"
#include "host/limits.h"
#include "path/path_mgr.h"

namespace bxtest {

namespace {

// The names vary in letter case, prefix and extension. Their order fixes the order of the search
// section, so both descriptions under comparison must come from the same table.
const char* const kSearchNames[] = {
    "f",   "F",     "foo",   "Foo",    "g",        "helper", "HELPER", "m",         "f.k",
    "f.p", "Foo.k", "p/f",   "P/foo",  "p/q/g",    "q/m",    "Foo/m",  "@Foo",      "+p",
    "sub", "tests", "f.txt", "@f/foo", "private",  "G/g",    "p/Foo",  "g.p",       "foo.",
    "p",   "q",     "Sub",   "x",      "helper.k", "p/G/m",  "P/+q/f", "@G/helper", "Q",
    "t",   "tp/tf", "p/Q",   "@Q/Q",   "x.k",      "foo.p",  "p/+q/h"};
// Each row ends with a null. The second row reverses the order of the first and drops the dots, so
// every name is searched with both spellings.
const char* const kExtensionLists[][3] = {{".k", ".p", nullptr}, {"p", "k", nullptr}};

std::string itemName(PathItemInfo* item) {
  char buffer[kFullNameBufferSize + 64] = {0};
  fullNameOf(item, buffer);
  return buffer;
}

std::string dirName(const kpDir& dir) {
  char buffer[kFullNameBufferSize + 64] = {0};
  kpGetDirName(dir, buffer);
  return buffer;
}

// Keeps the order of the links. A name without a record gives an empty list, and the guard ends
// the walk after 10000 items.
std::vector<std::string> sameNameList(const kpPath& path, const char* name, int category) {
  std::vector<std::string> names;
  PathNameInfo* record = PathNameInfo::lookup(path.get(), name);
  if (record == nullptr) return names;
  int guard = 0;
  for (PathItemInfo* item = record->head(category); item != nullptr && guard < 10000;
       item = item->nextSameName, ++guard) {
    names.push_back(itemName(item));
  }
  return names;
}

// Writes the tree as text and, on the same walk, gathers its directories, parents before children,
// and the exact names of its children. The root's own name is not added; a caller that wants it
// listed must insert it.
void describeTree(PathAllDirItemInfo* dir, const std::string& indent, std::ostream& out,
                  std::vector<PathAllDirItemInfo*>& dirs, std::set<std::string>& names) {
  char buffer[kFullNameBufferSize + 64];
  dirs.push_back(dir);
  out << indent << "dir " << dir->fullName(buffer) << "\n";
  for (PathFileItemInfo* file : dir->files) {
    out << indent << " file " << file->getName(buffer) << "\n";
    names.insert(file->exactName());
  }
  for (PathSubDirItemInfo* sub : dir->subDirs) {
    out << indent << " sub " << sub->exactName() << "\n";
    names.insert(sub->exactName());
  }
  for (PathPackageDirItemInfo* package : dir->packageDirs) {
    names.insert(package->exactName());
    describeTree(package, indent + " ", out, dirs, names);
  }
  for (PathClassDirItemInfo* cls : dir->classDirs) {
    names.insert(cls->exactName());
    describeTree(cls, indent + " ", out, dirs, names);
  }
  if (dir->privateDir != nullptr) {
    names.insert(dir->privateDir->exactName());
    describeTree(dir->privateDir, indent + " ", out, dirs, names);
  }
}

// Takes over the search and destroys it after the last hit. The guard stops at 1000 hits, so a
// search that does not end still gives a finite text.
void describeSearch(kpSearch* search, std::ostream& out) {
  char name[kFullNameBufferSize + 64];
  kpDir dir;
  for (int guard = 0; guard < 1000; ++guard) {
    // Cleared before each call, so that text from the previous hit cannot show up in this one.
    name[0] = '\0';
    int hit = kpFindNextFile(search, &dir, name);
    if (hit == 0) break;
    out << "  " << hit << " " << dirName(dir) << " " << name << "\n";
  }
  kpDestroySearch(&search);
}

// Searches confirm entries the listing left in doubt (and turn some into
// subdirectories): both paths are searched once before they are compared,
// so that both saw the same searches.
std::string describeSearches(const kpPath& path, const std::vector<PathAllDirItemInfo*>& dirs) {
  // Runs the whole vocabulary in a fixed order: for each name the all, method and first-file
  // searches with both extension lists, then a visible search from each directory given. The
  // directories are plain pointers and must still be alive.
  std::ostringstream out;
  for (const char* name : kSearchNames) {
    for (const auto& extensions : kExtensionLists) {
      const char** ext = const_cast<const char**>(extensions);
      out << "all " << name << "\n";
      describeSearch(kpCreateAllSearch(path, name, ext, kpNoReadCheck), out);
      out << "methods " << name << "\n";
      describeSearch(kpCreateMethodSearch(path, name, ext, kpNoReadCheck), out);
      char full[kFullNameBufferSize + 64] = {0};
      kpDir found;
      int first = kpFindFirstFileInAll(path, name, ext, kpNoReadCheck, &found, full);
      out << "first " << name << " " << first << " " << full << "\n";
    }
    for (PathAllDirItemInfo* from : dirs) {
      out << "visible from " << itemName(from) << " " << name << "\n";
      describeSearch(kpCreateVisibleSearch(kpDir(from), name, nullptr, kpNoReadCheck), out);
    }
  }
  return out.str();
}

}  // namespace

// Works in two passes. The first walks the path only to gather directories to search from and
// discards its text; the second walks again and writes the description.
std::string describePath(const kpPath& path, bool subdirsAsFound) {
  std::vector<PathAllDirItemInfo*> before;
  {
    std::ostringstream ignored;
    std::set<std::string> names;
    // Asking for the directory after the null one gives the first on the path; a type of kpDirNone
    // ends the walk.
    kpDir dir = kpGetNextPathDir(kpGetNullDir(path));
    for (int guard = 0; kpGetDirType(dir) != kpDirNone && guard < 100; ++guard) {
      describeTree(dir.get(), "", ignored, before, names);
      dir = kpGetNextPathDir(dir);
    }
  }
  // Run for its effect on the path; the text is dropped. It must come before the second walk, or
  // that walk would describe entries which the searches at the end may still change.
  describeSearches(path, before);
  std::ostringstream out;
  // Gathered anew, because the searches may have changed the tree since the first walk.
  std::vector<PathAllDirItemInfo*> dirs;
  std::set<std::string> names;
  kpDir dir = kpGetNextPathDir(kpGetNullDir(path));
  for (int guard = 0; kpGetDirType(dir) != kpDirNone && guard < 100; ++guard) {
    PathDirItemInfo* top = static_cast<PathDirItemInfo*>(dir.get());
    out << "position " << top->position << " type " << kpGetDirType(dir) << "\n";
    // describeTree adds only the names of children, so the top directory's name is added here.
    names.insert(top->exactName());
    describeTree(top, "", out, dirs, names);
    dir = kpGetNextPathDir(dir);
  }
  // The set gives the names sorted and without repeats, so the order in which the trees were
  // walked does not affect this section.
  for (const std::string& name : names) {
    for (int category = 0; category < kNameCategoryCount; ++category) {
      std::vector<std::string> list = sameNameList(path, name.c_str(), category);
      if (list.empty()) continue;
      // Without attribute words a plain subdirectory is first filed as a
      // file, and a search that finds it a directory files it anew: the
      // subdirectories of one position then come in the order searches
      // found them, which depends on what was asked before.
      if (subdirsAsFound &&
          (category == NameCategoryTopSubdirs || category == NameCategoryNestedSubdirs)) {
        // Sorts by full name; lists of the other categories keep their real order, which is part
        // of what is compared.
        std::sort(list.begin(), list.end());
      }
      out << "list " << name << " " << category << ":";
      for (const std::string& item : list) out << " " << item;
      out << "\n";
    }
  }
  out << describeSearches(path, dirs);
  return out.str();
}

}  // namespace bxtest

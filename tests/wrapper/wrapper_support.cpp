/*
 * Turns what the C++ wrapper and the C calls report into the same text lines, so that the two can
 * be compared as plain lists, and makes random directory trees to compare them on. differences()
 * runs each query both ways on one path and collects the mismatches in one string, with the C
 * answers as the reference. makeRandomTree() fills the current in-memory host and returns
 * directories and queries that fit the tree, but makes no path: a caller builds one from pathDirs
 * before passing it to differences() with those queries.
 */
#include "wrapper/wrapper_support.h"

#include <random>
#include <set>
#include <sstream>

#include "memhost/mem_host.h"

namespace bxwrap {

namespace {

std::string dirNameOf(const kpDir& dir) {
  char buffer[KP_FULL_NAME_BUFFER_SIZE] = {0};
  kpGetDirName(dir, buffer);
  return buffer;
}

// The C extension list for one call.
std::vector<const char*> cList(const std::vector<std::string>& extensions) {
  // The list holds pointers into the given strings, so extensions must outlive it and stay
  // unchanged; an empty vector gives a list of just the closing null.
  std::vector<const char*> list;
  for (const std::string& e : extensions) list.push_back(e.c_str());
  list.push_back(nullptr);
  return list;
}

template <typename T>
void compareLists(std::ostringstream& out, const std::string& what, const T& got, const T& want) {
  if (got == want) return;
  out << what << ":\n  wrapper:";
  for (const auto& g : got) out << "\n    " << g;
  out << "\n  C:";
  for (const auto& w : want) out << "\n    " << w;
  out << "\n";
}

}  // namespace

std::string hitLine(const std::string& file, const kpDir& dir, int extension) {
  return file + " | " + dirNameOf(dir) + " | " + std::to_string(kpGetDirType(dir)) + " | " +
         std::to_string(extension);
}

std::string hitLine(const bxkpath::Hit& hit) {
  std::string line = hitLine(hit.file, hit.dir.handle(), hit.extension);
  // The C lines never have this ending, so a kind that disagrees with the library's type makes the
  // comparison fail.
  if (static_cast<int>(hit.kind) != kpGetDirType(hit.dir.handle())) line += " | kind differs";
  return line;
}

std::vector<std::string> drainC(kpSearch* search) {
  std::vector<std::string> lines;
  char file[KP_FULL_NAME_BUFFER_SIZE];
  kpDir dir;
  // 0 ends the loop, so no collected hit carries extension number 0. The search is destroyed
  // afterwards; the caller's pointer is a separate copy and must not be used again.
  while (int extension = kpFindNextFile(search, &dir, file)) {
    lines.push_back(hitLine(file, dir, extension));
  }
  kpDestroySearch(&search);
  return lines;
}

std::vector<std::string> drain(bxkpath::Search search) {
  std::vector<std::string> lines;
  for (const bxkpath::Hit& hit : search) lines.push_back(hitLine(hit));
  return lines;
}

std::vector<std::string> dirNamesC(const kpPath& path) {
  std::vector<std::string> names;
  for (kpDir d = kpGetNextPathDir(kpGetNullDir(path)); kpGetDirType(d) != kpDirNone;
       d = kpGetNextPathDir(d)) {
    names.push_back(dirNameOf(d));
  }
  return names;
}

std::vector<std::string> filesC(const kpDir& dir) {
  std::vector<std::string> names;
  kpSearch* search = kpCreateDirSearch(dir, nullptr, nullptr, kpNoReadCheck);
  char file[KP_FULL_NAME_BUFFER_SIZE];
  kpDir where;
  while (kpFindNextFile(search, &where, file) != 0) names.push_back(file);
  kpDestroySearch(&search);
  return names;
}

std::string classFileC(const kpPath& path, const std::string& className,
                       const std::vector<std::string>& extensions) {
  std::vector<const char*> list = cList(extensions);
  char out[KP_FULL_NAME_BUFFER_SIZE] = {0};
  if (!kpGetClassFile(path, className.c_str(), out, sizeof out, list.data())) return "";
  return out;
}

std::string differences(const bxkpath::Path& path, const Queries& queries) {
  std::ostringstream out;
  const kpPath& handle = path.handle();
  // The C searches must be given the path's own extensions and read check, because the wrapper
  // calls below name neither.
  const std::vector<std::string>& extensions = path.options().extensions;
  std::vector<const char*> list = cList(extensions);
  kpReadCheck check = path.options().checkReadable ? kpCheckReadable : kpNoReadCheck;

  std::vector<std::string> names;
  for (const bxkpath::Dir& d : path.dirs()) names.push_back(d.name());
  compareLists(out, "dirs()", names, dirNamesC(handle));

  std::vector<bxkpath::Dir> dirs = path.dirs();
  for (size_t i = 0; i < dirs.size(); ++i) {
    if (dirs[i].position() != static_cast<int>(i)) {
      out << "position of " << dirs[i].name() << ": " << dirs[i].position() << "\n";
    }
    compareLists(out, "files of " + dirs[i].name(), dirs[i].files(), filesC(dirs[i].handle()));
  }

  char cwd[KP_FULL_NAME_BUFFER_SIZE] = {0};
  kpGetCWDName(handle, cwd, sizeof cwd);
  for (const std::string& from : queries.froms) {
    // The wrapper takes "" as the current directory; the C call gets that directory's full name
    // instead.
    const std::string cFrom = from.empty() ? std::string(cwd) : from;
    for (const std::string& name : queries.names) {
      std::vector<std::string> want = drainC(
          kpCreateDirnameVisibleSearch(handle, cFrom.c_str(), name.c_str(), list.data(), check));
      std::string what = "findAll(" + name + ", from " + cFrom + ")";
      compareLists(out, what, drain(path.findAll(name, from)), want);
      // find() has to give the first hit of the full search; "(none)" lets a missing hit be
      // compared as text too.
      std::optional<bxkpath::Hit> first = path.find(name, from);
      std::string firstLine = first ? hitLine(*first) : "(none)";
      std::string wantFirst = want.empty() ? "(none)" : want.front();
      if (firstLine != wantFirst) {
        out << "find(" << name << ", from " << cFrom << "): " << firstLine << " vs " << wantFirst
            << "\n";
      }
      // Skipped when findDir() gives no directory for this name.
      if (std::optional<bxkpath::Dir> dir = path.findDir(cFrom)) {
        compareLists(out, what + " through its Dir", drain(path.findAll(name, *dir)), want);
      }
    }
  }
  for (const std::string& name : queries.names) {
    compareLists(out, "findEverywhere(" + name + ")", drain(path.findEverywhere(name)),
                 drainC(kpCreateAllSearch(handle, name.c_str(), list.data(), check)));
  }
  for (const std::string& className : queries.classNames) {
    std::optional<std::string> got = path.classFile(className);
    std::string want = classFileC(handle, className, extensions);
    // The second test catches what the first cannot: a wrapper result that is present but empty
    // while C found nothing. There got.value_or("") equals want, yet has_value() and want.empty()
    // are both true.
    if (got.value_or("") != want || got.has_value() == want.empty()) {
      out << "classFile(" << className << "): " << got.value_or("(none)") << " vs " << want << "\n";
    }
  }
  return out.str();
}

RandomTree makeRandomTree(unsigned seed, const std::string& root) {
  // One generator feeds every choice, so adding or moving a draw changes the rest of the tree for
  // a given seed. Another standard library may also turn the same seed into a different tree.
  std::mt19937 random(seed);
  auto pick = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
  };
  auto chance = [&](int percent) {
    // Draws 0 to 99, so chance(70) holds for 0 to 69.
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
  };
  const std::vector<std::string> pool = {"area",  "Area",  "AREA", "helper", "mean",
                                         "Shape", "shape", "plot", "Point",  "run"};
  // .k is listed twice, so it is drawn two times in five on average.
  const std::vector<std::string> extensions = {".k", ".p", ".k", ".txt", ""};
  const std::vector<std::string> packages = {"geo", "Geo", "stats"};

  bxtest::MemHost& host = bxtest::MemHost::current();
  RandomTree tree;
  std::set<std::string> classNames;
  auto addFiles = [&](const std::string& dir, int count) {
    for (int i = 0; i < count; ++i) host.addFile(dir + "/" + pick(pool) + pick(extensions));
  };
  // Returns the bare class name; the caller working inside a package puts the package before it,
  // as in geo.Shape. The class directory is also added to the places searches start from.
  auto addClass = [&](const std::string& parent, std::vector<std::string>& visibleFroms) {
    std::string cls = pick(pool);
    std::string dir = parent + "/@" + cls;
    host.addDir(dir);
    if (chance(70)) host.addFile(dir + "/" + cls + ".k");
    addFiles(dir, 2);
    if (chance(30)) {
      host.addDir(dir + "/private");
      addFiles(dir + "/private", 2);
    }
    visibleFroms.push_back(dir);
    return cls;
  };

  int dirCount = std::uniform_int_distribution<int>(2, 6)(random);
  for (int d = 0; d < dirCount; ++d) {
    std::string dir = root + "/d" + std::to_string(d);
    host.addDir(dir);
    tree.pathDirs.push_back(dir);
    tree.queries.froms.push_back(dir);
    addFiles(dir, std::uniform_int_distribution<int>(0, 6)(random));
    if (chance(50)) {
      host.addDir(dir + "/private");
      addFiles(dir + "/private", 3);
      tree.queries.froms.push_back(dir + "/private");
    }
    if (chance(60)) classNames.insert(addClass(dir, tree.queries.froms));
    if (chance(50)) {
      std::string pkg = pick(packages);
      std::string pdir = dir + "/+" + pkg;
      host.addDir(pdir);
      addFiles(pdir, 3);
      // Searches name package members with a slash, as in geo/area, where class lookups use a dot.
      // The member is drawn at random and need not exist.
      tree.queries.names.push_back(pkg + "/" + pick(pool));
      if (chance(50)) {
        std::string cls = addClass(pdir, tree.queries.froms);
        classNames.insert(pkg + "." + cls);
      }
      if (chance(40)) {
        host.addDir(pdir + "/+sub");
        addFiles(pdir + "/+sub", 2);
        tree.queries.names.push_back(pkg + "/sub/" + pick(pool));
      }
    }
    if (chance(40)) {
      host.addDir(dir + "/data");
      addFiles(dir + "/data", 2);
    }
  }
  for (const std::string& n : pool) tree.queries.names.push_back(n);
  tree.queries.names.push_back("area.k");
  tree.queries.names.push_back("@Shape");
  tree.queries.names.push_back("missing");
  tree.queries.froms.push_back("");
  // This directory is not created here, so searches are also tried from a place the tree lacks.
  tree.queries.froms.push_back(root + "/elsewhere");
  for (const std::string& c : classNames) tree.queries.classNames.push_back(c);
  for (const std::string& n : pool) tree.queries.classNames.push_back(n);
  tree.queries.classNames.push_back("geo.Missing");
  return tree;
}

}  // namespace bxwrap

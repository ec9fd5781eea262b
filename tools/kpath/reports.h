// The answers of kpath's query commands as plain reports: gathered from a
// built path, then rendered as text (the command's output) or as the JSON
// object its --json prints. A long-running caller that keeps a path built
// calls the same functions and gets the same objects.
#ifndef KPATH_REPORTS_H
#define KPATH_REPORTS_H

#include <string>
#include <vector>

#include "bxkpath.h"
#include "context.h"
#include "json.h"
#include "walk.h"

namespace kpath {

// The files of a search as JSON: file, kind, winner and, for a file
// reached more than one way, "also" (the other kinds).
Json hitsJson(const std::vector<Hit>& hits);

// ---- which

struct WhichQuery {
  std::string name;  // as the user wrote it (geo.distance, area.k, ...)
  std::string from;  // resolve as code in this directory does; empty: the current directory
  bool all = false;  // every candidate, not only the winner
};

struct WhichReport {
  std::string name;
  std::string tooLong;  // why the name cannot be searched for (empty: it can)
  std::string from;     // the directory resolved from (empty: none)
  bool all = false;
  bool searched = false;  // false: the library refused the search
  std::vector<Hit> hits;  // winner first
};

// The constructor of a package class counts as the file of its qualified
// name (which a.b.C gives +a/+b/@C/C.k, as class does); a file reached
// twice (the current directory also on the path) is listed once.
WhichReport gatherWhich(Context& ctx, kpPath path, const WhichQuery& query);
Json whichJson(const WhichReport& report);
// One file per line, winner first; longForm adds the winner/shadowed and
// kind columns.
void printWhich(const WhichReport& report, bool longForm);

// ---- class

struct ClassQuery {
  std::string name;  // Shape, geo.Point
};

struct ClassReport {
  std::string name;
  bool found = false;
  std::string file;  // empty when found but the name is not available
};

ClassReport gatherClass(Context& ctx, kpPath path, const ClassQuery& query);
Json classJson(const ClassReport& report);
void printClass(const ClassReport& report);

// ---- shadows

struct Shadow {
  std::string name;       // as shown: package members with dots
  std::vector<Hit> hits;  // winner first; two or more
};

struct ShadowsReport {
  std::vector<Shadow> shadows;  // by name
};

ShadowsReport gatherShadows(Context& ctx, kpPath path);
Json shadowsJson(const ShadowsReport& report);
void printShadows(const ShadowsReport& report);

// ---- ls

struct LsQuery {
  std::string dir;  // empty: the current directory (or every directory for
                    // methods and private files)
  bool methods = false;
  bool privates = false;
};

struct LsEntry {
  std::string name;  // directories end in '/'
  const char* kind;  // file, package, class, private, dir
};

struct LsReport {
  bool given = false;     // a directory was named
  bool dirFound = false;  // false: it is not a directory of the path
  // When not found but a plain subdirectory of a directory the path holds:
  // that directory (the nearest above) and its kind.
  std::string holder;
  kpDirType holderKind = kpDirNone;
  std::string dir;  // full name of the directory listed
  kpDirType kind = kpDirNone;
  bool methods = false;
  bool privates = false;
  std::vector<LsEntry> entries;    // without --methods/--private
  std::vector<std::string> files;  // with --methods or --private
};

LsReport gatherLs(Context& ctx, kpPath path, const LsQuery& query);
// The error for a directory ls did not find, with the directory that
// holds it when it is a plain subdirectory of one.
std::string lsNotFoundText(const LsReport& report, const std::string& given);
Json lsJson(const LsReport& report);
void printLs(const LsReport& report);

// ---- path

struct PathEntry {
  size_t position = 0;
  kpDirType kind = kpDirNone;
  std::string dir;
  size_t files = 0;
  size_t classes = 0;
  size_t packages = 0;
  size_t privates = 0;
  bool frozen = false;
};

struct PathReport {
  std::vector<PathEntry> dirs;
};

PathReport gatherPath(Context& ctx, kpPath path);
Json pathJson(const PathReport& report);
void printPath(const PathReport& report);

}  // namespace kpath

#endif

// kpath class on real directories: the constructor file must be a class
// definition, and a class not found says why when a file on the path
// explains it (a constructor holding a plain function, another letter case).
#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

using bxtools::runKpath;
using bxtools::RunResult;

TEST(KpathClass, SaysWhyAClassIsNotFoundWhenAFileExplainsIt) {
  bxtest::TempDir t;
  t.makeFile("lib/@Widget/Widget.k", "function w = Widget()\nend\n");
  t.makeFile("lib/@Widget/draw.k", "function draw(w)\nend\n");
  t.makeFile("lib/+p/@Q/Q.k", "function q = Q()\nend\n");
  t.makeFile("lib/+p/@R/R.k", "classdef R\nend\n");
  t.makeFile("lib/@Shape/Shape.k", "classdef Shape\nend\n");
  t.makeFile("lib/Plain.k", "classdef Plain\nend\n");
  t.makeFile("lib/helper.k", "function helper\nend\n");
  // The first class directory holding a constructor file decides: a class
  // definition in a later one is not reached.
  t.makeFile("base/@Gadget/Gadget.k", "classdef Gadget\nend\n");
  t.makeFile("lib/@Gadget/Gadget.k", "function Gadget\nend\n");
  t.makeDir("home");
  std::string path = (t / "lib") + ":" + (t / "base");
  struct Case {
    const char* name;
    int exitCode;
    std::string out;
    std::string err;
  } cases[] = {
      {"Widget", 1, "",
       "kpath: Widget: no class definition found: " + (t / "lib/@Widget/Widget.k") +
           " is not a class definition\n"},
      {"p.Q", 1, "",
       "kpath: p.Q: no class definition found: " + (t / "lib/+p/@Q/Q.k") +
           " is not a class definition\n"},
      {"shape", 1, "",
       "kpath: shape: no class definition found: class names compare letter for letter; did "
       "you mean Shape?\n"},
      {"PLAIN", 1, "",
       "kpath: PLAIN: no class definition found: class names compare letter for letter; did "
       "you mean Plain?\n"},
      {"p.r", 1, "",
       "kpath: p.r: no class definition found: class names compare letter for letter; did you "
       "mean p.R?\n"},
      // Another letter case of a constructor that is no class either: no hint.
      {"widget", 1, "", "kpath: widget: no class definition found\n"},
      {"Gadget", 1, "",
       "kpath: Gadget: no class definition found: " + (t / "lib/@Gadget/Gadget.k") +
           " is not a class definition\n"},
      {"helper", 1, "", "kpath: helper: no class definition found\n"},
      {"nosuch", 1, "", "kpath: nosuch: no class definition found\n"},
      {"Shape", 0, t / "lib/@Shape/Shape.k\n", ""},
      {"Plain", 0, t / "lib/Plain.k\n", ""},
      {"p.R", 0, t / "lib/+p/@R/R.k\n", ""},
  };
  for (const Case& c : cases) {
    RunResult r = runKpath({"class", c.name, "--path", path}, t / "home");
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
  // which -l calls the plain function the class's constructor all the same.
  RunResult which = runKpath({"which", "-l", "Widget", "--path", path}, t / "home");
  EXPECT_EQ(which.out, "winner    class     " + (t / "lib/@Widget/Widget.k") + "\n");
}

}  // namespace

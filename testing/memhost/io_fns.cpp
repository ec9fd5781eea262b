/*
 * Turns callback values into printable names and spreads a callback table over the library's two
 * installer functions, one for the defaults and one for a single path.
 */
#include "memhost/io_fns.h"

namespace bxtest {

const char* callbackName(Callback callback) {
  switch (callback) {
    case Callback::ReadDirectory:
      return "readDirectory";
    case Callback::DirAccessibility:
      return "dirAccessibility";
    case Callback::IsReadable:
      return "isReadable";
    case Callback::IsDirectory:
      return "isDirectory";
    case Callback::ModificationTime:
      return "modificationTime";
    case Callback::ChangeDirectory:
      return "changeDirectory";
  }
  // Reached only for a value outside the enumeration; without a default label, compilers can warn
  // about an enumerator that has no case.
  return "?";
}

void installDefaults(const IoFns& fns) {
  kpSetDefaultIOFcnsNew(fns.readDirectory, fns.dirAccessibility, fns.isReadable, fns.isDirectory,
                        fns.modificationTime, fns.changeDirectory);
}

void installOn(kpPath path, const IoFns& fns) {
  kpSetIOFcnsNew(path, fns.readDirectory, fns.dirAccessibility, fns.isReadable, fns.isDirectory,
                 fns.modificationTime, fns.changeDirectory);
}

}  // namespace bxtest

// A directory listing read through a readDirectory callback the way the
// library reads one, copied out and freed with the host allocator.
#ifndef BXKPATH_TESTS_SUPPORT_LISTING_H
#define BXKPATH_TESTS_SUPPORT_LISTING_H

#include <string>
#include <vector>

#include "bxkpath.h"

namespace bxtest {

struct Listing {
  bool null = true;  // the callback answered null
  std::vector<std::string> names;
  // An attribute array came back (with a null listing too: the callback
  // then broke the contract).
  bool hasWords = false;
  std::vector<unsigned short> words;  // one per name
};

// Asks for attribute words only with askForWords.
Listing readListing(kpReadDirectoryFcn readDirectory, const kpPath& path, const std::string& dir,
                    bool askForWords = true);

}  // namespace bxtest

#endif

/*
 * Calls the callback once, copies both returned buffers into a Listing and frees them before
 * returning.
 */
#include "support/listing.h"

#include <string.h>

#include "host/host.h"

namespace bxtest {

Listing readListing(kpReadDirectoryFcn readDirectory, const kpPath& path, const std::string& dir,
                    bool askForWords) {
  Listing result;
  unsigned short* words = nullptr;
  char* buffer = readDirectory(path, dir.c_str(), askForWords ? &words : nullptr);
  result.hasWords = words != nullptr;
  if (buffer != nullptr) {
    result.null = false;
    // Names lie end to end and an empty one ends them: "a\0b\0\0" gives a and b.
    for (const char* p = buffer; *p; p += strlen(p) + 1) result.names.push_back(p);
    if (words != nullptr) result.words.assign(words, words + result.names.size());
  }
  hostFree(buffer);
  hostFree(words);
  return result;
}

}  // namespace bxtest

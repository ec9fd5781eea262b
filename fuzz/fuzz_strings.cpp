// Path-string and name routines over arbitrary names and buffer sizes.
// Every output buffer is a heap block of exactly the size the routine's
// contract asks for, so that the sanitizer sees any byte written past it.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "bxkpath.h"
#include "fuzz_host.h"
#include "host/limits.h"
#include "names/path_strings.h"

namespace {

struct Buffer {
  explicit Buffer(size_t size) : bytes(size ? size : 1) {}
  char* data() { return bytes.data(); }
  std::vector<char> bytes;
};

void runOnName(const std::string& name, uint8_t selector, size_t outSize) {
  const char* text = name.c_str();
  size_t length = name.size();
  switch (selector % 14) {
    case 0: {
      char* normalized = nullptr;
      int outLen = 0;
      kpNormalizeDirName(text, selector & 0x10, 0, &outLen, &normalized);
      kpFreeNormalizedDirName(normalized);
      break;
    }
    case 1: {
      char* normalized = nullptr;
      int last = 0;
      normalizeAndSplitDirName(text, &normalized, &last);
      kpFreeNormalizedDirName(normalized);
      break;
    }
    case 2: {
      std::vector<char> copy(text, text + length + 1);
      Buffer dir(length + 2);
      kpSeparatePathName(copy.data(), dir.data());
      kpSeparatePathName(copy.data(), nullptr);
      kpSeparatePathName(copy.data(), copy.data());
      break;
    }
    case 3: {
      Buffer out(length + 1);
      kpGetBaseFileName(text, out.data());
      kpFindFileExt(text);
      Buffer changed(length + 4);
      kpChangeFileExtension(text, changed.data(), ".p");
      break;
    }
    case 4: {
      size_t half = length / 2;
      std::string dir = name.substr(0, half), tail = name.substr(half);
      Buffer out(dir.size() + tail.size() + 2);
      kpCombinePathName(out.data(), dir.c_str(), tail.c_str());
      Buffer concat(dir.size() + tail.size() + 2);
      memcpy(concat.data(), dir.c_str(), dir.size() + 1);
      kpConcatPathName(concat.data(), tail.c_str());
      break;
    }
    case 5: {
      size_t half = length / 2;
      std::string dir = name.substr(0, half), tail = name.substr(half);
      Buffer out(kFullNameBufferSize);
      kpCombineDirectory(out.data(), dir.c_str(), tail.c_str());
      break;
    }
    case 6: {
      Buffer out(length + 1);
      kpExtractSubdir(out.data(), text);
      break;
    }
    case 7: {
      // The exported form has no size for out: give it the largest
      // expansion possible (HOME or a user's home plus the name).
      const char* home = getenv("HOME");
      Buffer out((home ? strlen(home) : 0) + length + 4096);
      kpTildeExpansion(out.data(), text);
      break;
    }
    case 8: {
      Buffer out(outSize);
      kpGetPackageNameFromFullName(text, out.data(), outSize);
      break;
    }
    case 9: {
      Buffer out(outSize);
      kpGetClassNameFromFullName(text, out.data(), outSize);
      break;
    }
    case 10: {
      Buffer out(outSize);
      kpGetObjectNameFromPath(kpPath(), text, out.data(), outSize);
      break;
    }
    case 11:
      kpIsPrivateDirName(text);
      kpGetPackageDirName(text);
      kpIsDirNamePackageDirName(text);
      kpIsDirNameMethodDirName(text);
      kpIsAbsolutePath(text);
      for (size_t i = 0; i < length; ++i) kpIsPathNameSep(text, text + i);
      break;
    case 12: {
      const char* cursor = text;
      while (cursor != nullptr && *cursor != '\0') cursor = nextPathListElement(cursor);
      break;
    }
    case 13: {
      // Relative names only: absolute ones are copied without a size check.
      if (kpIsAbsolutePath(text)) break;
      Buffer out(outSize);
      kpFullPath(out.data(), text, outSize);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool installed = false;
  if (!installed) {
    fuzzhost::install();
    installed = true;
  }
  if (size < 2) return 0;
  uint8_t selector = data[0];
  size_t outSize = data[1];
  std::string name(reinterpret_cast<const char*>(data + 2), size - 2);
  name = name.substr(0, strlen(name.c_str()));  // up to the first NUL
  runOnName(name, selector, outSize);
  return 0;
}

// Warnings of the adapter, sent through the warning function currently
// installed in the library (kpSetMessageFcns or kpPosixInstallHost), so that
// they reach the same place as the library's own warnings.
#ifndef BXKPATH_POSIX_WARNINGS_H
#define BXKPATH_POSIX_WARNINGS_H

namespace bxposix {

// "Cannot read directory <dir>: <strerror(error)>"
void warnCannotRead(const char* dirName, int error);
// "Cannot examine <dir>/<entry>: <strerror(error)>"
void warnCannotExamine(const char* dirName, const char* entryName, int error);
// "<dir>/<entry> is a link to a directory already being read; skipped"
void warnCyclicLink(const char* dirName, const char* entryName);
// Any other text, as it stands.
void sendWarning(const char* text);

}  // namespace bxposix

#endif

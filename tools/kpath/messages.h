// Where kpath's own and the library's messages go: the POSIX host is
// installed with them sent to the stream kpath had as stderr at the start.
#ifndef KPATH_MESSAGES_H
#define KPATH_MESSAGES_H

#include <stdio.h>

#include <string>

namespace kpath {

// Installs the POSIX host. Library messages go to the stream kpath had as
// stderr when it started, as "kpath: warning: ..." (and "kpath: error: ...",
// "kpath: ..."), also while stderr itself is captured.
void installHost();
// Writes "kpath: <kind>: <text>" (kind may be null) on that stream.
void message(const char* kind, const std::string& text);
// That stream (stderr until installHost).
FILE* messageStream();
// How many times the host has said so far that a directory could not be
// listed or an entry not examined: the answers may then be incomplete.
int readFailureCount();

}  // namespace kpath

#endif

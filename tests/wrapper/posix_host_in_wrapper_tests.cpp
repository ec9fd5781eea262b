// The POSIX host adapter, compiled into the test program so that it and the
// tests share the one copy of the library's state they link.
#include "../../host/posix/src/posix_host.cpp"

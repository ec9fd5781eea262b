// kpath's JSON reader and writer, compiled into the test program so that
// their tests call them directly.
#include "../../tools/kpath/json.cpp"
#include "../../tools/kpath/protocol/json_read.cpp"

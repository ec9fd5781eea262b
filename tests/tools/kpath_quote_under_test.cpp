// The quoting kpath's JSON writer uses, in a unit of its own: it has
// helpers of the same names as the writer's.
#include "../../tools/kpath/quote.cpp"

// The scale scenarios, one function each. Sizes come from settings()
// (smaller with --smoke); every function fills its Result and sets
// Result::error when something could not be measured or came out wrong.
#ifndef BXKPATH_BENCH_SCALE_SCENARIOS_H
#define BXKPATH_BENCH_SCALE_SCENARIOS_H

#include "scale_common.h"

namespace scale {

void rescanScaling(Result& r);      // S1
void cacheStartup(Result& r);       // S2
void bytesPerEntry(Result& r);      // S3
void oneShotLookup(Result& r);      // S4
void buildVsListing(Result& r);     // S5
void refreshVsStat(Result& r);      // S6
void whichVsFind(Result& r);        // S7
void buildScaling(Result& r);       // S8
void cacheWriteScaling(Result& r);  // S9

// The library's side of the Python peer comparison: reads commands
// ("warm N", "fresh N", "cold N") from stdin and answers each with the
// nanoseconds per operation (bench/peer_import.py drives it).
int peerServer();

}  // namespace scale

#endif

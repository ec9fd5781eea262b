// Ticks, named timing marks and the wall clock (used while loading the
// toolbox cache).
#include <string.h>
#include <time.h>

#include "host/host.h"
#include "host/limits.h"

namespace {

struct TimingMark {
  char label[32];
  uint64_t startTick;
  uint64_t endTick;
};

TimingMark marks[kMaxTimingMarks];
int markCount = 0;
int depth = 0;

}  // namespace

// Nanoseconds on the monotonic clock, so setting the system time does not disturb intervals: 2 s
// and 5 ns give 2000000005.
uint64_t perfTic(int /*which*/) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

void markTime(const char* label, uint64_t startTick, uint64_t endTick) {
  for (int i = 0; i < markCount; ++i) {
    if (strcmp(marks[i].label, label) == 0) {
      marks[i].startTick = startTick;
      marks[i].endTick = endTick;
      return;
    }
  }
  // Tested after the search, so a full table still updates labels it already holds.
  if (markCount == kMaxTimingMarks) return;
  TimingMark& mark = marks[markCount++];
  strncpy(mark.label, label, sizeof mark.label - 1);
  // strncpy writes no NUL when the label fills all 31 bytes it may copy.
  mark.label[sizeof mark.label - 1] = '\0';
  mark.startTick = startTick;
  mark.endTick = endTick;
}

// Either output may be null; both stay untouched when the label is not found.
bool lastMarkedTime(const char* label, uint64_t* startTick, uint64_t* endTick) {
  for (int i = 0; i < markCount; ++i) {
    if (strcmp(marks[i].label, label) == 0) {
      if (startTick) *startTick = marks[i].startTick;
      if (endTick) *endTick = marks[i].endTick;
      return true;
    }
  }
  return false;
}

void raiseTicDepth() { ++depth; }
void lowerTicDepth() {
  // Unmatched calls leave the depth at zero.
  if (depth > 0) --depth;
}
int ticDepth() { return depth; }

void wallClock(WallClock* clock) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local;
  localtime_r(&now.tv_sec, &local);
  clock->hours = local.tm_hour;
  clock->minutes = local.tm_min;
  clock->seconds = local.tm_sec + now.tv_nsec / 1e9;
}

// Seconds between two readings of the same day, as no date enters. Negative parts cancel out:
// 10:59:58.5 to 11:00:01 gives 3600 - 3540 - 57.5 = 2.5.
double wallClockElapsed(const WallClock& from, const WallClock& to) {
  return (to.hours - from.hours) * 3600 + (to.minutes - from.minutes) * 60 +
         (to.seconds - from.seconds);
}

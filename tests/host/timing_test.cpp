// Ticks, timing marks, the tic depth and wall-clock arithmetic.
#include <gtest/gtest.h>
#include <stdint.h>
#include <time.h>

#include <ostream>

#include "host/host.h"

namespace {

struct Interval {
  WallClock from;
  WallClock to;
  double seconds;
};

void PrintTo(const Interval& i, std::ostream* os) {
  *os << i.from.hours << ":" << i.from.minutes << ":" << i.from.seconds << " to " << i.to.hours
      << ":" << i.to.minutes << ":" << i.to.seconds;
}

class WallClockElapsed : public ::testing::TestWithParam<Interval> {};

TEST_P(WallClockElapsed, IsHoursTimes3600PlusMinutesTimes60PlusSeconds) {
  EXPECT_DOUBLE_EQ(wallClockElapsed(GetParam().from, GetParam().to), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Intervals, WallClockElapsed,
    ::testing::Values(Interval{{10, 0, 0}, {10, 0, 0}, 0},
                      Interval{{10, 0, 1.25}, {10, 0, 3.75}, 2.5},
                      // Carries between fields are plain differences.
                      Interval{{10, 59, 59.5}, {11, 0, 0.25}, 0.75},
                      Interval{{1, 2, 3.5}, {2, 0, 0.5}, 3600 - 120 - 3},
                      // Across midnight the formula goes negative; callers accept that.
                      Interval{{23, 59, 59}, {0, 0, 1}, -86398}));

TEST(WallClock, FillsAPlausibleTimeOfDay) {
  WallClock now{-1, -1, -1};
  wallClock(&now);
  EXPECT_GE(now.hours, 0);
  EXPECT_LT(now.hours, 24);
  EXPECT_GE(now.minutes, 0);
  EXPECT_LT(now.minutes, 60);
  EXPECT_GE(now.seconds, 0);
  EXPECT_LT(now.seconds, 61);
}

TEST(PerfTic, NeverRunsBackwards) {
  uint64_t previous = perfTic(1);
  for (int i = 0; i < 1000; ++i) {
    uint64_t now = perfTic(1);
    ASSERT_GE(now, previous);
    previous = now;
  }
}

uint64_t monotonicNanoseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

// A tick is a reading of the monotonic clock in nanoseconds: each lies
// between the clock's readings just before and just after it, so a tick
// that stood still (or counted in other units) fails at once.
TEST(PerfTic, IsTheMonotonicClockInNanoseconds) {
  const uint64_t kMove = 2000000;  // 2 ms
  uint64_t first = perfTic(1);
  for (int i = 0; i < 100; ++i) {
    uint64_t before = monotonicNanoseconds();
    uint64_t tick = perfTic(1);
    uint64_t after = monotonicNanoseconds();
    ASSERT_LE(before, tick);
    ASSERT_LE(tick, after);
  }
  while (monotonicNanoseconds() < first + kMove) {
  }
  EXPECT_GE(perfTic(1), first + kMove);
}

TEST(MarkTime, KeepsTheLastIntervalOfEachLabel) {
  uint64_t start = 0, end = 0;
  EXPECT_FALSE(lastMarkedTime("cachepath", &start, &end));
  markTime("cachepath", 10, 20);
  markTime("other", 1, 2);
  ASSERT_TRUE(lastMarkedTime("cachepath", &start, &end));
  EXPECT_EQ(start, 10u);
  EXPECT_EQ(end, 20u);
  markTime("cachepath", 30, 45);
  ASSERT_TRUE(lastMarkedTime("cachepath", &start, &end));
  EXPECT_EQ(start, 30u);
  EXPECT_EQ(end, 45u);
  ASSERT_TRUE(lastMarkedTime("other", &start, &end));
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(end, 2u);
}

TEST(TicDepth, RisesAndFallsButNotBelowZero) {
  int base = ticDepth();
  raiseTicDepth();
  raiseTicDepth();
  EXPECT_EQ(ticDepth(), base + 2);
  lowerTicDepth();
  lowerTicDepth();
  EXPECT_EQ(ticDepth(), base);
  for (int i = 0; i <= base; ++i) lowerTicDepth();
  EXPECT_EQ(ticDepth(), 0);
}

}  // namespace

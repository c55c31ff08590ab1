// A local stream's clock: which delays are falling behind and which are just
// an encoder's, and when a camera's stamps give way to arrival times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "videolib/StreamClock.h"

namespace {

using videolib::StreamClock;

constexpr int64_t kPeriodUs = 66'667;  // 15 pictures a second
constexpr int64_t kWallStartUs = 1'765'000'000'000'000;

// Display position of picture n (in sending order) of an encoder with three
// B-frames in a pyramid: I0 P4 B2 b1 b3 P8 B6 b5 b7 ...
int64_t PyramidPosition(int n) {
  if (n == 0) return 0;
  static const int kOffsets[] = {4, 2, 1, 3};
  return int64_t((n - 1) / 4) * 4 + kOffsets[(n - 1) % 4];
}

struct Outcome {
  int64_t maxBehindUs = 0;   // over the pictures after the first ten seconds
  int64_t lastBehindUs = 0;
  bool arrival = false;
  int notices = 0;
  bool capturesRiseOnArrival = true;  // once on arrival times, in sending order
};

// Pictures in sending order: stream stamp and arrival (wall) time of each.
Outcome Play(int pictures, const std::function<int64_t(int)>& stampUs,
         const std::function<int64_t(int)>& arrivalUs) {
  StreamClock clock;
  Outcome run;
  int64_t lastArrivalCapture = INT64_MIN;
  for (int n = 0; n < pictures; ++n) {
    const int64_t wall = kWallStartUs + arrivalUs(n);
    const int64_t capture = clock.Capture(true, stampUs(n), true, wall);
    if (!clock.TakeNotice().empty()) ++run.notices;
    if (clock.ArrivalTimes()) {
      if (capture <= lastArrivalCapture || capture < wall - 1 || capture > wall + 500'000)
        run.capturesRiseOnArrival = false;
      lastArrivalCapture = capture;
    }
    if (arrivalUs(n) > 10'000'000) run.maxBehindUs = std::max(run.maxBehindUs, clock.BehindUs());
    run.lastBehindUs = clock.BehindUs();
  }
  run.arrival = clock.ArrivalTimes();
  return run;
}

TEST(StreamClock, OnlyAGrowingDelayIsFallingBehindAndUnusableStampsGiveWayToArrival) {
  const int64_t kSecond = 1'000'000;
  const struct {
    const char* name;
    std::function<int64_t(int)> stamp;    // stream clock, µs
    std::function<int64_t(int)> arrival;  // from the start, µs
    bool onArrival;                       // arrival times stand in at the end
    int64_t maxBehindUs;                  // after ten seconds, at most
    int64_t lastBehindAtLeastUs;
  } cases[] = {
      {"B-frames and a second of encoder delay",
       [](int n) { return PyramidPosition(n) * kPeriodUs; },
       [](int n) { return kSecond + n * kPeriodUs; }, false, 20'000, 0},
      {"B-frames, delivered with jitter",
       [](int n) { return PyramidPosition(n) * kPeriodUs; },
       [](int n) { return kSecond + n * kPeriodUs + (n % 7) * 15'000; }, false, 120'000, 0},
      {"a reader falling behind, 0.2 s more every second",
       [](int n) { return int64_t(n) * kPeriodUs; },
       [](int n) { return n * kPeriodUs * 6 / 5; }, false, INT64_MAX, 500'000},
      {"the delay steps up once, then holds",
       [](int n) { return int64_t(n) * kPeriodUs; },
       [](int n) { return n * kPeriodUs + (n > 15 ? 800'000 : 0); }, false, 0, 0},
      {"stamps that never advance, in bursts of five",
       [](int) { return int64_t(0); },
       [](int n) { return (n / 5) * 5 * kPeriodUs; }, true, 0, 0},
      {"stamps that run at twice the pace",
       [](int n) { return int64_t(n) * 2 * kPeriodUs; },
       [](int n) { return n * kPeriodUs; }, true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = Play(15 * 30, c.stamp, c.arrival);  // 30 s
    EXPECT_EQ(run.arrival, c.onArrival);
    EXPECT_EQ(run.notices, c.onArrival ? 1 : 0) << "said once";
    EXPECT_TRUE(run.capturesRiseOnArrival);
    if (c.maxBehindUs != INT64_MAX) {
      EXPECT_LE(run.maxBehindUs, c.maxBehindUs);
    }
    EXPECT_GE(run.lastBehindUs, c.lastBehindAtLeastUs);
  }
}

}  // namespace

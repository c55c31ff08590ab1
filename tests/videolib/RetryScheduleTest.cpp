// The link's retry schedule on an injected clock: at once, about every
// second for 10 s, then 2 s doubling to 30 s with ±20 % jitter; a stable
// link ends the outage, a link that drops young does not.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "videolib/RetrySchedule.h"

namespace {

using videolib::RetrySchedule;

// Walks an outage where every try fails at once; returns the waits in order
// and the times of the tries (the first at 0).
std::vector<int64_t> Waits(RetrySchedule& s, int64_t startMs, int tries, std::vector<int64_t>* at = nullptr) {
  std::vector<int64_t> waits;
  int64_t now = startMs;
  for (int i = 0; i < tries; ++i) {
    if (at) at->push_back(now - startMs);
    const int64_t w = s.AfterFailedTry(now);
    waits.push_back(w);
    now += w;
  }
  return waits;
}

TEST(RetrySchedule, FastThenDoublingToTheCap) {
  RetrySchedule s([] { return 0.0; });
  const std::vector<int64_t> expected = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000,
                                         2000, 4000, 8000, 16000, 30000, 30000, 30000};
  EXPECT_EQ(Waits(s, 5000, int(expected.size())), expected);
}

TEST(RetrySchedule, JitterStaysWithinTwentyPercent) {
  struct Case {
    double jitter;
    int64_t fast, capped;
  };
  const Case cases[] = {{-1.0, 800, 24000}, {1.0, 1200, 36000}, {0.5, 1100, 33000}, {7.0, 1200, 36000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jitter);
    RetrySchedule s([&] { return c.jitter; });
    const auto waits = Waits(s, 0, 40);
    EXPECT_EQ(waits.front(), c.fast);
    EXPECT_EQ(waits.back(), c.capped);
  }
}

// The figure the load model rests on: tries in one hour of outage, with
// jitter spread evenly over its range, and the bounds at either extreme.
TEST(RetrySchedule, AnHourAwayCostsAbout134Tries) {
  int k = 0;
  auto even = [&k] { return -1.0 + 2.0 * double(k++ % 11) / 10.0; };
  struct Case {
    const char* name;
    std::function<double()> jitter;
    int atLeast, atMost;
  };
  const Case cases[] = {{"spread", even, 125, 150}, {"all short", [] { return -1.0; }, 150, 170},
                        {"all long", [] { return 1.0; }, 100, 125}};
  for (const Case& c : cases) {
    RetrySchedule s(c.jitter);
    std::vector<int64_t> at;
    Waits(s, 0, 400, &at);
    int inHour = 0;
    for (int64_t t : at) inHour += t < 3600 * 1000;
    EXPECT_GE(inHour, c.atLeast) << c.name;
    EXPECT_LE(inHour, c.atMost) << c.name;
  }
}

TEST(RetrySchedule, LinkEndingsStartOrContinueAnOutage) {
  RetrySchedule s([] { return 0.0; });
  // A first link that ends: a new outage, tried at once.
  s.Connected(0);
  EXPECT_EQ(s.AfterLinkEnded(60000, true), 0);
  Waits(s, 60000, 20);  // deep into the back-off
  EXPECT_EQ(s.AfterFailedTry(400000), 30000);
  // A link that dropped within 10 s without a picture continues the outage where it was.
  s.Connected(430000);
  EXPECT_EQ(s.AfterLinkEnded(431000, false), 30000);
  // One that stayed up resets: at once, then the fast phase again.
  s.Connected(500000);
  EXPECT_EQ(s.AfterLinkEnded(500000 + RetrySchedule::kStableLinkMs, false), 0);
  EXPECT_EQ(s.AfterFailedTry(510000), 1000);
  // So does a short one that streamed: short outages one after another each
  // start with the fast phase.
  for (int64_t t = 600000; t < 700000; t += 7000) {
    s.Connected(t);
    EXPECT_EQ(s.AfterLinkEnded(t + 2000, true), 0);
    EXPECT_EQ(s.AfterFailedTry(t + 2000), 1000);
  }
}

TEST(RetrySchedule, AFailedFirstTryWaitsASecond) {
  RetrySchedule s([] { return 0.0; });
  EXPECT_EQ(s.AfterFailedTry(123), 1000) << "the failed try was the outage's first";
  EXPECT_EQ(s.OutageStartMs(), 123);
}

}  // namespace

// Capture latency when a clock steps: a camera streaming 25 pictures a second
// over a link of 100..130 ms, and at 5 s its clock (or ours) steps.  Outside
// the second after the step every figure is known and true to within the
// link's jitter; inside it a figure is unknown or true, never minus a day.
#include <gtest/gtest.h>

#include <limits>

#include "util/CaptureLatency.h"

namespace {

constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kDay = 86'400 * kSecond;
constexpr int64_t kEpochNow = 1'765'000'000 * kSecond;  // the true time at the start

TEST(CaptureLatency, StaysTrueOrUnknownWhenAClockSteps) {
  struct Case {
    const char* name;
    int64_t cameraBefore, cameraAfter;  // camera clock minus true time, before and after 5 s
    int64_t oursAfter;                  // our clock minus true time after 5 s
    bool knownBefore;
  };
  const Case cases[] = {
      {"the camera's clock steps a day ahead", 0, kDay, 0, true},
      {"the camera's clock steps a day back", 0, -kDay, 0, true},
      {"the camera's clock steps 4 s", 0, 4 * kSecond, 0, true},
      {"a camera a day behind from the start sets its clock right", -kDay, 0, 0, false},
      {"a camera of 1970 sets its clock", -kEpochNow, 0, 0, false},
      {"our own clock steps ten minutes", 0, 0, 600 * kSecond, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureLatency latency;
    int unknownAfter = 0;
    for (int i = 0; i < 250; ++i) {  // 10 s
      const int64_t captured = int64_t(i) * 40'000;
      const int64_t link = 100'000 + (i * 7919 % 31) * 1000;
      const int64_t arrived = captured + link;
      const bool after = arrived >= 5 * kSecond;
      const int64_t stamp = kEpochNow + captured + (captured >= 5 * kSecond ? c.cameraAfter : c.cameraBefore);
      const int64_t now = kEpochNow + arrived + (after ? c.oursAfter : 0);
      const std::optional<int64_t> figure = latency.Sample(stamp, now, arrived);
      SCOPED_TRACE(testing::Message() << "picture " << i);
      if (!after) {
        EXPECT_EQ(figure.has_value(), c.knownBefore);
        if (figure) {
          EXPECT_EQ(*figure, link);
        }
      } else if (arrived < 5 * kSecond + CaptureLatency::kSettleUs + 200'000) {
        if (figure) {
          EXPECT_NEAR(double(*figure), double(link), 31'000.0);
        }
        unknownAfter += !figure;
      } else {
        ASSERT_TRUE(figure.has_value());
        EXPECT_NEAR(double(*figure), double(link), 31'000.0);
      }
    }
    EXPECT_GT(unknownAfter, 0) << "a step is never passed off as latency";
  }
}

TEST(CaptureLatency, HostileStampsGiveUnknownAndNoOverflow) {
  CaptureLatency latency;
  const int64_t stamps[] = {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), 0, -1,
                            kEpochNow + 2 * CaptureLatency::kMaxLatencyUs};
  int64_t t = 0;
  for (int round = 0; round < 3; ++round)
    for (const int64_t stamp : stamps) {
      t += 40'000;
      EXPECT_FALSE(latency.Sample(stamp, kEpochNow + t, t).has_value()) << stamp;
    }
}

}  // namespace

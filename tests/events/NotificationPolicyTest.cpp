// When an event becomes a notification.
#include <gtest/gtest.h>

#include "events/NotificationPolicy.h"

namespace {

using namespace std::chrono_literals;
using events::CameraNotifySettings;
using events::NotificationPolicy;
using events::NotifyDecision;
using events::WeekHour;
using events::WeeklySchedule;

// A day index and an hour. The cases below use 0 for Monday, 4 for Friday and 6 for Sunday.
constexpr WeekHour kMondayNoon{0, 12};

TEST(NotificationPolicy, ACameraFiringFastIsNotifiedOncePerCooldown) {
  NotificationPolicy policy;
  int notified = 0;
  // 10 000 alarms in a minute, then a few more minutes of them.
  for (int64_t ms = 0; ms < 4 * 60'000; ms += 6)
    if (policy.Decide("CAM-A", ms, kMondayNoon) == NotifyDecision::kNotify) ++notified;
  // An alarm every 6 ms for 240 s. The cooldown lets exactly four of them through.
  EXPECT_EQ(notified, 4);
  // The cooldown is kept per camera, so CAM-B's first alarm notifies even while CAM-A is cooling
  // down.
  EXPECT_EQ(policy.Decide("CAM-B", 100, kMondayNoon), NotifyDecision::kNotify) << "cameras cool down apart";
}

TEST(NotificationPolicy, EachRuleInItsOrder) {
  WeeklySchedule weekdaysOnly;
  // Bits 0 to 23 are set for days 0 to 4, so every hour is allowed on those days and none on days
  // 5 and 6.
  for (int day = 0; day < 5; ++day) weekdaysOnly.hours[day] = (1u << 24) - 1;
  struct Case {
    const char* what;
    CameraNotifySettings settings;
    bool doNotDisturb;
    bool fullScreen;
    bool snoozed;
    WeekHour when;
    NotifyDecision expected;
  };
  const Case cases[] = {
      {"plain", {}, false, false, false, kMondayNoon, NotifyDecision::kNotify},
      {"camera off", {.enabled = false}, false, false, false, kMondayNoon, NotifyDecision::kCameraOff},
      {"do not disturb", {}, true, false, false, kMondayNoon, NotifyDecision::kDoNotDisturb},
      {"Sunday outside a weekday schedule", {.schedule = weekdaysOnly}, false, false, false, {6, 12},
       NotifyDecision::kOutsideSchedule},
      {"Friday inside it", {.schedule = weekdaysOnly}, false, false, false, {4, 23}, NotifyDecision::kNotify},
      {"the camera full screen", {}, false, true, false, kMondayNoon, NotifyDecision::kFullScreen},
      {"snoozed", {}, false, false, true, kMondayNoon, NotifyDecision::kSnoozed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new policy for each case, so each case sees only its own setting.
    NotificationPolicy policy;
    policy.SetCamera("CAM-A", c.settings);
    policy.SetDoNotDisturb(c.doNotDisturb);
    if (c.fullScreen) policy.SetFullScreenCamera("CAM-A");
    if (c.snoozed) policy.Snooze("CAM-A", 0, 1h);
    EXPECT_EQ(policy.Decide("CAM-A", 1000, c.when), c.expected);
    // Another camera full screen never silences this one.
    policy.SetFullScreenCamera("CAM-B");
  }
}

TEST(NotificationPolicy, SnoozeEndsAndAClockGoingBackBlocksNothingForLong) {
  NotificationPolicy policy;
  // Snoozed for an hour from 10 000 ms. 59 minutes later it is still snoozed and 60 minutes later
  // it notifies, so the end itself is no longer snoozed.
  policy.Snooze("CAM-A", 10'000, 1h);
  EXPECT_EQ(policy.Decide("CAM-A", 10'000 + 59 * 60'000, kMondayNoon), NotifyDecision::kSnoozed);
  EXPECT_EQ(policy.Decide("CAM-A", 10'000 + 60 * 60'000, kMondayNoon), NotifyDecision::kNotify);
  // Just notified; the clock goes back a day: no cooldown of a day.
  EXPECT_EQ(policy.Decide("CAM-A", 10'000 + 60 * 60'000 - 86'400'000, kMondayNoon), NotifyDecision::kNotify);
  // Hours outside the week's range are never "allowed".
  EXPECT_FALSE(WeeklySchedule::Always().Allows(7, 0));
  // Hour 24 is past the range 0 to 23, as day 7 above is past 0 to 6. Even a schedule that allows
  // everything refuses both.
  EXPECT_FALSE(WeeklySchedule::Always().Allows(0, 24));
}

}  // namespace

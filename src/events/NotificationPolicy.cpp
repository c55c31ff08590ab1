/*
 * Decides per camera whether an event becomes a notification by testing, in a fixed order, the
 * camera's switch, do-not-disturb, the weekly schedule, the full-screen camera, a snooze and then
 * the cooldown; the first test that fails names the answer. Settings and per-camera timing live in
 * two maps keyed by uid, each capped at kMaxCameras. Snooze writes a camera's snooze window, and
 * only a kNotify answer from Decide starts its cooldown.
 */
#include "events/NotificationPolicy.h"

#include <ctime>

namespace events {

WeeklySchedule WeeklySchedule::Always() {
  WeeklySchedule all;
  // Sets the low 24 bits of every day, one per hour, so Allows is true for each valid weekday and
  // hour.
  all.hours.fill((1u << 24) - 1);
  return all;
}

bool WeeklySchedule::Allows(int weekday, int hour) const {
  // Out-of-range values are refused before the shift, so no hour can shift past the 32-bit word.
  if (weekday < 0 || weekday > 6 || hour < 0 || hour > 23) return false;
  return (hours[weekday] >> hour) & 1u;
}

WeekHour LocalWeekHour(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  // tm_wday counts from Sunday as 0; adding 6 modulo 7 gives Monday (1) 0 and Sunday (0) 6, the
  // schedule's order.
  return {(local.tm_wday + 6) % 7, local.tm_hour};
}

void NotificationPolicy::SetCamera(const std::string& uid, const CameraNotifySettings& settings) {
  // Once the table is full, a new uid is ignored and keeps the defaults, but a uid already stored
  // can still be changed.
  if (settings_.size() >= kMaxCameras && !settings_.count(uid)) return;
  settings_[uid] = settings;
}

const CameraNotifySettings& NotificationPolicy::Camera(const std::string& uid) const {
  // A function-local static, so the reference returned for an unknown uid stays valid after the
  // call.
  static const CameraNotifySettings defaults;
  const auto found = settings_.find(uid);
  return found == settings_.end() ? defaults : found->second;
}

NotificationPolicy::CameraState* NotificationPolicy::StateOf(const std::string& uid) {
  const auto found = states_.find(uid);
  if (found != states_.end()) return &found->second;
  // At the cap, null is returned instead of inserting: Snooze then does nothing and Decide answers
  // kCooldown.
  if (states_.size() >= kMaxCameras) return nullptr;
  return &states_[uid];
}

void NotificationPolicy::Snooze(const std::string& uid, int64_t nowMs, std::chrono::milliseconds length) {
  if (CameraState* state = StateOf(uid)) {
    state->snoozedAtMs = nowMs;
    state->snoozedUntilMs = nowMs + length.count();
  }
}

NotifyDecision NotificationPolicy::Decide(const std::string& uid, int64_t nowMs, WeekHour local) {
  const CameraNotifySettings& settings = Camera(uid);
  if (!settings.enabled) return NotifyDecision::kCameraOff;
  if (doNotDisturb_) return NotifyDecision::kDoNotDisturb;
  if (!settings.schedule.Allows(local.weekday, local.hour)) return NotifyDecision::kOutsideSchedule;
  if (!fullScreenUid_.empty() && fullScreenUid_ == uid) return NotifyDecision::kFullScreen;
  CameraState* state = StateOf(uid);
  if (!state) return NotifyDecision::kCooldown;  // beyond the tables: never a flood
  // A clock that went back ends a snooze or a cooldown rather than making it last.
  if (nowMs >= state->snoozedAtMs && nowMs < state->snoozedUntilMs) return NotifyDecision::kSnoozed;
  // Cooldown 60 s, last notified at 10000: an event at 50000 gets kCooldown, one at 70000 gets
  // kNotify. `notified` keeps a first event at time 0 from counting as one.
  if (state->notified && nowMs >= state->lastNotifiedMs &&
      nowMs - state->lastNotifiedMs < std::chrono::milliseconds(settings.cooldown).count())
    return NotifyDecision::kCooldown;
  state->notified = true;
  state->lastNotifiedMs = nowMs;
  return NotifyDecision::kNotify;
}

}  // namespace events

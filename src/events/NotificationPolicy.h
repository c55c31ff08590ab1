#pragma once
// Whether an event becomes a desktop notification: the camera's own switch
// and weekly schedule, its cooldown (one notification per burst, however
// fast the camera fires), a snooze, the global "do not disturb", and never
// while that very camera fills the screen.
//
// Pure; one owner thread.  Times are monotonic milliseconds from the owner;
// a time that goes back never blocks a camera for longer than its cooldown.
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace events {

// Hours of the week: bit h of day d (0 Monday .. 6 Sunday) set means
// notifications are wanted during that hour.
struct WeeklySchedule {
  std::array<uint32_t, 7> hours{};
  static WeeklySchedule Always();
  bool Allows(int weekday, int hour) const;
};

struct CameraNotifySettings {
  bool enabled = true;
  WeeklySchedule schedule = WeeklySchedule::Always();
  std::chrono::seconds cooldown{60};
};

// The local weekday (0 Monday) and hour of a wall-clock time.
struct WeekHour {
  int weekday = 0;
  int hour = 0;
};
WeekHour LocalWeekHour(std::chrono::system_clock::time_point when);

enum class NotifyDecision { kNotify, kCameraOff, kOutsideSchedule, kDoNotDisturb, kSnoozed, kCooldown, kFullScreen };

class NotificationPolicy {
 public:
  // More cameras than this keep the defaults rather than growing the tables.
  static constexpr size_t kMaxCameras = 4096;

  void SetCamera(const std::string& uid, const CameraNotifySettings& settings);
  const CameraNotifySettings& Camera(const std::string& uid) const;
  void SetDoNotDisturb(bool on) { doNotDisturb_ = on; }
  bool DoNotDisturb() const { return doNotDisturb_; }
  void Snooze(const std::string& uid, int64_t nowMs, std::chrono::milliseconds length);
  // The camera the window shows full screen, "" for none.
  void SetFullScreenCamera(std::string uid) { fullScreenUid_ = std::move(uid); }

  // Decides for an event of `uid` at `nowMs`; kNotify also starts the cooldown.
  NotifyDecision Decide(const std::string& uid, int64_t nowMs, WeekHour local);

 private:
  struct CameraState {
    int64_t lastNotifiedMs = 0;
    bool notified = false;
    int64_t snoozedUntilMs = 0;
    int64_t snoozedAtMs = 0;
  };
  CameraState* StateOf(const std::string& uid);

  std::unordered_map<std::string, CameraNotifySettings> settings_;
  std::unordered_map<std::string, CameraState> states_;
  bool doNotDisturb_ = false;
  std::string fullScreenUid_;
};

}  // namespace events

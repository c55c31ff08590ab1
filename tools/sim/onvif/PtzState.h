#pragma once
// Where a simulated ONVIF camera looks: pan and tilt in [-1, 1], zoom in
// [0, 1].  A continuous move integrates its velocity over the time that
// passes (a full-speed pan crosses the whole range in four seconds), up to
// the move's own timeout; presets and the home position jump at once.
//
// Not thread-safe: the camera guards it with its own mutex.  Every call takes
// the time, so tests drive it without sleeping.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct PtzPosition {
  double pan = 0;
  double tilt = 0;
  double zoom = 0;
};

struct PtzPreset {
  std::string token;
  std::string name;
  PtzPosition position;
};

class PtzState {
 public:
  using Clock = std::chrono::steady_clock;
  // A camera keeps no more presets than this; SetPreset beyond it fails.
  static constexpr size_t kMaxPresets = 32;
  // Range per second at full speed.
  static constexpr double kPanTiltPerSecond = 0.5;
  static constexpr double kZoomPerSecond = 0.25;

  void Move(const PtzPosition& velocity, std::optional<std::chrono::milliseconds> timeout, Clock::time_point now);
  void Stop(Clock::time_point now);
  PtzPosition Position(Clock::time_point now);
  bool Moving(Clock::time_point now);

  // Saves the position: a new preset, or the one with `token` when given.
  // The preset's token, or "" when the list is full or the token unknown.
  std::string SetPreset(const std::string& name, const std::string& token, Clock::time_point now);
  bool RemovePreset(const std::string& token);
  bool GotoPreset(const std::string& token, Clock::time_point now);
  void GotoHome(Clock::time_point now);
  std::vector<PtzPreset> Presets() const;

 private:
  void Advance(Clock::time_point now);

  PtzPosition position_;
  PtzPosition velocity_;
  std::optional<Clock::time_point> until_;  // a move's own end
  Clock::time_point since_{};
  std::map<std::string, PtzPreset> presets_;
  int nextPreset_ = 1;
};

/*
 * Keeps a PTZ position by integrating lazily. Every public call that takes a time first runs
 * Advance, which moves the position by velocity times elapsed seconds, clamps it to range, and
 * ends a timed move at its deadline. Move and Stop change the velocity after that catch-up, so
 * time before the call is counted at the old velocity. Presets and home set the position directly.
 */
#include "PtzState.h"

#include <algorithm>
#include <cmath>

namespace {
double Clamp(double value, double low, double high) {
  // A NaN velocity or position becomes 0, so it cannot spread into every later sum.
  if (std::isnan(value)) return 0;
  return std::clamp(value, low, high);
}
}  // namespace

void PtzState::Advance(Clock::time_point now) {
  // A pan at velocity 1 with a 1000 ms timeout, advanced 3 s later, integrates only the 1 s up to
  // the timeout: pan grows by 1 × 0.5 × 1 = 0.5, then the move ends.
  Clock::time_point end = until_ ? std::min(now, *until_) : now;
  // Skips integration when no time has passed or `now` is earlier than the last call.
  if (end > since_) {
    const double seconds = std::chrono::duration<double>(end - since_).count();
    position_.pan = Clamp(position_.pan + velocity_.pan * kPanTiltPerSecond * seconds, -1, 1);
    position_.tilt = Clamp(position_.tilt + velocity_.tilt * kPanTiltPerSecond * seconds, -1, 1);
    position_.zoom = Clamp(position_.zoom + velocity_.zoom * kZoomPerSecond * seconds, 0, 1);
  }
  if (until_ && now >= *until_) {
    velocity_ = {};
    until_.reset();
  }
  // since_ always moves to now, so the next call integrates only time after this one.
  since_ = now;
}

void PtzState::Move(const PtzPosition& velocity, std::optional<std::chrono::milliseconds> timeout,
                    Clock::time_point now) {
  Advance(now);
  velocity_ = {Clamp(velocity.pan, -1, 1), Clamp(velocity.tilt, -1, 1), Clamp(velocity.zoom, -1, 1)};
  until_.reset();
  // Without a timeout the move lasts until Stop, GotoPreset, GotoHome or the next Move.
  if (timeout) until_ = now + *timeout;
}

void PtzState::Stop(Clock::time_point now) {
  Advance(now);
  velocity_ = {};
  until_.reset();
}

PtzPosition PtzState::Position(Clock::time_point now) {
  Advance(now);
  return position_;
}

bool PtzState::Moving(Clock::time_point now) {
  Advance(now);
  return velocity_.pan != 0 || velocity_.tilt != 0 || velocity_.zoom != 0;
}

std::string PtzState::SetPreset(const std::string& name, const std::string& token, Clock::time_point now) {
  Advance(now);
  // Overwrites an existing preset's position and renames it only when a name is given. An unknown
  // token gives "".
  if (!token.empty()) {
    auto it = presets_.find(token);
    if (it == presets_.end()) return {};
    it->second.position = position_;
    if (!name.empty()) it->second.name = name;
    return token;
  }
  // The limit applies only to new presets, not to updates.
  if (presets_.size() >= kMaxPresets) return {};
  // nextPreset_ only grows, so a removed preset's token is never reused.
  const std::string made = "preset-" + std::to_string(nextPreset_++);
  presets_[made] = {made, name.empty() ? made : name, position_};
  return made;
}

bool PtzState::RemovePreset(const std::string& token) { return presets_.erase(token) > 0; }

bool PtzState::GotoPreset(const std::string& token, Clock::time_point now) {
  auto it = presets_.find(token);
  if (it == presets_.end()) return false;
  // Stop comes first, so a running move cannot carry the camera away from the preset on the next
  // Advance.
  Stop(now);
  position_ = it->second.position;
  return true;
}

void PtzState::GotoHome(Clock::time_point now) {
  Stop(now);
  position_ = {};
}

std::vector<PtzPreset> PtzState::Presets() const {
  std::vector<PtzPreset> list;
  for (const auto& [token, preset] : presets_) list.push_back(preset);
  return list;
}

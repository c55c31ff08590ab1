// The simulated camera's PTZ arithmetic: velocity integrated over time, a
// move's own timeout, the range limits, presets and home.
#include <gtest/gtest.h>

#include "PtzState.h"

namespace {

using namespace std::chrono_literals;
using Clock = PtzState::Clock;

// Drives PtzState with explicit time points counted from the clock's epoch, so positions are
// computed rather than waited for. Each case starts a move and reads the position some time later.
// The table shows pan and tilt travel 0.5 per second at full speed and zoom 0.25 per second, that
// speeds are clamped to full, and that positions stop at the range ends: pan at 1, zoom at 0.
// Stop, presets and home are checked the same way, instant by instant.
TEST(PtzState, ContinuousMoveIntegratesUntilStopOrTimeout) {
  struct Case {
    const char* what;
    PtzPosition velocity;
    std::optional<std::chrono::milliseconds> timeout;
    std::chrono::milliseconds elapsed;
    PtzPosition expected;
  };
  // Timeout row: travel ends at 500 ms, so 0.5 per second × 0.5 s gives 0.25 even though 3 s pass.
  const Case cases[] = {
      {"pan right at full speed, 1 s", {1, 0, 0}, std::nullopt, 1000ms, {0.5, 0, 0}},
      {"tilt down at half speed, 2 s", {0, -0.5, 0}, std::nullopt, 2000ms, {0, -0.5, 0}},
      {"zoom in, 2 s", {0, 0, 1}, std::nullopt, 2000ms, {0, 0, 0.5}},
      {"timeout ends the move", {1, 0, 0}, 500ms, 3000ms, {0.25, 0, 0}},
      {"pan stops at the end of the range", {1, 0, 0}, std::nullopt, 60000ms, {1, 0, 0}},
      {"zoom never below wide", {0, 0, -1}, std::nullopt, 5000ms, {0, 0, 0}},
      {"speeds beyond full are full", {7, 0, 0}, std::nullopt, 1000ms, {0.5, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtzState ptz;
    const Clock::time_point start{};
    ptz.Move(c.velocity, c.timeout, start);
    const PtzPosition at = ptz.Position(start + c.elapsed);
    EXPECT_NEAR(at.pan, c.expected.pan, 1e-9);
    EXPECT_NEAR(at.tilt, c.expected.tilt, 1e-9);
    EXPECT_NEAR(at.zoom, c.expected.zoom, 1e-9);
  }
}

TEST(PtzState, StopHoldsThePositionAndEndsTheMove) {
  PtzState ptz;
  const Clock::time_point start{};
  ptz.Move({1, 0, 0}, std::nullopt, start);
  EXPECT_TRUE(ptz.Moving(start + 100ms));
  // Stopping at 1 s freezes pan at 0.5; later reads do not advance it.
  ptz.Stop(start + 1s);
  EXPECT_FALSE(ptz.Moving(start + 2s));
  EXPECT_NEAR(ptz.Position(start + 5s).pan, 0.5, 1e-9);
}

TEST(PtzState, PresetsAndHome) {
  PtzState ptz;
  const Clock::time_point start{};
  ptz.Move({1, 1, 0}, 1000ms, start);
  // An empty token asks for a new preset. At 2 s the 1 s move has already ended at pan and tilt
  // 0.5.
  const std::string door = ptz.SetPreset("Door", "", start + 2s);
  ASSERT_FALSE(door.empty());
  ptz.GotoHome(start + 3s);
  // Going home takes effect at the same instant, with no travel time.
  EXPECT_EQ(ptz.Position(start + 3s).pan, 0);
  ASSERT_TRUE(ptz.GotoPreset(door, start + 4s));
  EXPECT_NEAR(ptz.Position(start + 4s).pan, 0.5, 1e-9);
  EXPECT_NEAR(ptz.Position(start + 4s).tilt, 0.5, 1e-9);
  EXPECT_FALSE(ptz.GotoPreset("no-such-preset", start + 4s));
  // Saving over an unknown token fails with an empty token instead of creating one.
  EXPECT_EQ(ptz.SetPreset("x", "no-such-preset", start + 4s), "");
  EXPECT_TRUE(ptz.RemovePreset(door));
  EXPECT_FALSE(ptz.RemovePreset(door));
  EXPECT_TRUE(ptz.Presets().empty());
}

TEST(PtzState, PresetListIsBounded) {
  PtzState ptz;
  // Every preset here has the same name, so names need not be unique; only the count is bounded.
  for (size_t i = 0; i < PtzState::kMaxPresets; ++i) ASSERT_FALSE(ptz.SetPreset("p", "", Clock::time_point{}).empty());
  EXPECT_EQ(ptz.SetPreset("one too many", "", Clock::time_point{}), "");
}

}  // namespace

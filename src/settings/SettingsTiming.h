#pragma once
// The periods of the settings pages' timers, in one place so that a test can
// run a whole firmware upgrade (and its watchdog) in seconds against a real
// camera.  The program never changes the scale: it runs at the real periods.
//
// Threads: the scale is an atomic; set it before a window opens.
#include <chrono>

struct UpgradePeriods {
  std::chrono::milliseconds stepRetry;      // repeats UpgradeStepReq
  std::chrono::milliseconds serverRetry;    // repeats UpgradeFromServerReq
  std::chrono::milliseconds stepSilence;    // camera silent that long: it is installing
  std::chrono::milliseconds serverSilence;
  std::chrono::milliseconds progress;       // one tick of the bar
  std::chrono::milliseconds watchdog;       // the longest an upgrade may take
};

// The real periods divided by the scale (1: the real ones).
UpgradePeriods CurrentUpgradePeriods();
// Any other page timer's real period, divided by the same scale.
std::chrono::milliseconds ScaledSettingsPeriod(std::chrono::milliseconds real);
// Tests only: divide every period by `divisor` (1 restores the real ones).
void SetSettingsTimeScale(int divisor);

/*
 * Holds the real upgrade periods and an atomic divisor; both queries divide by the divisor, and
 * any divisor below 2 yields the real periods.
 */
#include "settings/SettingsTiming.h"

#include <atomic>

namespace {
using std::chrono::milliseconds;
constexpr UpgradePeriods kReal{milliseconds(1000), milliseconds(5000), milliseconds(5000),
                               milliseconds(8000), milliseconds(1000), milliseconds(250000)};
std::atomic<int> scale{1};
}  // namespace

UpgradePeriods CurrentUpgradePeriods() {
  const int d = scale.load();
  if (d <= 1) return kReal;
  // With divisor 10, the 250000 ms watchdog becomes 25000 ms; the division truncates.
  return UpgradePeriods{kReal.stepRetry / d,   kReal.serverRetry / d, kReal.stepSilence / d,
                        kReal.serverSilence / d, kReal.progress / d,  kReal.watchdog / d};
}

std::chrono::milliseconds ScaledSettingsPeriod(std::chrono::milliseconds real) {
  const int d = scale.load();
  return d <= 1 ? real : real / d;
}

// A divisor of zero or below is stored as 1.
void SetSettingsTimeScale(int divisor) { scale = divisor < 1 ? 1 : divisor; }

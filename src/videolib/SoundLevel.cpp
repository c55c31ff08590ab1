/*
 * Turns a block's peak sample into a 0 to 100 meter reading.
 */
#include "videolib/SoundLevel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace videolib {

int SoundLevel(const int16_t* samples, size_t count) {
  int peak = 0;
  for (size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(int(samples[i])));
  if (peak == 0) return 0;
  const double db = 20.0 * std::log10(double(peak) / 32768.0);
  // Peak 3277 is about -20 dBFS, giving 40 * 100 / 60, rounded to 67.
  return int(std::lround(std::clamp((db + 60.0) * 100.0 / 60.0, 0.0, 100.0)));
}

}  // namespace videolib

#include "SimToneMeter.h"

#include <cstdlib>

void SimToneMeter::Add(const int16_t* samples, size_t count) {
  ++stats_.packets;
  for (size_t i = 0; i < count; ++i) {
    int s = samples[i];
    if (std::abs(s) > stats_.peak) stats_.peak = std::abs(s);
    ++stats_.samples;
    ++sinceLastCross_;
    int side = s > kHysteresis ? 1 : s < -kHysteresis ? -1 : 0;
    if (side == 0) continue;
    if (side_ != 0 && side != side_) {
      // A crossing 50 ms after the previous one means the tone paused; the
      // gap is not counted as tone time.
      if (sinceLastCross_ <= 400) {
        stats_.loudSamples += sinceLastCross_;
        ++crossings_;
      }
      sinceLastCross_ = 0;
    }
    side_ = side;
  }
}

SimToneStats SimToneMeter::Stats() const {
  SimToneStats out = stats_;
  out.frequencyHz = out.loudSamples > 0 ? 8000.0 * double(crossings_) / 2.0 / double(out.loudSamples)
                                        : 0.0;
  return out;
}

#pragma once
// Measures the talk-back sound a simulated camera receives: how long it is
// and which tone it carries, so tests can check that the microphone's sine
// arrived intact.  Frequency comes from zero crossings of the louder samples
// (a hysteresis band keeps silence and noise from counting).  Not thread-safe;
// the camera's lock guards it.
#include <cstddef>
#include <cstdint>

struct SimToneStats {
  uint64_t packets = 0;
  uint64_t samples = 0;        // 8 kHz samples received
  uint64_t loudSamples = 0;    // samples inside stretches of tone
  double frequencyHz = 0;      // estimated tone frequency, 0 when no tone
  int peak = 0;                // largest absolute sample
};

class SimToneMeter {
 public:
  void Add(const int16_t* samples, size_t count);
  void Reset() { *this = SimToneMeter(); }
  SimToneStats Stats() const;

 private:
  static constexpr int kHysteresis = 600;
  SimToneStats stats_;
  int side_ = 0;              // -1 below -band, +1 above +band, 0 not yet known
  uint64_t crossings_ = 0;
  uint64_t sinceLastCross_ = 0;
};

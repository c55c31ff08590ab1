// The talk-back meter the tests of sound rely on: frequency and tone length
// of what a camera received.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SimToneMeter.h"

namespace {
std::vector<int16_t> Tone(double hz, int samples, double amplitude = 10000) {
  std::vector<int16_t> out(size_t(samples), 0);
  for (int i = 0; i < samples; ++i) out[size_t(i)] = int16_t(amplitude * std::sin(2 * M_PI * hz * i / 8000.0));
  return out;
}
}  // namespace

TEST(SimToneMeter, MeasuresFrequencyAndLengthAcrossPacketsAndPauses) {
  struct Case {
    double hz;
    int toneMs;
    int silenceMs;
  } cases[] = {{440, 1000, 0}, {1000, 500, 300}, {250, 2000, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    SimToneMeter meter;
    std::vector<int16_t> tone = Tone(c.hz, c.toneMs * 8);
    std::vector<int16_t> silence(size_t(c.silenceMs * 8), 0);
    // Half the tone, the pause, the other half, in 20 ms packets as the link carries them.
    std::vector<int16_t> all(tone.begin(), tone.begin() + long(tone.size() / 2));
    all.insert(all.end(), silence.begin(), silence.end());
    all.insert(all.end(), tone.begin() + long(tone.size() / 2), tone.end());
    for (size_t at = 0; at < all.size(); at += 160)
      meter.Add(all.data() + at, std::min<size_t>(160, all.size() - at));
    SimToneStats s = meter.Stats();
    EXPECT_NEAR(s.frequencyHz, c.hz, c.hz * 0.02);
    EXPECT_EQ(s.samples, all.size());
    EXPECT_NEAR(double(s.loudSamples) / 8.0, c.toneMs, 30);
  }
}

TEST(SimToneMeter, SilenceHasNoFrequency) {
  SimToneMeter meter;
  std::vector<int16_t> quiet = Tone(440, 8000, 300);  // below the hysteresis band
  meter.Add(quiet.data(), quiet.size());
  EXPECT_EQ(meter.Stats().frequencyHz, 0.0);
  EXPECT_EQ(meter.Stats().samples, 8000u);
}

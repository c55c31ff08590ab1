// The meter's scale: -60 dBFS and below read 0, full scale 100, decibels
// in between on a straight line; a level older than its window reads 0.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "videolib/SoundLevel.h"

namespace {

TEST(SoundLevel, PeakOnADecibelScale) {
  struct Case {
    int peak;
    int level;
  };
  const Case cases[] = {{0, 0}, {32, 0}, {-32768, 100}, {32767, 100}, {1036, 50}, {3277, 67}, {-10362, 83}};
  for (const Case& c : cases) {
    std::vector<int16_t> block(160, 0);
    block[37] = int16_t(c.peak);
    block[90] = int16_t(c.peak / 2);
    EXPECT_EQ(videolib::SoundLevel(block.data(), block.size()), c.level) << c.peak;
  }
  EXPECT_EQ(videolib::SoundLevel(nullptr, 0), 0);
}

TEST(SoundLevel, AHeldLevelFadesToZeroWhenTheSoundStops) {
  videolib::LevelHolder holder;
  EXPECT_EQ(holder.Get(0), 0) << "never set";
  holder.Set(70, 1000);
  EXPECT_EQ(holder.Get(1000 + videolib::LevelHolder::kLevelStaleMs), 70);
  EXPECT_EQ(holder.Get(1001 + videolib::LevelHolder::kLevelStaleMs), 0);
}

}  // namespace

// The pane's title-bar rules: status icon indexes, the rate and recording
// time texts, the HD icon and the quality tip.
#include <gtest/gtest.h>

#include "liveview/PaneRules.h"

namespace {

TEST(PaneRules, TitleBarIconsAndTexts) {
  // Battery icons 0..5 by level, 6 (the plug) above 100: mains power.
  const struct { int level, icon; } battery[] = {
      {-1, 0}, {0, 0}, {4, 0}, {5, 1}, {19, 1}, {20, 2}, {39, 2}, {40, 3},
      {59, 3}, {60, 4}, {79, 4}, {80, 5}, {100, 5}, {101, 6}, {255, 6}};
  for (const auto& c : battery) EXPECT_EQ(BatteryIconIndex(c.level), c.icon) << "battery " << c.level;

  // Mobile network (type 2) uses the first row, anything else the Wi-Fi row;
  // bars outside 1..4 show the empty icon of the row.
  const struct { int networkType, bars, icon; } signal[] = {
      {2, 0, 0}, {2, 1, 1}, {2, 4, 4}, {2, 5, 0}, {2, -1, 0},
      {1, 0, 5}, {1, 3, 8}, {0, 4, 9}, {7, 9, 5}};
  for (const auto& c : signal)
    EXPECT_EQ(SignalIconIndex(c.networkType, c.bars), c.icon) << "network " << c.networkType << " bars " << c.bars;

  // Both bit rates together, in whole kilobytes a second, rounded down.
  const struct { int video, audio; const char* text; } rate[] = {
      {0, 0, "0KB/s"}, {8191, 0, "0KB/s"}, {8192, 0, "1KB/s"}, {4096, 4096, "1KB/s"},
      {800000, 64000, "105KB/s"}};
  for (const auto& c : rate) EXPECT_EQ(RateText(c.video, c.audio), c.text) << c.video << "+" << c.audio;

  // Hours are not cut at a day; a negative time shows zero.
  const struct { int seconds; const char* text; } recording[] = {
      {0, "00:00:00"}, {59, "00:00:59"}, {61, "00:01:01"}, {3599, "00:59:59"},
      {3600, "01:00:00"}, {360000, "100:00:00"}, {-5, "00:00:00"}};
  for (const auto& c : recording) EXPECT_EQ(RecordingTimeText(c.seconds), c.text) << c.seconds;

  // The pane's own choice (1 HD, 0 SD) wins over the stream; without one
  // (-1) the stream decides, and an unknown stream (-1) is not HD.
  const struct { int choice, isHD; bool hdIcon; int tip; } quality[] = {
      {1, 0, true, 278}, {0, 1, false, 279}, {-1, 1, true, 279}, {-1, 0, false, 278},
      {-1, -1, false, 278}};
  for (const auto& c : quality) {
    EXPECT_EQ(ShowsHdIcon(c.choice, c.isHD), c.hdIcon) << c.choice << "/" << c.isHD;
    EXPECT_EQ(QualityTipFor(c.isHD), c.tip) << c.isHD;
  }
}

}  // namespace

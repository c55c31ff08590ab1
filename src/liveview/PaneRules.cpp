/*
 * Pure functions that decide a pane's buttons, status icons, texts and recording and quality rules
 * from plain values. They keep no state.
 */
#include "liveview/PaneRules.h"

#include <cstdio>

#include "strings/TextIds.h"

PaneButtonState ButtonStateFor(bool titleBarShown, bool connected, bool zoomed, int modelIndex) {
  PaneButtonState s;
  // Listen, capture, record and speak need the title bar shown, a connected camera and no zoom.
  // Close needs only no zoom.
  const bool live = titleBarShown && connected && !zoomed;
  s.close = !zoomed;
  s.listen = s.capture = s.record = s.speak = live;
  s.quality = live && modelIndex != kModelWithoutQuality;
  return s;
}

int BatteryIconIndex(int level) {
  // Above 100 is mains power. Otherwise each 20-point band is one icon: 65 gives 4, 5 to 19 gives
  // 1, and under 5 gives 0.
  if (level > 100) return 6;
  if (level >= 80) return 5;
  if (level >= 60) return 4;
  if (level >= 40) return 3;
  if (level >= 20) return 2;
  if (level >= 5) return 1;
  return 0;
}

int SignalIconIndex(int networkType, int bars) {
  // Bars outside 1..4 become 0, so network type 2 with 7 bars gives 0, and any other type with 3
  // bars gives 8.
  if (bars < 1 || bars > 4) bars = 0;
  return (networkType == 2 ? 0 : 5) + bars;
}

std::string RateText(int bitRate1, int bitRate2) {
  char text[32];
  // Example: rates 40960 and 40960 sum to 81920, and 81920 / 8192 gives "10KB/s".
  std::snprintf(text, sizeof text, "%dKB/s", (bitRate1 + bitRate2) / 8192);
  return text;
}

std::string RecordingTimeText(int seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

bool ShowsHdIcon(int qualityChoice, int isHD) {
  if (qualityChoice == 1) return true;
  if (qualityChoice == 0) return false;
  return isHD == 1;
}

int QualityTipFor(int isHD) { return isHD == 1 ? TextId::kQualityHd : TextId::kQualitySd; }

bool AllDaySegmentEnded(bool allDay, bool recording, int recordSeconds) {
  // Strictly longer than the segment: at exactly 600 seconds the file still runs.
  return allDay && recording && recordSeconds > kAllDaySegmentSeconds;
}

bool QualityPressIgnored(int modelIndex, bool holdRunning, bool recording) {
  return modelIndex == kModelWithoutQuality || (holdRunning && recording);
}

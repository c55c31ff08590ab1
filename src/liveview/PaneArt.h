#pragma once
// The pictures a pane draws: toolbar icons, signal and battery icons and the
// recording dot, loaded once from the resource folder and shared by all 32
// panes (they are read-only after loading).  UI thread.
#include <QImage>
#include <string>
#include <vector>

// Positions in the toolbar list.
enum ToolbarIcon {
  kIconClose = 0,
  kIconSetting,
  kIconRecordStop,
  kIconCapture,
  kIconMuteStart,
  kIconSpeakStop,
  kIconRecordStart,
  kIconMuteStop,
  kIconSpeakStart,
  kIconResolutionSD,
  kIconResolutionHD,
};

struct PaneArt {
  std::vector<QImage> toolbar;  // by ToolbarIcon
  std::vector<QImage> signal;   // 3G 0..4, then Wi-Fi 0..4
  std::vector<QImage> battery;  // 0..5, then mains
  QImage recordingDot;
  QImage lan;  // a camera on the local network, in the place of signal and battery
};

// Loaded from resourceFolder at the first call (later calls get the same
// pictures); a missing file leaves its picture empty, which is drawn as nothing.
const PaneArt& SharedPaneArt(const std::string& resourceFolder);

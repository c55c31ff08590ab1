#pragma once
// The pane's small decisions, free of widgets: which buttons are enabled,
// which status icons show, the texts of the title bar and of the recording
// overlay, and the quality button's rule.
#include <string>

// Skinned button ids of a pane.
enum PaneButtonId {
  kButtonClose = 1148,
  kButtonSettings = 1149,
  kButtonListen = 1150,
  kButtonCapture = 1151,
  kButtonRecord = 1152,
  kButtonSpeak = 1153,
  kButtonQuality = 1175,
};

// The model without a stream-quality choice.
inline constexpr int kModelWithoutQuality = 18;

struct PaneButtonState {
  bool close = false;
  bool settings = false;  // never enabled: the settings command has no button
  bool listen = false;
  bool capture = false;
  bool record = false;
  bool speak = false;
  bool quality = false;
};

PaneButtonState ButtonStateFor(bool titleBarShown, bool connected, bool zoomed, int modelIndex);

// Index into the battery icons (0..5, 6 for mains power).
int BatteryIconIndex(int batteryLevel);
// Index into the signal icons: the 3G row (0..4) for network type 2, else the Wi-Fi row (5..9).
int SignalIconIndex(int networkType, int bars);
// "%dKB/s" of the two bit rates.
std::string RateText(int bitRate1, int bitRate2);
// "%H:%M:%S" of a recording's seconds.
std::string RecordingTimeText(int seconds);

// Whether the HD icon shows: the pane's choice when it made one, else the stream's.
bool ShowsHdIcon(int qualityChoice, int isHD);
// The quality button's tip: 279 "HD" when the stream is HD, else 278 "SD".
int QualityTipFor(int isHD);

// How long a stream-quality request waits for the camera's answer.
inline constexpr int kQualityTimeoutSeconds = 8;

// All-day recording cuts a file once it runs longer than this.
inline constexpr int kAllDaySegmentSeconds = 600;
bool AllDaySegmentEnded(bool allDay, bool recording, int recordSeconds);

// The quality button: ignored for the model without the choice, and while
// the hold of an earlier press runs during a recording (a second switch
// would cut the file twice for nothing).
bool QualityPressIgnored(int modelIndex, bool holdRunning, bool recording);

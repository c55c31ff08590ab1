#pragma once
// Automatic stream quality: which quality the grid asks of each shown camera
// by itself, and how often it may ask.  Many panes at HD cost every camera's
// bandwidth and this machine's decoding for pictures drawn a quarter of the
// screen wide or less, so a grid of 4 or more panes asks for SD; the pane
// that has the screen (the one-pane layout, or zoomed) asks for HD.
//
// Left alone: the model without a quality choice, a camera that records (a
// switch would cut its file; but one the grid had asked for SD that came back
// in HD after a reconnect is asked again), a pane whose user chose a quality with the
// button (until the camera is closed), and cameras not connected or whose
// stream has not said yet what it is.  Turned off, the grid only takes back
// the SD it asked for itself.
//
// A switch is an IOCtrl on the running link (never a reconnect), and the grid
// makes at most one per camera per kQualitySwitchSpacingMs: a zoom and back
// within that time ends in one switch, the second one waits for the next
// look at the panes after the spacing ran out (or is dropped when the wish
// went back to what the camera sends).
//
// Threads: pure logic.  AutoQualityTracker belongs to the grid worker.
#include <cstdint>
#include <map>
#include <vector>

inline constexpr int64_t kQualitySwitchSpacingMs = 10000;
// Layouts with at least this many panes ask for SD.
inline constexpr int kAutoSdLayoutMin = 4;

enum class QualityWish { Leave, HD, SD };

struct AutoQualityPane {
  bool enabled = true;       // the application setting
  int layoutCount = 4;
  bool hasScreen = false;    // the pane is zoomed (or the layout has one pane)
  bool connected = false;
  int modelIndex = 0;
  bool recording = false;
  bool pinned = false;       // the user chose with the quality button
  int streamIsHd = -1;       // what the camera sends: 1 HD, 0 SD, -1 not known yet
  bool askedSd = false;      // the grid itself asked this camera for SD
};

// What the camera should be asked for now, before the spacing rule; Leave
// when it already sends that or is to be left alone.
QualityWish AutoQualityWishFor(const AutoQualityPane& pane);

class AutoQualityTracker {
 public:
  // One look at a shown camera.  camera: its identity; nowMs any monotonic
  // clock.  Returns the request to send now (Leave: nothing) and records it.
  QualityWish Look(int64_t camera, const AutoQualityPane& pane, int64_t nowMs);
  bool AskedSd(int64_t camera) const;
  // Forgets every camera not in `shown` (closed cameras start afresh).
  void KeepOnly(const std::vector<int64_t>& shown);

 private:
  struct Record {
    int64_t lastSwitchMs = 0;
    bool switched = false;
    bool askedSd = false;
  };
  std::map<int64_t, Record> records_;  // at most one per pane: bounded by the grid
};

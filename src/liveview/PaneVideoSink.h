#pragma once
// The video side of a pane, without any widget: it watches the picture slot
// of the camera session the pane shows, and writes the newest picture into
// whatever surface the pane's renderer offers, at the renderer's size, with
// a scaler of its own (so several views of one camera never share one).  It
// also keeps the pane's figures for the benchmark.
//
// Threads.  PictureArrived runs on library threads, Watch on the thread that
// attaches cameras (the grid worker), ShowNewest on the pane's drawing
// thread, CountShown on the user-interface thread; they only touch atomics,
// the slot pointer (under slotMutex_), the slot (which has its own lock) and
// statsMutex_.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "videolib/PictureSlot.h"
#include "videolib/SurfaceScaler.h"
#include "videolib/VelmorVideoSDK.h"

// What a pane counted since the last TakePaneStats (for the benchmark).
struct PaneStats {
  int64_t picturesShown = 0;           // new pictures that reached the window
  std::vector<int64_t> latenciesUs;    // camera capture to painted, one per shown picture
};

// Turns the counting of TakePaneStats on (the benchmark); off by default.
void EnablePaneStats(bool enable);

class PaneVideoSink {
 public:
  // wake: asks the pane's drawing thread for one more preparation; called
  // from any thread.
  explicit PaneVideoSink(std::function<void()> wake);
  PaneVideoSink(const PaneVideoSink&) = delete;
  PaneVideoSink& operator=(const PaneVideoSink&) = delete;

  // The slot of the session the pane shows now (null: none).  Its newest
  // picture counts as not shown yet.
  void Watch(std::shared_ptr<videolib::PictureSlot> pictures);
  // A new picture is in the slot (library thread).
  void PictureArrived();
  // Wakes the drawing thread (the stream's figures changed).
  void Wake() { wake_(); }

  // Writes the newest picture into surface, scaled to area; part: the part of
  // the picture to show (digital zoom; in the library's VELMOR_PART_UNITS, the whole
  // picture when not zoomed).  resized: the surface's size or the part
  // differs from the last one shown, so the last picture is shown again when
  // nothing newer came.  True when something was written; isNew tells
  // whether that was a picture not shown before, and captureUs its capture
  // time (0 when unknown).
  bool ShowNewest(const VelmorSurface& surface, const VelmorRect& area, const VelmorRect& part,
                  bool resized, bool* isNew, int64_t* captureUs);

  bool HasPicture() const { return hasPicture_; }
  void SetHasPicture(bool has) { hasPicture_ = has; }
  // Monotonic time the camera's newest picture arrived; 0 when none arrived
  // since ForgetArrivals (the pane's camera changed).
  int64_t LastArrivalUs() const { return lastArrivalUs_; }
  void ForgetArrivals() { lastArrivalUs_ = 0; }
  // Pictures of the watched camera replaced before any view showed them.
  int64_t PicturesSkipped() const;

  // A new picture reached the window; captureUs 0 when its capture time is unknown.
  void CountShown(int64_t captureUs);
  PaneStats TakeStats();

 private:
  std::shared_ptr<videolib::PictureSlot> Slot() const;

  const std::function<void()> wake_;
  mutable std::mutex slotMutex_;  // guards slot_
  std::shared_ptr<videolib::PictureSlot> slot_;
  std::atomic<uint64_t> shownSequence_{0};  // the slot's number of the picture shown last
  videolib::SurfaceScaler scaler_;          // the drawing thread's alone
  std::atomic<bool> hasPicture_{false};
  std::atomic<int64_t> lastArrivalUs_{0};

  std::mutex statsMutex_;  // guards stats_
  PaneStats stats_;
};

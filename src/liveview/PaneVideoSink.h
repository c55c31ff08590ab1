#pragma once
// The video side of a pane, without any widget: the library's picture and
// frame-information callbacks come in here, the decoded-queue pump runs
// here, and the newest picture goes out into whatever surface the pane's
// renderer offers, at the renderer's size.  It also keeps the pane's
// figures for the benchmark.
//
// Threads.  Push and FrameInfo run on library threads, the pump on its own
// thread, ShowNewest on the pane's drawing thread, CountShown on the
// user-interface thread; all of them only touch atomics, the library's
// picture object (which has its own lock) and statsMutex_.  StartPump and
// StopPump belong to whoever attaches and detaches cameras (the grid
// worker): they start and join the pump thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "videolib/VelmorVideoSDK.h"

class CMyCamera;

// What a pane counted since the last TakePaneStats (for the benchmark).
struct PaneStats {
  int64_t picturesShown = 0;           // new pictures that reached the window
  std::vector<int64_t> latenciesUs;    // camera capture to painted, one per shown picture
};

// Turns the counting of TakePaneStats on (the benchmark); off by default.
void EnablePaneStats(bool enable);

class PaneVideoSink {
 public:
  // camera: the camera the pane shows now (or null); wake: asks the pane's
  // drawing thread for one more preparation.  Both are called from any thread.
  PaneVideoSink(std::function<CMyCamera*()> camera, std::function<void()> wake);
  ~PaneVideoSink();
  PaneVideoSink(const PaneVideoSink&) = delete;
  PaneVideoSink& operator=(const PaneVideoSink&) = delete;

  VELMOR_PICTURE PictureObject() const { return picture_; }
  // Exchanges picture objects with another sink (a camera moving between
  // panes takes its last picture along).
  void ExchangePictureObject(PaneVideoSink& other);

  // Library callbacks, forwarded by the pane.
  void Push(VELMOR_HANDLE h, const uint8_t* pixels, int width, int height);
  void FrameInfo(VELMOR_HANDLE h, int height, int videoBits, int audioBits);

  // Picture pump for the decoded-queue mode.
  void StartPump();
  void StopPump();

  // Writes the newest picture into surface, scaled to area; part: the part of
  // the picture to show (digital zoom; in the library's VELMOR_PART_UNITS, the whole
  // picture when not zoomed).  resized: the surface's size or the part
  // differs from the last one shown, so the last picture is shown again when
  // nothing newer came.  True when something was written; isNew tells
  // whether that was a picture not shown before, and captureUs its capture
  // time (0 when unknown).
  bool ShowNewest(CMyCamera& camera, const VelmorSurface& surface, const VelmorRect& area,
                  const VelmorRect& part, bool resized, bool* isNew, int64_t* captureUs);

  bool HasPicture() const { return hasPicture_; }
  void SetHasPicture(bool has) { hasPicture_ = has; }
  // Monotonic time the camera's newest picture arrived; 0 when none arrived
  // since ForgetArrivals (the pane's camera changed).
  int64_t LastArrivalUs() const { return lastArrivalUs_; }
  void ForgetArrivals() { lastArrivalUs_ = 0; }

  // A new picture reached the window; captureUs 0 when its capture time is unknown.
  void CountShown(int64_t captureUs);
  PaneStats TakeStats();

 private:
  void RunPump();

  const std::function<CMyCamera*()> camera_;
  const std::function<void()> wake_;
  std::atomic<VELMOR_PICTURE> picture_{nullptr};
  std::atomic<int64_t> pushedCaptureUs_{0};  // capture time of the newest pushed picture
  std::atomic<bool> hasPicture_{false};
  std::atomic<int64_t> lastArrivalUs_{0};
  std::atomic<bool> pumpRun_{false};
  std::thread pumpThread_;  // started and joined by StartPump and StopPump

  std::mutex statsMutex_;  // guards stats_
  PaneStats stats_;
};

#pragma once
// A pane's recording: the record button's start and stop, the stop after a
// write error, and all-day recording, which the reconnection poll drives
// once a second (the same tick that counts the camera's recordSeconds): it
// cuts the running file when its segment is over and starts the next one
// when the camera shows pictures, except for a while after the disk failed.
//
// Threads: any thread.  The camera's recording fields are atomics; the only
// state of its own is an atomic.  `changed` (the pane's tip and repaint) is
// called on the calling thread and must only queue work for the
// user-interface thread.
#include <atomic>
#include <cstdint>
#include <functional>

class CMyCamera;
class ShellActions;
struct ProcessState;

class PaneRecording {
 public:
  // changed(recording): a recording started (true) or stopped (false).
  // shell shows the video folder after a stop; null: it is not shown.
  // state holds the video folder and the all-day switch; it outlives this.
  PaneRecording(std::function<void(bool recording)> changed, ShellActions* shell, const ProcessState& state);

  // 1 started, 2 refused, 0 failed, -1 no camera or already recording.
  int Start(CMyCamera* camera);
  // 0 stopped, -1 no camera or not recording.  Opens the video folder unless
  // all-day recording cut the file.
  int Stop(CMyCamera* camera);
  // The library ended the recording after a write error.
  void StoppedByError(CMyCamera* camera);
  // One second of all-day recording.  showsPictures: the camera is connected
  // and its pane has shown a picture (a recording needs the picture size).
  void Tick(CMyCamera* camera, bool showsPictures);

 private:
  const std::function<void(bool)> changed_;
  ShellActions* const shell_;
  const ProcessState& state_;
  // All-day recording does not start again before this (steady clock, ms):
  // set when the disk failed a recording or a start, so a full disk is not
  // given a new file every second.
  std::atomic<int64_t> allDayHoldUntilMs_{0};
};

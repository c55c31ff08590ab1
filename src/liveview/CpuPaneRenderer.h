#pragma once
// The pane renderer on the processor: the drawing thread has the library
// scale the newest picture into a back image of the pane's size and swaps it
// to the front; paintEvent only copies the front image, so the
// user-interface thread never scales or converts.
//
// Threads: as IPaneRenderer.  mutex_ guards the images and their bookkeeping;
// the back image is written by the drawing thread outside the lock (only
// Prepare touches it, and a pane has one drawing thread).
#include <mutex>

#include "liveview/PaneRenderer.h"

class CpuPaneRenderer : public IPaneRenderer {
 public:
  void SetTargetSize(QSize size) override;
  void SetPart(const VelmorRect& part) override;
  bool Prepare(PaneVideoSink& sink) override;
  std::optional<int64_t> Draw(QPainter& painter, QPoint at) override;
  QImage FrontPicture() const override;
  void Exchange(IPaneRenderer& other) override;

 private:
  mutable std::mutex mutex_;  // guards target_, part_, front_, back_'s size, the front bookkeeping
  QSize target_;
  VelmorRect part_{0, 0, VELMOR_PART_UNITS, VELMOR_PART_UNITS};
  VelmorRect frontPart_ = part_;
  QImage front_;
  QImage back_;
  int64_t frontCaptureUs_ = 0;
  uint64_t frontSerial_ = 0;
  uint64_t paintedSerial_ = 0;
};

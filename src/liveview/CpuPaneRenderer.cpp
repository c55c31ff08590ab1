/*
 * Double-buffers a pane's video on the processor. The setters record the target size and part
 * under the mutex. Prepare runs on the drawing thread: it has the sink draw the newest picture
 * into the back image outside the lock, then swaps it to the front. Draw paints the front image
 * and reports a capture time once per new picture. Exchange swaps the shown picture between two
 * CPU renderers.
 */
#include "liveview/CpuPaneRenderer.h"

#include <QPainter>

#include "liveview/PaneVideoSink.h"

void CpuPaneRenderer::SetTargetSize(QSize size) {
  std::lock_guard<std::mutex> lock(mutex_);
  target_ = size;
}

void CpuPaneRenderer::SetPart(const VelmorRect& part) {
  std::lock_guard<std::mutex> lock(mutex_);
  part_ = part;
}

namespace {
bool SamePart(const VelmorRect& a, const VelmorRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
}  // namespace

bool CpuPaneRenderer::Prepare(PaneVideoSink& sink) {
  QSize target;
  QSize frontSize;
  VelmorRect part;
  bool partChanged;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    target = target_;
    frontSize = front_.size();
    part = part_;
    partChanged = !SamePart(part, frontPart_);
    // The back image is reallocated only when its size differs from the target.
    if (!target.isEmpty() && back_.size() != target) back_ = QImage(target, QImage::Format_RGB32);
  }
  if (target.isEmpty()) return false;
  const VelmorSurface surface{back_.bits(), static_cast<int>(back_.bytesPerLine()), back_.width(),
                              back_.height()};
  const VelmorRect area{0, 0, target.width(), target.height()};
  bool isNew = false;
  int64_t captureUs = 0;
  // The fourth argument is true when the front was made for another size or part, for example
  // after a resize from 320x240 to 640x480.
  if (!sink.ShowNewest(surface, area, part, frontSize != target || partChanged, &isNew, &captureUs))
    return false;
  std::lock_guard<std::mutex> lock(mutex_);
  std::swap(front_, back_);
  frontPart_ = part;
  // The serial moves only for a new picture, so a redraw of the same picture at a new size reports
  // no capture time again.
  if (isNew) {
    ++frontSerial_;
    frontCaptureUs_ = captureUs;
  }
  return true;
}

std::optional<int64_t> CpuPaneRenderer::Draw(QPainter& painter, QPoint at) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (front_.isNull()) return std::nullopt;
  painter.drawImage(at, front_);
  // Each serial's capture time is returned once. For example, two paints at serial 5 give the time
  // and then nullopt.
  if (frontSerial_ == paintedSerial_) return std::nullopt;
  paintedSerial_ = frontSerial_;
  return frontCaptureUs_;
}

QImage CpuPaneRenderer::FrontPicture() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A copy, so the caller's image is independent of later swaps.
  return front_.copy();
}

void CpuPaneRenderer::Exchange(IPaneRenderer& base) {
  auto* other = dynamic_cast<CpuPaneRenderer*>(&base);
  // Other renderer kinds and the renderer itself are ignored. scoped_lock takes both mutexes
  // without a deadlock between two crossing exchanges.
  if (!other || other == this) return;
  std::scoped_lock lock(mutex_, other->mutex_);
  std::swap(front_, other->front_);
  std::swap(frontSerial_, other->frontSerial_);
  std::swap(frontCaptureUs_, other->frontCaptureUs_);
  // The targets, back images and painted serials stay with each renderer.
  std::swap(frontPart_, other->frontPart_);
}

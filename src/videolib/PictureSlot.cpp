/*
 * Holds the newest decoded picture for any number of painters, counts pictures replaced before
 * anyone showed them, and numbers each push. Push and PushCopy fill the slot under lock_. Show
 * takes a reference under lock_, then scales it under paintLock_ only, so a push never waits on
 * painting. Views that bring their own scaler use Newest with a sequence number and MarkShown
 * instead.
 */
#include "videolib/PictureSlot.h"

#include <cstring>

namespace videolib {

void PictureSlot::Push(PicturePtr picture) {
  if (!picture) return;
  std::lock_guard<std::mutex> guard(lock_);
  // shown_ starts true and Free sets it true, so the first push, or one after a Free, is never
  // counted as skipped.
  if (newest_ && !shown_) skipped_.fetch_add(1);
  newest_ = std::move(picture);
  shown_ = false;
  // Free leaves sequence_ alone, so numbers keep rising across a Free.
  ++sequence_;
}

bool PictureSlot::PushCopy(const uint8_t* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0 || width > 8192 || height > 8192) return false;
  PicturePtr copy = pool_.Take(width, height);
  // Copies exactly SizeFor(width, height) bytes; 640x480 gives 307200 + 2*320*240 = 460800, which
  // the caller's buffer must hold.
  std::memcpy(copy->data.data(), pixels, copy->Bytes());
  Push(std::move(copy));
  return true;
}

bool PictureSlot::Show(const VelmorSurface& surface, const VelmorRect& rect, const VelmorRect* part) {
  PicturePtr picture;
  {
    std::lock_guard<std::mutex> guard(lock_);
    picture = newest_;
    // Marked shown before painting, so a failed draw still counts as shown.
    shown_ = true;
  }
  if (!picture) return false;
  // The slot lock is not held while scaling, so the decoder never waits for a painter.
  std::lock_guard<std::mutex> guard(paintLock_);
  return part ? scaler_.DrawPart(*picture, surface, rect, *part) : scaler_.Draw(*picture, surface, rect);
}

bool PictureSlot::ShowPixels(const VelmorSurface& surface, const VelmorRect& rect,
                             const uint8_t* pixels, int width, int height, const VelmorRect* part) {
  if (!pixels || width <= 0 || height <= 0 || width > 8192 || height > 8192) return false;
  // Copied into a padded picture first: the caller's buffer has no spare bytes
  // for the scaler's wide reads.
  PicturePtr copy = pool_.Take(width, height);
  // Leaves the slot untouched: newest_, shown_ and the sequence number stay as they were.
  std::memcpy(copy->data.data(), pixels, copy->Bytes());
  std::lock_guard<std::mutex> guard(paintLock_);
  return part ? scaler_.DrawPart(*copy, surface, rect, *part) : scaler_.Draw(*copy, surface, rect);
}

void PictureSlot::Free() {
  std::lock_guard<std::mutex> guard(lock_);
  newest_.reset();
  shown_ = true;
}

bool PictureSlot::HasNew() const {
  std::lock_guard<std::mutex> guard(lock_);
  return newest_ && !shown_;
}

PicturePtr PictureSlot::Newest() const {
  std::lock_guard<std::mutex> guard(lock_);
  return newest_;
}

PicturePtr PictureSlot::Newest(uint64_t* sequence) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (sequence) *sequence = newest_ ? sequence_ : 0;
  return newest_;
}

void PictureSlot::MarkShown() {
  std::lock_guard<std::mutex> guard(lock_);
  shown_ = true;
}

}  // namespace videolib

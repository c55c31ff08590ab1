#pragma once
// The picture object of a pane: a one-slot buffer between the decoder and the
// painter.  The newest picture wins, to keep latency minimal: Push overwrites,
// Show paints whatever is newest, and a picture overwritten before anyone
// showed it is counted as skipped.  Push and Show may run on different
// threads; lock_ guards the slot, paintLock_ the scaler (one painter at a time).
#include <atomic>
#include <cstdint>
#include <mutex>

#include "videolib/Picture.h"
#include "videolib/SurfaceScaler.h"

namespace videolib {

class PictureSlot {
 public:
  // Keeps the picture itself (no copy).
  void Push(PicturePtr picture);
  // Copies I420 pixels into a picture of the slot's pool.
  bool PushCopy(const uint8_t* pixels, int width, int height);
  // part: null for the whole picture, else the part of it to enlarge (see PlacePart).
  bool Show(const VelmorSurface& surface, const VelmorRect& rect, const VelmorRect* part = nullptr);
  bool ShowPixels(const VelmorSurface& surface, const VelmorRect& rect, const uint8_t* pixels,
                  int width, int height, const VelmorRect* part = nullptr);
  void Free();
  int64_t Skipped() const { return skipped_.load(); }
  bool HasNew() const;
  PicturePtr Newest() const;

 private:
  mutable std::mutex lock_;
  PicturePtr newest_;    // protected by lock_
  bool shown_ = true;    // protected by lock_: newest_ has been painted at least once
  std::atomic<int64_t> skipped_{0};
  PicturePool pool_;
  std::mutex paintLock_;
  SurfaceScaler scaler_;  // protected by paintLock_
};

}  // namespace videolib

#pragma once
// A one-slot buffer between the decoder and the painters: the picture object
// of the library's interface, and the picture slot of a camera session that
// any number of views read.  The newest picture wins, to keep latency
// minimal: Push overwrites, Show paints whatever is newest, and a picture
// overwritten before anyone showed it is counted as skipped.  Each picture
// pushed gets the next sequence number, so that every view can tell a
// picture it has not shown yet without taking it from the others.  Push and
// Show may run on different threads; lock_ guards the slot, paintLock_ the
// slot's own scaler (one painter at a time; views bring their own).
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
  // The newest picture and its sequence number (0 when there is none; the
  // numbers only rise, a Free included); a view that draws it calls MarkShown.
  PicturePtr Newest(uint64_t* sequence) const;
  void MarkShown();

 private:
  mutable std::mutex lock_;
  PicturePtr newest_;    // protected by lock_
  bool shown_ = true;    // protected by lock_: newest_ has been painted at least once
  uint64_t sequence_ = 0;  // protected by lock_: newest_'s number
  std::atomic<int64_t> skipped_{0};
  PicturePool pool_;
  std::mutex paintLock_;
  SurfaceScaler scaler_;  // protected by paintLock_
};

}  // namespace videolib

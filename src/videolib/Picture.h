#pragma once
// A decoded picture in the library's exchange layout (contiguous I420) and a
// small pool so that a camera streaming at 25 frames per second reuses its
// buffers instead of asking the allocator for 1.4 MB each time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace videolib {

// Plane memory on the alignment libavcodec's SIMD code wants, so that the
// decoder can write a picture in place.  A picture of a useful size gets whole
// pages of its own from the system, given back the moment it is let go.
// Through malloc, glibc would map the first pictures alike but, once one was
// freed, take its size as the new bar for mapping and make every later picture
// inside its heaps; a picture freed there stays resident until the next trim
// and leaves the heaps' free space in pieces (the live soak's memory kept
// rising for minutes that way while the bytes in use stayed flat).
void* AllocatePlanes(size_t bytes);
void FreePlanes(void* planes, size_t bytes) noexcept;

template <class T>
struct PlaneAllocator {
  using value_type = T;
  PlaneAllocator() = default;
  template <class U>
  PlaneAllocator(const PlaneAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(AllocatePlanes(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { FreePlanes(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PlaneAllocator<U>&) const { return true; }
};

struct Picture {
  int width = 0;
  int height = 0;
  int64_t captureTimeUs = 0;
  int64_t receiptTimeUs = 0;
  // Y, then U, then V, then at least kPadding spare bytes: SIMD readers in
  // libswscale and libavcodec fetch a few bytes past the last plane.
  std::vector<uint8_t, PlaneAllocator<uint8_t>> data;
  static constexpr size_t kPadding = 64;

  static size_t SizeFor(int width, int height) {
    const size_t cw = (width + 1) / 2, ch = (height + 1) / 2;
    return size_t(width) * height + 2 * cw * ch;
  }
  size_t Bytes() const { return SizeFor(width, height); }
  const uint8_t* Y() const { return data.data(); }
  const uint8_t* U() const { return data.data() + size_t(width) * height; }
  const uint8_t* V() const { return U() + size_t((width + 1) / 2) * ((height + 1) / 2); }
};

using PicturePtr = std::shared_ptr<Picture>;

// Hands out pictures of one size; a picture nobody else holds any more is
// reused.  Threads: any thread; the pool lock guards `all_` and `takes_`.
class PicturePool {
 public:
  // spare: bytes after the planes when more than kPadding are wanted.
  PicturePtr Take(int width, int height, size_t spare = 0);
  // Pictures the pool holds, in use or spare (tests).
  size_t Held();

  // Spare pictures kept beyond the one handed out: enough for the usual
  // hand-over (decoder, newest picture, drawing), while a burst of pictures
  // in flight (a busy screen) gives its memory back once it is over.
  static constexpr size_t kSpares = 2;
  static constexpr size_t kMaxHeld = 12;
  // A spare not handed out for this many takes (two to three seconds of
  // video) is let go: a picture one busy moment needed would otherwise stay
  // for the life of the camera, and over hours every camera would keep one.
  static constexpr uint64_t kIdleTakes = 48;

 private:
  struct Entry {
    PicturePtr picture;
    uint64_t lastTake = 0;  // takes_ when it was last handed out
  };
  std::mutex lock_;
  std::vector<Entry> all_;  // protected by lock_
  uint64_t takes_ = 0;      // protected by lock_
};

}  // namespace videolib

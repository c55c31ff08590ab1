#pragma once
// A decoded picture in the library's exchange layout (contiguous I420) and a
// small pool so that a camera streaming at 25 frames per second reuses its
// buffers instead of asking the allocator for 1.4 MB each time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace videolib {

struct Picture {
  int width = 0;
  int height = 0;
  int64_t captureTimeUs = 0;
  int64_t receiptTimeUs = 0;
  // Y, then U, then V, then kPadding spare bytes: SIMD readers in libswscale
  // and libavcodec fetch a few bytes past the last plane.
  std::vector<uint8_t> data;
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
// reused.  Any thread; the pool lock guards `free_`.
class PicturePool {
 public:
  PicturePtr Take(int width, int height);

 private:
  std::mutex lock_;
  std::vector<PicturePtr> all_;  // protected by lock_
};

}  // namespace videolib

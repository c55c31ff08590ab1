#include "videolib/Picture.h"

#include <sys/mman.h>

#include <algorithm>

namespace videolib {

namespace {
constexpr std::align_val_t kPlaneAlignment{64};
// Below this (tests' thumbnails, odd tiny streams) malloc's heaps serve well.
constexpr size_t kOwnPagesFrom = 64 * 1024;
// AddressSanitizer checks only what comes through its allocator, so a
// sanitized build keeps pictures there.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kUseOwnPages = false;
#else
constexpr bool kUseOwnPages = true;
#endif

bool OnOwnPages(size_t bytes) { return kUseOwnPages && bytes >= kOwnPagesFrom; }
}  // namespace

void* AllocatePlanes(size_t bytes) {
  if (!OnOwnPages(bytes)) return ::operator new(bytes, kPlaneAlignment);
  // Pages are aligned far beyond what the SIMD code asks.
  void* planes = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (planes == MAP_FAILED) throw std::bad_alloc();
  return planes;
}

void FreePlanes(void* planes, size_t bytes) noexcept {
  if (!planes) return;
  if (!OnOwnPages(bytes)) {
    ::operator delete(planes, kPlaneAlignment);
    return;
  }
  munmap(planes, bytes);
}

PicturePtr PicturePool::Take(int width, int height, size_t spare) {
  std::lock_guard<std::mutex> guard(lock_);
  const size_t size = Picture::SizeFor(width, height) + std::max(spare, Picture::kPadding);
  const uint64_t now = ++takes_;
  PicturePtr reused;
  size_t spares = 0, kept = 0;
  // Spare pictures of an old size, spares beyond kSpares and spares nobody
  // needed for kIdleTakes are let go.  The first free one is reused, so in a
  // steady stream the same few pictures go round and the rest fall idle.
  for (size_t i = 0; i < all_.size(); ++i) {
    Entry& entry = all_[i];
    bool drop = false;
    if (entry.picture.use_count() == 1) {
      if (entry.picture->data.size() != size) {
        drop = true;
      } else if (!reused) {
        reused = entry.picture;
        entry.lastTake = now;
      } else {
        drop = now - entry.lastTake > kIdleTakes || ++spares > kSpares;
      }
    }
    if (drop) continue;
    if (kept != i) all_[kept] = std::move(entry);
    ++kept;
  }
  all_.resize(kept);
  if (reused) {
    reused->width = width;
    reused->height = height;
    return reused;
  }
  auto fresh = std::make_shared<Picture>();
  fresh->width = width;
  fresh->height = height;
  fresh->data.resize(size);
  if (all_.size() < kMaxHeld) all_.push_back({fresh, now});
  return fresh;
}

size_t PicturePool::Held() {
  std::lock_guard<std::mutex> guard(lock_);
  return all_.size();
}

}  // namespace videolib

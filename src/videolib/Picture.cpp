#include "videolib/Picture.h"

#include <algorithm>

namespace videolib {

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

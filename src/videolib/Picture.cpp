#include "videolib/Picture.h"

#include <algorithm>

namespace videolib {

PicturePtr PicturePool::Take(int width, int height, size_t spare) {
  std::lock_guard<std::mutex> guard(lock_);
  const size_t size = Picture::SizeFor(width, height) + std::max(spare, Picture::kPadding);
  PicturePtr found;
  size_t spares = 0;
  // Spare pictures of an old size, and spares beyond kSpares, are let go.
  std::erase_if(all_, [&](const PicturePtr& p) {
    if (p.use_count() != 1) return false;
    if (p->data.size() != size) return true;
    if (!found) {
      found = p;
      return false;
    }
    return ++spares > kSpares;
  });
  if (found) {
    found->width = width;
    found->height = height;
    return found;
  }
  auto fresh = std::make_shared<Picture>();
  fresh->width = width;
  fresh->height = height;
  fresh->data.resize(size);
  if (all_.size() < kMaxHeld) all_.push_back(fresh);
  return fresh;
}

size_t PicturePool::Held() {
  std::lock_guard<std::mutex> guard(lock_);
  return all_.size();
}

}  // namespace videolib

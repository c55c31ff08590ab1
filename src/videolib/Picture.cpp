#include "videolib/Picture.h"

#include <algorithm>

namespace videolib {

PicturePtr PicturePool::Take(int width, int height, size_t spare) {
  std::lock_guard<std::mutex> guard(lock_);
  const size_t size = Picture::SizeFor(width, height) + std::max(spare, Picture::kPadding);
  for (auto& p : all_) {
    if (p.use_count() == 1 && p->data.size() == size) {
      p->width = width;
      p->height = height;
      return p;
    }
  }
  // Pictures of an old size, or more than a few in flight, are let go.
  std::erase_if(all_, [&](const PicturePtr& p) { return p.use_count() == 1 && p->data.size() != size; });
  auto fresh = std::make_shared<Picture>();
  fresh->width = width;
  fresh->height = height;
  fresh->data.resize(size);
  if (all_.size() < 12) all_.push_back(fresh);
  return fresh;
}

}  // namespace videolib

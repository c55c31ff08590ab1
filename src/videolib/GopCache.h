#pragma once
// The units since the last key frame, so a recording can start at once with
// the current group of pictures instead of waiting for the next key frame.
// Bounded: a group longer than the limits is given up until the next key frame.
// Called by the camera's link thread only (Snapshot copies under the caller's lock).
#include <cstddef>
#include <vector>

#include "videolib/MediaUnit.h"

namespace videolib {

class GopCache {
 public:
  static constexpr size_t kMaxUnits = 600;
  static constexpr size_t kMaxBytes = 16u << 20;

  void Add(const MediaUnitPtr& unit);
  void Clear();
  // Empty until a key frame has been seen.
  const std::vector<MediaUnitPtr>& Units() const { return units_; }

 private:
  std::vector<MediaUnitPtr> units_;
  size_t bytes_ = 0;
};

}  // namespace videolib

/*
 * A video key frame clears the cache and starts it afresh. Units arriving before any key frame are
 * dropped. A unit past either limit empties the cache until the next key frame.
 */
#include "videolib/GopCache.h"

namespace videolib {

void GopCache::Add(const MediaUnitPtr& unit) {
  if (unit->kind == MediaUnit::Video && unit->keyFrame) Clear();
  if (units_.empty() && !(unit->kind == MediaUnit::Video && unit->keyFrame)) return;
  const size_t size = unit->Footprint();
  if (units_.size() >= kMaxUnits || bytes_ + size > kMaxBytes) {
    Clear();
    return;
  }
  units_.push_back(unit);
  bytes_ += size;
}

void GopCache::Clear() {
  units_.clear();
  bytes_ = 0;
}

}  // namespace videolib

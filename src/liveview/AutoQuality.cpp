#include "liveview/AutoQuality.h"

#include <algorithm>

#include "liveview/PaneRules.h"

QualityWish AutoQualityWishFor(const AutoQualityPane& p) {
  // A recording is left alone (a switch would cut its file), except when the
  // camera came back in HD on its own after the grid had asked it for SD (it
  // reconnected): that change of size has cut the file already, and without
  // asking again the grid would drift to HD camera by camera, outage by outage.
  const bool cameBackHd = p.enabled && p.askedSd && p.streamIsHd == 1;
  if (!p.connected || p.modelIndex == kModelWithoutQuality || (p.recording && !cameBackHd) || p.pinned ||
      p.streamIsHd < 0)
    return QualityWish::Leave;
  QualityWish wanted;
  if (!p.enabled) {
    // Off: only the SD the grid asked for itself goes back to HD.
    if (!p.askedSd) return QualityWish::Leave;
    wanted = QualityWish::HD;
  } else {
    wanted = p.hasScreen || p.layoutCount < kAutoSdLayoutMin ? QualityWish::HD : QualityWish::SD;
  }
  const bool sendsHd = p.streamIsHd == 1;
  if ((wanted == QualityWish::HD) == sendsHd) return QualityWish::Leave;
  return wanted;
}

QualityWish AutoQualityTracker::Look(int64_t camera, const AutoQualityPane& pane, int64_t nowMs) {
  Record& record = records_[camera];
  AutoQualityPane seen = pane;
  seen.askedSd = record.askedSd;
  const QualityWish wish = AutoQualityWishFor(seen);
  if (wish == QualityWish::Leave) {
    // A camera that went back to HD (turned off, or zoomed) needs no taking back.
    if (pane.streamIsHd == 1 && !pane.enabled) record.askedSd = false;
    return wish;
  }
  if (record.switched && nowMs - record.lastSwitchMs < kQualitySwitchSpacingMs) return QualityWish::Leave;
  record.switched = true;
  record.lastSwitchMs = nowMs;
  record.askedSd = wish == QualityWish::SD;
  return wish;
}

bool AutoQualityTracker::AskedSd(int64_t camera) const {
  auto it = records_.find(camera);
  return it != records_.end() && it->second.askedSd;
}

void AutoQualityTracker::KeepOnly(const std::vector<int64_t>& shown) {
  for (auto it = records_.begin(); it != records_.end();)
    it = std::find(shown.begin(), shown.end(), it->first) == shown.end() ? records_.erase(it) : std::next(it);
}

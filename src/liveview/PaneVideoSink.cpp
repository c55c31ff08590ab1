/*
 * Feeds a pane's renderer from the picture slot of the camera it watches. Watch swaps the slot
 * under slotMutex_ and forgets the last shown number; PictureArrived stamps the arrival and wakes
 * the drawing thread, whose ShowNewest draws only a picture with a new slot number, or the same
 * one again after a resize. CountShown and TakeStats gather benchmark figures under statsMutex_,
 * counting only while EnablePaneStats has turned them on.
 */
#include "liveview/PaneVideoSink.h"

#include "util/WallClock.h"
#include "videolib/Clock.h"

namespace {
// Caps latency samples between TakeStats calls: 1 << 20 = 1,048,576 values, 8 MiB of int64_t, so a
// run that never takes them stops growing.
constexpr size_t kMaxLatencySamples = 1 << 20;

// One switch for every pane in the process.
std::atomic<bool> collectStats{false};
}  // namespace

void EnablePaneStats(bool enable) { collectStats = enable; }

PaneVideoSink::PaneVideoSink(std::function<void()> wake) : wake_(std::move(wake)) {}

void PaneVideoSink::Watch(std::shared_ptr<videolib::PictureSlot> pictures) {
  {
    std::lock_guard<std::mutex> lock(slotMutex_);
    slot_ = std::move(pictures);
  }
  // With the number forgotten, the new slot's newest picture is drawn as fresh.
  shownSequence_ = 0;
}

// Callers get their own shared pointer, so the slot stays alive while used even if Watch replaces
// it meanwhile.
std::shared_ptr<videolib::PictureSlot> PaneVideoSink::Slot() const {
  std::lock_guard<std::mutex> lock(slotMutex_);
  return slot_;
}

void PaneVideoSink::PictureArrived() {
  lastArrivalUs_ = videolib::MonotonicUs();
  wake_();
}

int64_t PaneVideoSink::PicturesSkipped() const {
  const auto slot = Slot();
  return slot ? slot->Skipped() : 0;
}

bool PaneVideoSink::ShowNewest(const VelmorSurface& surface, const VelmorRect& area,
                               const VelmorRect& part, bool resized, bool* isNew,
                               int64_t* captureUs) {
  *isNew = false;
  *captureUs = 0;
  // Outputs are reset first, so every false return leaves isNew false and captureUs 0.
  const auto slot = Slot();
  if (!slot) return false;
  uint64_t sequence = 0;
  const videolib::PicturePtr picture = slot->Newest(&sequence);
  if (!picture) return false;
  // Example: picture 7 was shown and 7 is still newest; without resize nothing is drawn, with
  // resize 7 is drawn again with isNew false.
  const bool fresh = sequence != shownSequence_;
  // A resized pane shows its last picture again; that is no new picture.
  if (!fresh && !resized) return false;
  // A zoomed pane asks for its part; the whole picture keeps the plain call.
  const bool whole = part.left == 0 && part.top == 0 && part.right == VELMOR_PART_UNITS &&
                     part.bottom == VELMOR_PART_UNITS;
  const bool drew = whole ? scaler_.Draw(*picture, surface, area)
                          : scaler_.DrawPart(*picture, surface, area, part);
  // A failed draw keeps shownSequence_, so the same picture is tried again next time.
  if (!drew) return false;
  shownSequence_ = sequence;
  slot->MarkShown();
  hasPicture_ = true;
  *isNew = fresh;
  *captureUs = picture->captureTimeUs;
  return true;
}

void PaneVideoSink::CountShown(int64_t captureUs) {
  if (!collectStats) return;
  std::lock_guard<std::mutex> lock(statsMutex_);
  ++stats_.picturesShown;
  // Latency is taken against WallClockUs, so captureUs must be on that clock; an unknown time
  // counts the picture but adds no sample.
  if (captureUs > 0 && stats_.latenciesUs.size() < kMaxLatencySamples)
    stats_.latenciesUs.push_back(WallClockUs() - captureUs);
}

PaneStats PaneVideoSink::TakeStats() {
  std::lock_guard<std::mutex> lock(statsMutex_);
  PaneStats taken = std::move(stats_);
  // Moving leaves picturesShown as it was, so the reset is what makes each TakeStats cover only
  // the time since the previous one.
  stats_ = PaneStats{};
  return taken;
}

#pragma once
// Gives each video sample of a recording its presentation and decode time on
// the file's own time line (microseconds from 0).
//
// Input: presentation stamps in decode order (the camera's, put in display
// order by PresentationOrder).  The camera clock is not trusted: it may jump by hours or from 1970 to now when the
// camera sets it, repeat a stamp, or run backwards.
//
// Presentation time: the capture stamp moved by an offset.  A stamp more than
// kMaxStepUs past the latest one, or one that would break decode order (not
// at least kMinStepUs after the last decode time, or within kMinStepUs of a
// stamp still waiting; times must stay distinct in the file's 90 kHz units),
// is a discontinuity: the offset is chosen again so that the sample lands one
// frame period (times the reorder depth plus one) after the latest sample.
// The file's time line therefore grows by a bounded step per sample,
// whatever the camera sends, and no arithmetic on a stamp can overflow.
//
// Decode time: with reorder depth D, the decode time of sample n is the
// (n-D)-th smallest presentation time, found with a window of the last D+1
// stamps (a stream that keeps its declared depth never presents a sample
// before one that came D+1 samples earlier).  The first D samples take D
// made-up times one period apart before the first presentation time, and
// the whole line is moved forward by D periods so nothing is negative.  As
// every presentation time pushed is above the last decode time and distinct
// from the waiting ones, decode times strictly increase and never pass
// their sample's presentation time, even for a stream that breaks its depth.
//
// Threads: one owner (the recorder's writer thread).
#include <cstdint>
#include <vector>

namespace videolib {

class VideoTimeline {
 public:
  // Past this step between two samples the camera clock is taken to have jumped.
  static constexpr int64_t kMaxStepUs = 3'000'000;
  static constexpr int64_t kMinStepUs = 1000;
  // The frame period assumed before two samples have shown the real one.
  static constexpr int64_t kDefaultPeriodUs = 40'000;

  struct Stamp {
    int64_t ptsUs = 0;
    int64_t dtsUs = 0;
    bool discontinuity = false;  // the camera clock jumped here
    int64_t jumpUs = 0;          // by this much (saturated), when it did
  };

  explicit VideoTimeline(int reorderDepth);

  // Anchors the time line at this stamp (the first unit's) before its first
  // sample, so sound can be placed meanwhile; Next does it when not done.
  void Start(int64_t captureUs);
  bool Started() const { return started_; }
  Stamp Next(int64_t captureUs);
  // The presentation time a capture stamp of another track (sound) maps to,
  // clamped to [0, latest presentation time + kMaxStepUs].
  int64_t Map(int64_t captureUs) const;
  // The frame period seen last (for the duration of the final sample).
  int64_t PeriodUs() const { return periodUs_; }
  int ReorderDepth() const { return depth_; }

 private:
  int64_t Relative(int64_t captureUs) const;  // capture - anchorCapture_, kept in range

  const int depth_;
  bool started_ = false;
  int64_t anchorCapture_ = 0;  // capture stamp that maps to anchorPts_
  int64_t anchorPts_ = 0;
  int64_t maxPts_ = 0;         // latest presentation time so far
  int64_t lastDts_ = -kMinStepUs;  // so a first sample at 0 is in order
  int64_t periodUs_ = kDefaultPeriodUs;
  int64_t samples_ = 0;
  std::vector<int64_t> window_;  // presentation times waiting to become decode times (min-heap)
};

}  // namespace videolib

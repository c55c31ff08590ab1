#pragma once
// Capture times for a local (RTSP) stream, and how far its reader has fallen
// behind.
//
// Capture times: the stream's own clock (its RTP stamps, in µs) anchored to
// the wall clock at the first unit, as a camera's own clock is not known over
// RTSP.  A stamp more than kMaxSlipUs from the wall clock anchors again (a
// stream restarted, a clock corrected).  Some cameras' stamps cannot be used
// at all: stamps that stop advancing while pictures keep coming (a camera
// that stamps every unit alike and sends in bursts would otherwise freeze on
// its first picture), or that run off the wall clock again and again.  Then
// arrival times stand in for the rest of the session (a burst spread a
// little, so each picture keeps a time of its own), and TakeNotice says why,
// once.
//
// Behind: only a picture that brings the newest stamp so far counts (with
// B-frames the pictures between carry older stamps, which is reordering, not
// lateness).  Its delay (arrival less capture) is compared with the stream's
// settled delay, the least delay of the last kWindowBuckets seconds: an
// encoder's constant delay, however long, is settled; a reader falling behind
// a server that queues for it makes the delay grow.  Fixed memory.
//
// Threads: one owner (the camera's connection thread).
#include <cstdint>
#include <string>

namespace videolib {

class StreamClock {
 public:
  static constexpr int64_t kMaxSlipUs = 5'000'000;
  // Anchored again this often in a session: the stamps run off the wall clock.
  static constexpr int kMaxAnchors = 4;
  // Pictures kept coming this long and at least kStallPictures of them, and
  // no stamp advanced: the stamps have stalled.  A stream that keeps its
  // reorder depth advances at every reference picture, far more often.
  static constexpr int64_t kStallUs = 600'000;
  static constexpr int kStallPictures = 6;
  static constexpr int kWindowBuckets = 8;
  static constexpr int64_t kBucketUs = 1'000'000;
  // A picture without a stamp is taken to come this long after the last one
  // (the first one at its arrival).
  static constexpr int64_t kUnstampedStepUs = 40'000;
  // On arrival times, pictures that came in one burst are spread this far
  // apart (while that stays within kMaxSpreadUs of their arrival), so each
  // still has a time of its own.
  static constexpr int64_t kBurstStepUs = 10'000;
  static constexpr int64_t kMaxSpreadUs = 500'000;

  // The capture time (wall clock µs) of a unit that arrived at wallUs; hasStamp
  // false when the unit came without one.
  int64_t Capture(bool hasStamp, int64_t streamUs, bool video, int64_t wallUs);
  // The newest picture's delay beyond the settled delay; 0 on arrival times.
  int64_t BehindUs() const { return behindUs_; }
  bool ArrivalTimes() const { return arrival_; }
  // Why arrival times replaced the stamps, the first time it is asked after
  // they did; "" otherwise.
  std::string TakeNotice();

 private:
  void GiveUp(const char* why);
  void Anchor(int64_t streamUs, int64_t wallUs);
  void Settle(int64_t delayUs, int64_t wallUs);
  int64_t Arrival(bool video, int64_t wallUs);

  bool arrival_ = false;
  std::string notice_;
  bool anchored_ = false;
  int anchors_ = 0;
  int64_t anchorWallUs_ = 0;
  int64_t anchorStreamUs_ = 0;
  int64_t lastVideoUs_ = 0;          // capture time of the last picture
  bool sawVideo_ = false;
  int64_t newestStreamUs_ = 0;       // newest picture stamp on the stream's clock
  int64_t advancedWallUs_ = 0;       // when it last advanced
  int stalledPictures_ = 0;          // pictures since, none advancing
  int64_t behindUs_ = 0;
  int64_t least_[kWindowBuckets] = {};  // least delay per second of arrival
  int64_t newestBucket_ = -1;           // arrival second of the newest entry of least_
};

}  // namespace videolib

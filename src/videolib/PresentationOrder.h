#pragma once
// Gives each video unit of a recording the stamp it is presented at, in the
// order the stream itself presents its pictures.
//
// A camera may stamp a unit with its capture time (the stamps then follow the
// display order and are out of order with B-frames) or with a time that rises
// in the order it sends the units (the stamps then say nothing about the
// display order).  Either way the set of stamps is right; what may be wrong is
// which picture carries which.  So the pictures are put in display order by
// their picture order count (read by libavcodec's parser from the slice
// headers and the parameter sets before them) and the stamps are handed out
// smallest first in that order: a camera that stamps in display order keeps
// its own stamps, one that stamps in sending order gets them reordered.
//
// Display order is found as a decoder finds it: with reorder depth D, once
// more than D pictures wait, the one with the lowest order count is next; a
// key picture (a new order count period) first releases all that wait.  Units
// come out in decode order, each once its stamp is known, so a unit waits at
// most until D later units have come for a stream that keeps its depth.  A
// stream that breaks it cannot hold more than kMaxHeld units: past that the
// oldest takes the smallest stamp waiting.  A unit whose order count cannot
// be read releases all that wait and keeps its own stamp.
//
// Threads: one owner (the recording's writer thread).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "videolib/MediaUnit.h"

struct AVCodecParserContext;
struct AVCodecContext;

namespace videolib {

class PresentationOrder {
 public:
  static constexpr size_t kMaxHeld = 40;

  PresentationOrder(VideoCodec codec, int reorderDepth);
  ~PresentationOrder();
  PresentationOrder(const PresentationOrder&) = delete;
  PresentationOrder& operator=(const PresentationOrder&) = delete;

  // The next unit in decode order, with the camera's stamp.
  void Push(const uint8_t* data, size_t size, bool key, int64_t stampUs);
  // The stamp of the oldest unit not yet given out, once it is known.
  bool Pop(int64_t* stampUs);
  // Every unit held gets its stamp now (the end of a file, too much held).
  void Flush();
  size_t Held() const { return held_.size(); }

 private:
  struct Entry {
    int poc = 0;
    bool placed = false;
    int64_t stampUs = 0;
  };
  // The order count of this access unit, or false when the parser found none.
  bool ReadOrderCount(const uint8_t* data, size_t size, int* poc);
  // The waiting picture with the lowest order count takes the smallest stamp.
  void PlaceNext();

  const int depth_;
  AVCodecParserContext* parser_ = nullptr;
  AVCodecContext* context_ = nullptr;
  std::deque<Entry> held_;        // decode order, from the oldest not yet given out
  size_t waiting_ = 0;            // entries of held_ without a stamp yet
  std::vector<int64_t> stamps_;   // the stamps of those entries (a min-heap)
};

}  // namespace videolib

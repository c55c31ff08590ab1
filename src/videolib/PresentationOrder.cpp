#include "videolib/PresentationOrder.h"

#include <algorithm>
#include <climits>
#include <functional>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "videolib/SpsReorder.h"

namespace videolib {

PresentationOrder::PresentationOrder(VideoCodec codec, int reorderDepth)
    : depth_(std::clamp(reorderDepth, 0, kMaxReorderDepth)) {
  parser_ = av_parser_init(codec == VideoCodec::H265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
  context_ = avcodec_alloc_context3(nullptr);
  if (parser_) parser_->flags |= PARSER_FLAG_COMPLETE_FRAMES;
  // A damaged unit is the decoder's to report; the parser would say so again
  // for every one.
  if (context_) context_->log_level_offset = AV_LOG_DEBUG;
}

PresentationOrder::~PresentationOrder() {
  if (parser_) av_parser_close(parser_);
  avcodec_free_context(&context_);
}

bool PresentationOrder::ReadOrderCount(const uint8_t* data, size_t size, int* poc) {
  if (!parser_ || !context_ || size == 0 || size > size_t(INT_MAX)) return false;
  // The parser sets the count only when it reads a slice header; a value it
  // could never give marks "none read".
  parser_->output_picture_number = INT_MIN;
  uint8_t* out = nullptr;
  int outSize = 0;
  av_parser_parse2(parser_, context_, &out, &outSize, data, int(size), AV_NOPTS_VALUE,
                   AV_NOPTS_VALUE, 0);
  if (parser_->output_picture_number == INT_MIN) return false;
  *poc = parser_->output_picture_number;
  return true;
}

void PresentationOrder::Push(const uint8_t* data, size_t size, bool key, int64_t stampUs) {
  int poc = 0;
  const bool known = ReadOrderCount(data, size, &poc);
  // Nothing before a key picture is shown after it; nor, as far as can be
  // known, before a picture whose order is unknown.
  if (key || !known) Flush();
  held_.push_back(Entry{poc, false, stampUs});
  if (!known) {
    held_.back().placed = true;
    return;
  }
  ++waiting_;
  stamps_.push_back(stampUs);
  std::push_heap(stamps_.begin(), stamps_.end(), std::greater<>());
  while (waiting_ > size_t(depth_)) PlaceNext();
  while (held_.size() > kMaxHeld && !held_.front().placed) {
    // A stream holding back a picture far beyond its depth: the oldest goes
    // next, so memory stays bounded (the file stays valid, its order may not).
    Entry& oldest = held_.front();
    std::pop_heap(stamps_.begin(), stamps_.end(), std::greater<>());
    oldest.stampUs = stamps_.back();
    stamps_.pop_back();
    oldest.placed = true;
    --waiting_;
  }
}

void PresentationOrder::PlaceNext() {
  Entry* next = nullptr;
  for (Entry& e : held_)
    if (!e.placed && (!next || e.poc < next->poc)) next = &e;
  if (!next) return;
  std::pop_heap(stamps_.begin(), stamps_.end(), std::greater<>());
  next->stampUs = stamps_.back();
  stamps_.pop_back();
  next->placed = true;
  --waiting_;
}

void PresentationOrder::Flush() {
  while (waiting_ > 0) PlaceNext();
}

bool PresentationOrder::Pop(int64_t* stampUs) {
  if (held_.empty() || !held_.front().placed) return false;
  *stampUs = held_.front().stampUs;
  held_.pop_front();
  return true;
}

}  // namespace videolib

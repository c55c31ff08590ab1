#pragma once
// libavcodec H.264 (and, for local cameras, H.265) decoding of Annex B
// access units into pooled I420 pictures; a unit of the other codec reopens
// the decoder for it.  Single-threaded decoding on purpose: each camera already has a
// thread of its own, and frame threading would add a frame of latency.
// Nothing is copied on the usual path: a padded unit is handed to libavcodec
// by reference, and the decoder writes straight into a pooled picture when
// the picture's contiguous layout is the one it would use anyway (plane
// widths on its stride alignment, no coded rows beyond the shown ones, as
// with 720p).  Other units and sizes, and H.265, are copied, and the
// copies counted.
// Threads: owned and called by one thread.
#include <cstdint>
#include <memory>

#include "videolib/MediaUnit.h"
#include "videolib/Picture.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace videolib {

class H264Decoder {
 public:
  H264Decoder();
  ~H264Decoder();
  H264Decoder(const H264Decoder&) = delete;
  H264Decoder& operator=(const H264Decoder&) = delete;

  bool Ok() const { return context_ != nullptr; }
  VideoCodec Codec() const { return codec_; }
  // Decodes one access unit; returns the picture it completed, or null (more
  // data needed, or a decode error, counted in Errors()).
  PicturePtr Decode(const MediaUnitPtr& unit);
  PicturePtr Decode(const uint8_t* data, size_t size, int64_t captureTimeUs, int64_t receiptTimeUs);
  // Opens the decoder for codec unless it is open for it already.
  void UseCodec(VideoCodec codec);
  int64_t Errors() const { return errors_; }
  // Bitstream copies into padded packets, and pictures whose planes were copied.
  int64_t BitstreamCopies() const { return bitstreamCopies_; }
  int64_t PlaneCopies() const { return planeCopies_; }
  // After an error the decoder waits for the next key frame before feeding again.
  bool WaitingForKeyFrame() const { return waitKey_; }
  void Reset();

 private:
  static int GetBuffer(AVCodecContext* context, AVFrame* frame, int flags);
  PicturePtr Send(int64_t captureTimeUs, int64_t receiptTimeUs);  // packet_ filled
  PicturePtr Convert(const AVFrame& frame);
  void Open(VideoCodec codec);
  void Close();

  VideoCodec codec_ = VideoCodec::H264;
  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* convert_ = nullptr;  // only for decoders that emit another layout
  PicturePool pool_;
  int64_t errors_ = 0;
  int64_t bitstreamCopies_ = 0;
  int64_t planeCopies_ = 0;
  int consecutiveErrors_ = 0;
  bool waitKey_ = true;
};

}  // namespace videolib

#include "videolib/H264Decoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "util/Log.h"
#include "videolib/AnnexB.h"

namespace videolib {

H264Decoder::H264Decoder() {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  if (!codec) {
    WriteLog("videolib: no H.264 decoder in libavcodec");
    return;
  }
  context_ = avcodec_alloc_context3(codec);
  context_->thread_count = 1;
  context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
  if (avcodec_open2(context_, codec, nullptr) < 0) {
    WriteLog("videolib: cannot open the H.264 decoder");
    avcodec_free_context(&context_);
    return;
  }
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
}

H264Decoder::~H264Decoder() {
  sws_freeContext(convert_);
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&context_);
}

void H264Decoder::Reset() {
  if (context_) avcodec_flush_buffers(context_);
  waitKey_ = true;
  consecutiveErrors_ = 0;
}

PicturePtr H264Decoder::Decode(const uint8_t* data, size_t size, int64_t captureTimeUs,
                               int64_t receiptTimeUs) {
  if (!context_ || !data || size == 0) return nullptr;
  if (waitKey_) {
    if (!HasIdr(data, size)) return nullptr;
    waitKey_ = false;
  }
  // Copied into a padded packet: the bitstream reader may read past the end.
  av_packet_unref(packet_);
  if (av_new_packet(packet_, int(size)) < 0) return nullptr;
  std::memcpy(packet_->data, data, size);
  packet_->pts = captureTimeUs;
  int rc = avcodec_send_packet(context_, packet_);
  if (rc < 0 && rc != AVERROR(EAGAIN)) {
    ++errors_;
    // A run of failures means a broken reference chain: start again at a key frame.
    if (++consecutiveErrors_ >= 3) Reset();
    return nullptr;
  }
  PicturePtr out;
  while ((rc = avcodec_receive_frame(context_, frame_)) == 0) {
    consecutiveErrors_ = 0;
    out = Convert(*frame_);
    if (out) {
      out->captureTimeUs = frame_->pts != AV_NOPTS_VALUE ? frame_->pts : captureTimeUs;
      out->receiptTimeUs = receiptTimeUs;
    }
    av_frame_unref(frame_);
  }
  return out;
}

PicturePtr H264Decoder::Convert(const AVFrame& frame) {
  // The link bounds the sizes a camera announces; the parameter sets inside the
  // stream could still claim more, and each picture is allocated at that size.
  if (frame.width <= 0 || frame.height <= 0 || frame.width > 4096 || frame.height > 4096) {
    ++errors_;
    return nullptr;
  }
  PicturePtr picture = pool_.Take(frame.width, frame.height);
  const int w = frame.width, h = frame.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
  uint8_t* dst[4] = {picture->data.data(), picture->data.data() + size_t(w) * h,
                     picture->data.data() + size_t(w) * h + size_t(cw) * ch, nullptr};
  int dstStride[4] = {w, cw, cw, 0};
  if (frame.format == AV_PIX_FMT_YUV420P || frame.format == AV_PIX_FMT_YUVJ420P) {
    av_image_copy_plane(dst[0], w, frame.data[0], frame.linesize[0], w, h);
    av_image_copy_plane(dst[1], cw, frame.data[1], frame.linesize[1], cw, ch);
    av_image_copy_plane(dst[2], cw, frame.data[2], frame.linesize[2], cw, ch);
    return picture;
  }
  convert_ = sws_getCachedContext(convert_, w, h, AVPixelFormat(frame.format), w, h,
                                  AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!convert_) return nullptr;
  sws_scale(convert_, frame.data, frame.linesize, 0, h, dst, dstStride);
  return picture;
}

}  // namespace videolib

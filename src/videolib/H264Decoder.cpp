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

namespace {

// What a buffer handed to libavcodec keeps alive until libavcodec lets it go.
template <class Ptr>
void Release(void* opaque, uint8_t*) {
  std::unique_ptr<Ptr> held(static_cast<Ptr*>(opaque));
}

template <class Ptr>
AVBufferRef* WrapShared(const Ptr& owner, const uint8_t* data, size_t size) {
  auto held = std::make_unique<Ptr>(owner);
  AVBufferRef* ref = av_buffer_create(const_cast<uint8_t*>(data), size, &Release<Ptr>, held.get(),
                                      AV_BUFFER_FLAG_READONLY);
  if (ref) held.release();  // the buffer owns it now
  return ref;
}

bool Aligned(const uint8_t* p, int alignment) {
  return alignment <= 0 || reinterpret_cast<uintptr_t>(p) % uintptr_t(alignment) == 0;
}

}  // namespace

H264Decoder::H264Decoder() { Open(VideoCodec::H264); }

H264Decoder::~H264Decoder() { Close(); }

void H264Decoder::Close() {
  sws_freeContext(convert_);
  convert_ = nullptr;
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&context_);
}

void H264Decoder::UseCodec(VideoCodec codec) {
  if (codec == codec_ && context_) return;
  Close();
  Open(codec);
  waitKey_ = true;
  consecutiveErrors_ = 0;
}

void H264Decoder::Open(VideoCodec codec) {
  codec_ = codec;
  const bool h265 = codec == VideoCodec::H265;
  const AVCodec* decoder = avcodec_find_decoder(h265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
  if (!decoder) {
    WriteLog("videolib: no %s decoder in libavcodec", h265 ? "H.265" : "H.264");
    return;
  }
  context_ = avcodec_alloc_context3(decoder);
  context_->thread_count = 1;
  // One thread, so no frame threading: said outright, because libavcodec
  // refuses frame threading with our own buffer callback and warns of it.
  context_->thread_type = FF_THREAD_SLICE;
  context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
  context_->opaque = this;
  // Decoding in place is only done where its layout rules are known to hold.
  if (!h265) context_->get_buffer2 = &H264Decoder::GetBuffer;
  if (avcodec_open2(context_, decoder, nullptr) < 0) {
    WriteLog("videolib: cannot open the %s decoder", h265 ? "H.265" : "H.264");
    avcodec_free_context(&context_);
    return;
  }
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
}

void H264Decoder::Reset() {
  if (context_) avcodec_flush_buffers(context_);
  waitKey_ = true;
  consecutiveErrors_ = 0;
}

int H264Decoder::GetBuffer(AVCodecContext* context, AVFrame* frame, int flags) {
  auto* self = static_cast<H264Decoder*>(context->opaque);
  frame->opaque = nullptr;
  const int w = frame->width, h = frame->height, cw = (w + 1) / 2, ch = (h + 1) / 2;
  int alignedW = w, alignedH = h;
  int strideAlign[AV_NUM_DATA_POINTERS] = {};
  const bool layoutFits = (frame->format == AV_PIX_FMT_YUV420P || frame->format == AV_PIX_FMT_YUVJ420P) &&
                          w > 0 && h > 0 && w <= 4096 && h <= 4096 && w == context->width &&
                          h == context->height;
  if (layoutFits) avcodec_align_dimensions2(context, &alignedW, &alignedH, strideAlign);
  if (!layoutFits || w % strideAlign[0] != 0 || cw % strideAlign[1] != 0 || cw % strideAlign[2] != 0)
    return avcodec_default_get_buffer2(context, frame, flags);
  // Rows below the picture are only ever read (motion compensation reads a
  // little past the last row), so spare bytes after the last plane cover them.
  PicturePtr picture = self->pool_.Take(w, h, size_t(alignedH - h + 2) * size_t(alignedW));
  uint8_t* y = picture->data.data();
  uint8_t* u = y + size_t(w) * h;
  uint8_t* v = u + size_t(cw) * ch;
  if (!Aligned(y, strideAlign[0]) || !Aligned(u, strideAlign[1]) || !Aligned(v, strideAlign[2]))
    return avcodec_default_get_buffer2(context, frame, flags);
  frame->buf[0] = WrapShared(picture, picture->data.data(), picture->data.size());
  if (!frame->buf[0]) return AVERROR(ENOMEM);
  frame->data[0] = y;
  frame->data[1] = u;
  frame->data[2] = v;
  frame->linesize[0] = w;
  frame->linesize[1] = cw;
  frame->linesize[2] = cw;
  frame->opaque = self;  // marks a frame decoded into one of our pictures
  return 0;
}

PicturePtr H264Decoder::Decode(const MediaUnitPtr& unit) {
  if (!unit || unit->Size() == 0) return nullptr;
  UseCodec(unit->codec);
  if (!context_) return nullptr;
  if (unit->padding < AV_INPUT_BUFFER_PADDING_SIZE)
    return Decode(unit->Data(), unit->Size(), unit->captureTimeUs, unit->receiptTimeUs);
  if (waitKey_) {
    if (!HasKeyPicture(codec_, unit->Data(), unit->Size())) return nullptr;
    waitKey_ = false;
  }
  av_packet_unref(packet_);
  packet_->buf = WrapShared(unit, unit->Data(), unit->Size() + unit->padding);
  if (!packet_->buf) return nullptr;
  packet_->data = packet_->buf->data;
  packet_->size = int(unit->Size());
  return Send(unit->captureTimeUs, unit->receiptTimeUs);
}

PicturePtr H264Decoder::Decode(const uint8_t* data, size_t size, int64_t captureTimeUs,
                               int64_t receiptTimeUs) {
  if (!context_ || !data || size == 0) return nullptr;
  if (waitKey_) {
    if (!HasKeyPicture(codec_, data, size)) return nullptr;
    waitKey_ = false;
  }
  // Copied into a padded packet: the bitstream reader may read past the end.
  av_packet_unref(packet_);
  if (av_new_packet(packet_, int(size)) < 0) return nullptr;
  std::memcpy(packet_->data, data, size);
  ++bitstreamCopies_;
  return Send(captureTimeUs, receiptTimeUs);
}

PicturePtr H264Decoder::Send(int64_t captureTimeUs, int64_t receiptTimeUs) {
  packet_->pts = captureTimeUs;
  int rc = avcodec_send_packet(context_, packet_);
  av_packet_unref(packet_);  // libavcodec holds its own reference if it needs one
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
  if (frame.opaque == this && frame.buf[0]) {
    // Decoded in place: the picture is the frame's own buffer, kept by reference.
    PicturePtr picture = *static_cast<PicturePtr*>(av_buffer_get_opaque(frame.buf[0]));
    if (picture->data.data() == frame.data[0] && picture->width == frame.width &&
        picture->height == frame.height)
      return picture;
  }
  ++planeCopies_;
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

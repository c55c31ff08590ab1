/*
 * Encodes one picture into a JPEG file with libavcodec's MJPEG encoder. The picture's planes are
 * lent to an AVFrame by pointer, with no copy, and the frame is sent followed by a flush so that
 * the encoder gives up its one packet. That packet's bytes are then written to a newly created
 * file. The deleters above free each libav object and close the file on every return path.
 */
#include "videolib/JpegWriter.h"

#include <cstdio>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "util/Log.h"

namespace videolib {

namespace {
struct CodecFree { void operator()(AVCodecContext* c) const { avcodec_free_context(&c); } };
struct FrameFree { void operator()(AVFrame* f) const { av_frame_free(&f); } };
struct PacketFree { void operator()(AVPacket* p) const { av_packet_free(&p); } };
struct FileClose { void operator()(FILE* f) const { std::fclose(f); } };
}  // namespace

bool WriteJpeg(const Picture& picture, const std::string& path) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (!codec || picture.width <= 0 || picture.height <= 0) return false;
  std::unique_ptr<AVCodecContext, CodecFree> ctx(avcodec_alloc_context3(codec));
  ctx->width = picture.width;
  ctx->height = picture.height;
  // The full-range 4:2:0 format is the JPEG form of I420, and the MJPEG encoder accepts it.
  ctx->pix_fmt = AV_PIX_FMT_YUVJ420P;
  ctx->time_base = {1, 25};
  // The QSCALE flag fixes the quantizer; global_quality gives it in lambda units, here quantizer
  // 3.
  ctx->flags |= AV_CODEC_FLAG_QSCALE;
  ctx->global_quality = FF_QP2LAMBDA * 3;
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) {
    WriteLog("videolib: cannot open the JPEG encoder");
    return false;
  }
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  frame->width = picture.width;
  frame->height = picture.height;
  frame->format = AV_PIX_FMT_YUVJ420P;
  // Chroma width rounds up, so a 641-pixel-wide picture has 321 chroma columns; the linesizes
  // below assume tightly packed planes.
  const int cw = (picture.width + 1) / 2;
  frame->data[0] = const_cast<uint8_t*>(picture.Y());
  frame->data[1] = const_cast<uint8_t*>(picture.U());
  frame->data[2] = const_cast<uint8_t*>(picture.V());
  frame->linesize[0] = picture.width;
  frame->linesize[1] = frame->linesize[2] = cw;
  frame->quality = ctx->global_quality;
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  // Sending null after the frame drains the encoder, so receive_packet returns the single JPEG
  // packet.
  if (avcodec_send_frame(ctx.get(), frame.get()) < 0 || avcodec_send_frame(ctx.get(), nullptr) < 0 ||
      avcodec_receive_packet(ctx.get(), packet.get()) < 0) {
    WriteLog("videolib: JPEG encoding failed");
    return false;
  }
  // The "x" mode fails when the file already exists, so an existing snapshot is never overwritten.
  std::unique_ptr<FILE, FileClose> file(std::fopen(path.c_str(), "wbx"));
  if (!file) {
    WriteLog("videolib: cannot create snapshot file %s", path.c_str());
    return false;
  }
  const bool ok = std::fwrite(packet->data, 1, packet->size, file.get()) == size_t(packet->size) &&
                  std::fflush(file.get()) == 0;
  // The file is closed before a failed file is removed.
  file.reset();
  if (!ok) {
    WriteLog("videolib: writing snapshot file %s failed", path.c_str());
    std::remove(path.c_str());
  }
  return ok;
}

}  // namespace videolib

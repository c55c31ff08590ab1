/*
 * Renders the picture a simulated camera sees at a given PTZ position and encodes it as one MJPEG
 * frame. The scene is eight colour bars across, each shaded into four bands down; WindowOf picks
 * the part of it in view, and each output pixel samples the scene at its centre within that
 * window. The RGB values are turned into full-range YUV 4:2:0 by hand, then sent to the libavcodec
 * encoder and drained as one JPEG. Any failure returns "".
 */
#include "SnapshotJpeg.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <memory>

#include "PtzView.h"

namespace {

struct Rgb {
  int r, g, b;
};

constexpr Rgb kBars[] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                         {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {16, 16, 16}};

// The scene at (x, y), both 0..1: eight bars across, four bands down.
Rgb Scene(double x, double y) {
  const Rgb bar = kBars[std::clamp(static_cast<int>(x * 8), 0, 7)];
  // The bands darken by 0.2 each going down: y of 0.6 falls in band 2, giving a shade of 0.6.
  const double shade = 1.0 - 0.2 * std::clamp(static_cast<int>(y * 4), 0, 3);
  return {static_cast<int>(bar.r * shade), static_cast<int>(bar.g * shade), static_cast<int>(bar.b * shade)};
}

uint8_t Clip(double value) { return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0)); }

}  // namespace

std::string SnapshotJpeg(int width, int height, const PtzPosition& position) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (!codec || width <= 0 || height <= 0) return {};
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> context(
      avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
  if (!context || !frame || !packet) return {};
  context->width = width;
  context->height = height;
  context->pix_fmt = AV_PIX_FMT_YUVJ420P;
  context->time_base = {1, 25};
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return {};
  frame->format = AV_PIX_FMT_YUVJ420P;
  frame->width = width;
  frame->height = height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return {};
  const PtzWindow window = WindowOf(position);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const Rgb c =
          Scene(window.left + window.size * (column + 0.5) / width, window.top + window.size * (row + 0.5) / height);
      frame->data[0][row * frame->linesize[0] + column] = Clip(0.299 * c.r + 0.587 * c.g + 0.114 * c.b);
      // In 4:2:0 each chroma sample covers a 2×2 block, and it is taken from that block's top-left
      // pixel.
      if (row % 2 == 0 && column % 2 == 0) {
        frame->data[1][row / 2 * frame->linesize[1] + column / 2] =
            Clip(128 - 0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b);
        frame->data[2][row / 2 * frame->linesize[2] + column / 2] =
            Clip(128 + 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b);
      }
    }
  }
  frame->pts = 0;
  // Sending a null frame flushes the encoder, so the loop below receives every packet it holds.
  if (avcodec_send_frame(context.get(), frame.get()) < 0 || avcodec_send_frame(context.get(), nullptr) < 0) return {};
  std::string jpeg;
  while (avcodec_receive_packet(context.get(), packet.get()) == 0) {
    jpeg.append(reinterpret_cast<const char*>(packet->data), static_cast<size_t>(packet->size));
    av_packet_unref(packet.get());
  }
  return jpeg;
}

/*
 * Opens a stream address with libavformat under a wall-clock deadline, picks its best video stream
 * and decodes packets until the first picture comes out, then reports the picture's size and mean
 * brightness. Each failing step fills error and returns early. The libav objects are released by
 * unique_ptr deleters on every return path after the open.
 */
#include "StreamProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/time.h>
}

#include <memory>

namespace {

struct Deadline {
  int64_t until;
};

// libav polls this during blocking I/O; returning 1 past the deadline aborts the open or read in
// progress.
int Interrupt(void* opaque) { return av_gettime_relative() > static_cast<Deadline*>(opaque)->until ? 1 : 0; }

}  // namespace

FirstPicture ReadFirstPicture(const std::string& url, int seconds) {
  FirstPicture result;
  // av_gettime_relative counts microseconds, so the default 20 s adds 20 000 000 to the current
  // reading.
  Deadline deadline{av_gettime_relative() + int64_t(seconds) * 1000000};
  AVFormatContext* format = avformat_alloc_context();
  format->interrupt_callback = {Interrupt, &deadline};
  AVDictionary* options = nullptr;
  // RTSP is asked to carry its media over TCP.
  av_dict_set(&options, "rtsp_transport", "tcp", 0);
  if (avformat_open_input(&format, url.c_str(), nullptr, &options) < 0) {
    // A failed avformat_open_input frees the context itself, so only the options are freed here.
    av_dict_free(&options);
    result.error = "cannot open " + url;
    return result;
  }
  av_dict_free(&options);
  // Holds the address of format, so avformat_close_input closes it at every later return.
  std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> closeFormat(&format, avformat_close_input);
  if (avformat_find_stream_info(format, nullptr) < 0) {
    result.error = "no stream information";
    return result;
  }
  const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (video < 0) {
    result.error = "no video stream";
    return result;
  }
  const AVCodec* codec = avcodec_find_decoder(format->streams[video]->codecpar->codec_id);
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> decoder(
      avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
  avcodec_parameters_to_context(decoder.get(), format->streams[video]->codecpar);
  // codec is checked only after the context is made; a missing decoder is reported here.
  if (!codec || avcodec_open2(decoder.get(), codec, nullptr) < 0) {
    result.error = "no decoder";
    return result;
  }
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
  // Besides the deadline, reading gives up after 500 packets.
  for (int packets = 0; packets < 500 && av_read_frame(format, packet.get()) >= 0; ++packets) {
    const bool ours = packet->stream_index == video;
    // Packets from other streams are skipped, and every packet is unreferenced before the next
    // read.
    if (ours) avcodec_send_packet(decoder.get(), packet.get());
    av_packet_unref(packet.get());
    if (ours && avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
      result.ok = true;
      result.width = frame->width;
      result.height = frame->height;
      double sum = 0;
      for (int row = 0; row < frame->height; ++row) {
        // Plane 0 is read row by row with linesize as the stride, because rows may be padded past
        // the width.
        for (int column = 0; column < frame->width; ++column) sum += frame->data[0][row * frame->linesize[0] + column];
      }
      result.meanLuma = sum / (double(frame->width) * frame->height);
      return result;
    }
  }
  result.error = "no picture decoded";
  return result;
}

#pragma once
// Writes received H.264 access units (no re-encoding) and 8 kHz audio (encoded
// to AAC) into a fragmented MP4 file.  Fragments of at most half a second are
// flushed to the file as they complete, so a file cut short by a crash plays
// up to its last fragment.  Time stamps are rebased so the file starts at 0;
// each video unit is held one step so its duration is known, and a time stamp
// that goes backwards is moved forward.  The first unit written must be a key
// frame carrying its parameter sets.
#include <cstdint>
#include <string>

#include "videolib/RecordSink.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVPacket;
struct AVFrame;

namespace videolib {

class Mp4Writer : public RecordSink {
 public:
  Mp4Writer() = default;
  ~Mp4Writer() override;
  Mp4Writer(const Mp4Writer&) = delete;
  Mp4Writer& operator=(const Mp4Writer&) = delete;

  // Opens the file; `first` must be a key frame with SPS and PPS.
  bool Open(const std::string& path, const MediaUnit& first, int width, int height);
  bool Write(const MediaUnit& unit) override;
  void Close() override;

 private:
  bool WriteVideo(const MediaUnit& unit);
  bool WriteAudio(const int16_t* samples, size_t count);
  bool EncodeAudioFrame(const int16_t* samples, int count);
  bool Drain(AVPacket* packet);
  bool Emit(AVPacket* packet, AVStream* stream, int64_t timeBaseDen);

  std::string path_;
  AVFormatContext* format_ = nullptr;
  AVStream* video_ = nullptr;
  AVStream* audio_ = nullptr;
  AVCodecContext* aac_ = nullptr;
  AVFrame* audioFrame_ = nullptr;
  AVPacket* held_ = nullptr;      // the video packet waiting for its duration
  bool headerWritten_ = false;
  int64_t startUs_ = 0;           // capture time of the first video unit
  int64_t lastVideoUs_ = -1;      // rebased time of the last video unit
  int64_t lastDurationUs_ = 40000;
  int64_t audioSamples_ = 0;      // samples handed to the AAC encoder so far
  std::vector<int16_t> pending_;  // audio waiting for a whole AAC frame
  bool audioStarted_ = false;
};

}  // namespace videolib

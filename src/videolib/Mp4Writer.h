#pragma once
// Writes received H.264 or H.265 access units (no re-encoding; H.265 as hvc1) and 8 kHz audio (encoded
// to AAC) into a fragmented MP4 file.  Fragments of at most half a second are
// flushed to the file as they complete, so a file cut short by a crash plays
// up to its last fragment.
//
// Times: PresentationOrder gives each video unit, in decode order, the stamp
// it is presented at (the camera's stamps, reordered by the stream's own
// picture order when the camera stamps in sending order); VideoTimeline turns
// those (possibly jumping) into presentation and decode times from 0 with a
// bounded step and decode times that always rise.  The reorder depth comes
// from the first unit's SPS.  Units wait in the writer until their stamp is
// known (at most the depth for a stream that keeps it; bounded by count and
// bytes), and one step more so their duration (the next decode time less
// their own) is known.  Sound is placed once on that time line and then runs
// on by sample count; silence fills in when the camera sends none, in
// fixed-size pieces.
//
// Write errors (a full disk, EIO): the first one stops all further writing;
// Close then cuts the file back to the end of its last whole fragment (or
// removes a file without one), so what stays always plays.  ErrorCode tells
// the errno behind it.
//
// Threads: one owner at a time (the recorder's writer thread).  The first unit
// written must be a key frame carrying its parameter sets.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "videolib/PresentationOrder.h"
#include "videolib/RecordSink.h"
#include "videolib/VideoTimeline.h"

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
  bool Close() override;
  int ErrorCode() const override;

 private:
  bool WriteVideo(const MediaUnit& unit);
  // Places the units whose presentation stamp is known, in decode order.
  bool PlaceKnown();
  bool Place(AVPacket* packet, int64_t stampUs);
  bool WriteAudio(const int16_t* samples, size_t count);
  bool WriteSilence(int64_t count);
  void CutToWholeFragments();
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
  std::unique_ptr<PresentationOrder> order_;
  std::deque<AVPacket*> unplaced_;  // decode order, waiting for their presentation stamp
  size_t unplacedBytes_ = 0;
  bool headerWritten_ = false;
  std::optional<VideoTimeline> timeline_;
  int discontinuities_ = 0;       // camera clock jumps seen in this file
  int error_ = 0;                 // errno of the first write error; nothing is written after it
  int64_t headerBytes_ = 0;       // file size after the header
  int64_t wholeBytes_ = 0;        // file size after the last whole fragment
  int64_t audioSamples_ = 0;      // samples handed to the AAC encoder so far
  std::vector<int16_t> pending_;  // audio waiting for a whole AAC frame
  bool audioStarted_ = false;
};

}  // namespace videolib

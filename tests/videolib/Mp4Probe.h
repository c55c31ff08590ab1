#pragma once
// Reads an MP4 file back with libavformat, decodes its video with libavcodec
// and copies it into another MP4 in memory: what a player or an editor would see.
#include <string>
#include <vector>

namespace videolib_test {

struct Mp4Facts {
  bool opened = false;
  bool hasH264 = false;
  bool hasH265 = false;
  std::string videoTag;  // the sample entry's four characters ("avc1", "hvc1")
  bool hasAac = false;
  bool firstVideoKey = false;
  int width = 0;
  int height = 0;
  int videoPackets = 0;
  double firstVideoSeconds = -1;  // first video time stamp
  double lastVideoSeconds = 0;    // end of the last video packet
  double lastAudioSeconds = 0;
  bool decodeTimesIncrease = true;  // video decode times strictly increase, file order
  std::vector<double> videoPts;     // presentation times of the video packets, file order
  int decodedPictures = 0;
  // Errors while decoding the whole video track: failed calls and error
  // lines the demuxer or decoder logged.
  int decodeErrors = 0;
  // Decoded pictures come out with rising presentation times: the file's
  // presentation order is the stream's display order.
  bool presentationRises = true;
  // What FFmpeg says about the times while reading, decoding and copying the
  // file into another MP4 (as `ffmpeg -c copy` would): lines at warning level
  // or worse about time stamps, pts or dts (the first few kept).
  int timestampWarnings = 0;
  std::vector<std::string> timestampLines;
};

Mp4Facts ProbeMp4(const std::string& path);

}  // namespace videolib_test

#pragma once
// H.264 (or H.265) made in the test itself with libx264 (libx265): a moving test pattern encoded
// as Annex B access units, key frames carrying their parameter sets.
#include <cstdint>
#include <vector>

#include "videolib/MediaUnit.h"

namespace videolib_test {

struct H264Options {
  int width = 320;
  int height = 180;
  int fps = 25;
  int gop = 25;  // frames from one key frame to the next
  int bFrames = 0;  // B-frames between references (High profile; units come in decode order)
  int slices = 1;   // slices per picture
  videolib::VideoCodec codec = videolib::VideoCodec::H264;  // H265: libx265, same options
};

// `count` access units in decode order, each stamped with its capture
// (presentation) time; those are 1/fps apart starting at startUs.
std::vector<videolib::MediaUnitPtr> EncodeH264(const H264Options& options, int count,
                                               int64_t startUs = 1000000);

// Audio blocks of 8 kHz sine covering the same time span (20 ms each).
std::vector<videolib::MediaUnitPtr> MakeTone(int64_t startUs, int64_t durationUs, double hz);

}  // namespace videolib_test

#pragma once
// Holes in a camera's recordings: the time between one file's end and the
// next file's start, each set against the camera's outages it overlaps, so
// that a hole is judged by how much longer it was than the camera was away.
//
// Threads: pure logic.
#include <vector>

struct TimeSpan {
  double start = 0;  // seconds, wall clock
  double end = 0;
};

struct RecordingHole {
  TimeSpan span;
  double outage = 0;  // seconds the camera was away during the hole (sum of the outages it overlaps)
  double Excess() const { return span.end - span.start - outage; }
};

// files: one camera's recordings; outages: the same camera's.  Gaps shorter
// than minimum seconds are not holes (a cut at the file limit may leave none
// at all, or a frame's worth).
std::vector<RecordingHole> FindHoles(std::vector<TimeSpan> files, const std::vector<TimeSpan>& outages,
                                     double minimum);

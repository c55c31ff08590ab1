/*
 * Sorted by start, the spans are walked while the latest end so far is tracked, so overlapping or
 * nested files leave no hole.
 */
#include "RecordingHoles.h"

#include <algorithm>

std::vector<RecordingHole> FindHoles(std::vector<TimeSpan> files, const std::vector<TimeSpan>& outages,
                                     double minimum) {
  std::sort(files.begin(), files.end(), [](const TimeSpan& a, const TimeSpan& b) { return a.start < b.start; });
  std::vector<RecordingHole> holes;
  double covered = files.empty() ? 0 : files.front().end;
  for (size_t i = 1; i < files.size(); ++i) {
    const double gap = files[i].start - covered;
    if (gap >= minimum) {
      RecordingHole hole{{covered, files[i].start}, 0};
      for (const TimeSpan& o : outages)
        if (o.start < hole.span.end && o.end > hole.span.start) hole.outage += o.end - o.start;
      holes.push_back(hole);
    }
    // With files 0-10, 2-20 and 15-18, covered stays 20.
    covered = std::max(covered, files[i].end);
  }
  return holes;
}

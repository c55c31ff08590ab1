/*
 * Each .mp4 in the folder is decoded with ReadBack. When the file's name prefix matches a camera,
 * it becomes a wall-clock span that ends at the file's modification time and reaches back by its
 * decoded length plus any time leftOutMs says was left out of it. Gaps left out inside a file are
 * judged against the longest outage overlapping that file. Gaps between files come from FindHoles.
 * CountHole keeps the one tally both kinds share.
 */
#include "RecordingCheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "RecordingReadBack.h"

namespace fs = std::filesystem;

namespace {
// A gap left out inside one file, kept until all spans are known; seconds comes from leftOutMs.
struct ClosedGap {
  int camera;
  TimeSpan file;
  double seconds;
};

void CountHole(RecordingCheck& check, double excess, double allowance) {
  // The first hole sets worstExcess outright, so a negative excess is not masked by the initial 0.
  check.worstExcess = check.holes == 0 ? excess : std::max(check.worstExcess, excess);
  ++check.holes;
  if (excess > allowance) ++check.overAllowance;
}
}  // namespace

RecordingCheck CheckRecordings(const RecordingCheckInput& input) {
  RecordingCheck check;
  std::vector<std::vector<TimeSpan>> spans(input.cameraNames.size());
  std::vector<ClosedGap> closed;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(input.folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".mp4") continue;
    ++check.files;
    const FileFigures f = ReadBack(entry.path().string());
    if (f.clean) ++check.clean;
    else std::printf("    %s: NOT CLEAN (%s)\n", name.c_str(), f.why.c_str());
    // The camera is the name up to its first underscore; a name without one is compared whole.
    const auto camera = std::find(input.cameraNames.begin(), input.cameraNames.end(), name.substr(0, name.find('_')));
    if (camera == input.cameraNames.end()) {
      ++check.foreign;
      continue;
    }
    const int index = int(camera - input.cameraNames.begin());
    struct stat st {};
    // Such a file still counts in files and clean, but adds no span.
    if (::stat(entry.path().c_str(), &st) != 0 || f.pictures == 0) continue;  // no time span to place
    const double end = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
    const auto gap = input.leftOutMs.find(name);
    const double leftOut = gap == input.leftOutMs.end() ? 0 : double(gap->second) / 1000;
    // With modification time 1000.0, 60 s decoded and 2000 ms left out, the span runs from 938.0
    // to 1000.0.
    const TimeSpan file{end - f.seconds - leftOut, end};
    spans[index].push_back(file);
    if (leftOut > 0) closed.push_back({index, file, leftOut});
    check.longest = std::max(check.longest, f.seconds);
    check.longestStep = std::max(check.longestStep, f.longestStep);
  }
  for (const ClosedGap& gap : closed) {
    double away = 0;
    for (const TimeSpan& o : input.outages[size_t(gap.camera)])
      if (o.start < gap.file.end && o.end > gap.file.start) away = std::max(away, o.end - o.start);
    CountHole(check, gap.seconds - away, input.allowance);
    // Every closed gap is printed, whether over the allowance or not.
    std::printf("    %s: %.2f s left out inside one file (the recording went on over an outage of %.2f s)\n",
                input.cameraNames[size_t(gap.camera)].c_str(), gap.seconds, away);
  }
  for (size_t i = 0; i < spans.size(); ++i) {
    for (const RecordingHole& hole : FindHoles(spans[i], input.outages[i], input.minimumHole)) {
      CountHole(check, hole.Excess(), input.allowance);
      // Holes between files are printed only when over the allowance.
      if (hole.Excess() > input.allowance)
        std::printf("    %s: hole of %.2f s with %.2f s away\n", input.cameraNames[i].c_str(),
                    hole.span.end - hole.span.start, hole.outage);
    }
  }
  return check;
}

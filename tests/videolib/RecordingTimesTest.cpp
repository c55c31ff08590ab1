// Time stamps in recordings: a camera clock that jumps (set by the camera,
// corrected by hours, run backwards, repeated) and streams with B-frames,
// whose capture stamps arrive out of order.  Recorded through the real
// recorder and MP4 writer, read back and decoded with libavformat and
// libavcodec.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

#include "H264TestSource.h"
#include "Mp4Probe.h"
#include "TempDir.h"
#include "videolib/Mp4Writer.h"
#include "videolib/PresentationOrder.h"
#include "videolib/Recorder.h"
#include "videolib/SpsReorder.h"
#include "videolib/VideoTimeline.h"

namespace fs = std::filesystem;
using namespace videolib_test;
using videolib::MediaUnit;
using videolib::MediaUnitPtr;

namespace {

// Sound merged into video kept in its own (decode) order: each audio block
// goes before the first video unit stamped after it.
std::vector<MediaUnitPtr> WithSound(const std::vector<MediaUnitPtr>& video,
                                    const std::vector<MediaUnitPtr>& audio) {
  std::vector<MediaUnitPtr> all;
  size_t a = 0;
  for (const auto& v : video) {
    while (a < audio.size() && audio[a]->captureTimeUs < v->captureTimeUs) all.push_back(audio[a++]);
    all.push_back(v);
  }
  all.insert(all.end(), audio.begin() + long(a), audio.end());
  return all;
}

// Records the units through a real recorder into path; false when the writer failed.
bool Record(const std::vector<MediaUnitPtr>& units, const std::string& path) {
  auto writer = std::make_unique<videolib::Mp4Writer>();
  if (!writer->Open(path, *units.front(), 320, 180)) return false;
  videolib::Recorder recorder(std::move(writer));
  for (size_t i = 1; i < units.size(); ++i) recorder.Push(units[i]);
  recorder.Stop();
  return !recorder.Failed() && recorder.DroppedVideoUnits() == 0;
}

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

struct ClockCase {
  const char* name;
  int64_t startUs;    // camera clock at the first unit
  int64_t jumpToUs;   // camera clock after the jump (at unit kJumpAt)
  bool repeat;        // instead of jumping, unit kJumpAt repeats the stamp before it
};

constexpr int kUnits = 150;  // 6 s at 25 frames per second
constexpr int kJumpAt = 60;  // mid group of pictures
constexpr int64_t kNow = 1'765'000'000'000'000;  // December 2025, in µs

TEST(RecordingClock, AJumpingCameraClockLeavesAShortContinuousFileThatDecodesClean) {
  const ClockCase cases[] = {
      {"an hour ahead", kNow, kNow + 40'000LL * kJumpAt + 3'600'000'000LL, false},
      {"a day ahead", kNow, kNow + 40'000LL * kJumpAt + 86'400'000'000LL, false},
      {"1970 to now", 5'000'000, kNow, false},
      {"an hour back", kNow, kNow + 40'000LL * kJumpAt - 3'600'000'000LL, false},
      {"to the end of the clock", kNow, std::numeric_limits<int64_t>::max() - 10'000'000, false},
      {"a repeated stamp", kNow, 0, true},
  };
  const auto source = EncodeH264({320, 180, 25, 25}, kUnits, 0);
  const auto tone = MakeTone(0, 6'000'000, 440);
  const fs::path dir = TempDir("clock");
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The camera clock: source time t becomes start + t, and after the jump
    // continues from jumpTo; sound follows the same clock.
    const int64_t jumpTimeUs = source[kJumpAt]->captureTimeUs;
    auto clock = [&](int64_t t) {
      if (c.repeat) return c.startUs + t;
      return t < jumpTimeUs ? c.startUs + t : c.jumpToUs + (t - jumpTimeUs);
    };
    // Merged as they were captured, then stamped by the camera's clock.
    std::vector<MediaUnitPtr> all;
    MediaUnitPtr lastVideo;
    for (const auto& original : WithSound(source, tone)) {
      auto unit = std::make_shared<MediaUnit>(*original);
      unit->captureTimeUs = clock(original->captureTimeUs);
      if (unit->kind == MediaUnit::Video) {
        if (c.repeat && original == source[kJumpAt]) unit->captureTimeUs = lastVideo->captureTimeUs;
        lastVideo = unit;
      }
      all.push_back(unit);
    }
    const std::string path = (dir / (std::string(c.name) + ".mp4")).string();

    // Recorded in a child, whose peak memory the kernel reports back.
    const long residentBefore = ResidentKiB();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(Record(all, path) ? 0 : 3);
    int status = 0;
    struct rusage usage {};
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_LT(usage.ru_maxrss - residentBefore, 128 * 1024) << "KiB more than before";

    const Mp4Facts facts = ProbeMp4(path);
    ASSERT_TRUE(facts.opened);
    EXPECT_EQ(facts.videoPackets, kUnits);
    EXPECT_EQ(facts.decodedPictures, kUnits);
    EXPECT_EQ(facts.decodeErrors, 0);
    EXPECT_TRUE(facts.decodeTimesIncrease);
    EXPECT_NEAR(facts.lastVideoSeconds, 6.0, 0.2) << "the gap is not in the file";
    EXPECT_LT(facts.lastAudioSeconds, 7.5);
    EXPECT_LT(fs::file_size(path), 2u << 20);
  }
  fs::remove_all(dir);
}

TEST(RecordingClock, DecodeTimesStayOrderedWhateverTheStampsAre) {
  // Wild stamps (jumps both ways, repeats, the ends of the clock) into
  // timelines of several reorder depths: every decode time is distinct,
  // increasing, never after its presentation time, and the file's time line
  // grows by a bounded step.
  std::mt19937_64 random(13);
  for (int depth : {0, 1, 2, 4}) {
    SCOPED_TRACE(depth);
    videolib::VideoTimeline timeline(depth);
    int64_t camera = 0, lastDts = -1, lastPts = 0;
    for (int i = 0; i < 5000; ++i) {
      switch (random() % 8) {
        case 0: camera = int64_t(random()); break;             // anywhere
        case 1: break;                                          // repeated
        case 2: camera -= int64_t(random() % 200'000); break;   // a little back
        default: camera += 40'000; break;
      }
      const auto stamp = timeline.Next(camera);
      ASSERT_GT(stamp.dtsUs, lastDts) << i;
      ASSERT_LE(stamp.dtsUs, stamp.ptsUs) << i;
      ASSERT_LT(stamp.ptsUs, lastPts + 20'000'000) << i;
      lastDts = stamp.dtsUs;
      lastPts = std::max(lastPts, stamp.ptsUs);
    }
  }
}

TEST(RecordingReorder, DepthComesFromTheStreamsParameterSets) {
  struct Case {
    int bFrames;
    int depth;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{3, 2}}) {  // x264's B-pyramid holds two back
    SCOPED_TRACE(c.bFrames);
    H264Options options{160, 96, 25, 25};
    options.bFrames = c.bFrames;
    const auto units = EncodeH264(options, 4);
    EXPECT_EQ(videolib::ReorderDepthOf(units[0]->bytes.data(), units[0]->bytes.size()), c.depth);
  }
  const uint8_t notAnSps[] = {0, 0, 0, 1, 0x67, 0x64};
  EXPECT_EQ(videolib::ReorderDepthOf(notAnSps, sizeof notAnSps), videolib::kMaxReorderDepth)
      << "an unreadable SPS gets the safe answer";
}

// A camera may stamp each unit with its capture time (display order: out of
// order with B-frames) or with a time that rises as it sends them (sending
// order).  Either way the file must present the pictures in display order, a
// frame period apart, with rising decode times and sound alongside, and
// FFmpeg must have nothing to say about its times.
TEST(RecordingReorder, BFramesWithSlicesPlayInDisplayOrderWhateverTheStamping) {
  using videolib::VideoCodec;
  struct Case {
    const char* name;
    VideoCodec codec;
    int bFrames;
    bool sendingOrder;  // else display order
  };
  const Case cases[] = {
      {"H.264, 3 B-frames, display order", VideoCodec::H264, 3, false},
      {"H.264, 3 B-frames, sending order", VideoCodec::H264, 3, true},
      {"H.264, 2 B-frames, sending order", VideoCodec::H264, 2, true},
      {"H.265, 3 B-frames, display order", VideoCodec::H265, 3, false},
      {"H.265, 3 B-frames, sending order", VideoCodec::H265, 3, true},
  };
  const fs::path dir = TempDir("bframes");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    H264Options options{320, 180, 25, 25};
    options.bFrames = c.bFrames;
    options.slices = 4;
    options.codec = c.codec;
    // Stamped with the capture time (display order) by the source.
    const auto captured = EncodeH264(options, 125, kNow);
    bool outOfOrder = false;
    for (size_t i = 1; i < captured.size(); ++i)
      outOfOrder |= captured[i]->captureTimeUs < captured[i - 1]->captureTimeUs;
    ASSERT_TRUE(outOfOrder) << "the source must have B-frames";
    std::vector<MediaUnitPtr> video = captured;
    if (c.sendingOrder) {
      for (size_t i = 0; i < video.size(); ++i) {
        auto unit = std::make_shared<MediaUnit>(*video[i]);
        unit->captureTimeUs = kNow + int64_t(i) * 40'000;
        video[i] = unit;
      }
    }

    const std::string path = (dir / (std::string(c.name) + ".mp4")).string();
    ASSERT_TRUE(Record(WithSound(video, MakeTone(kNow, 5'000'000, 300)), path));
    const Mp4Facts facts = ProbeMp4(path);
    ASSERT_TRUE(facts.opened);
    EXPECT_TRUE(facts.firstVideoKey);
    EXPECT_TRUE(facts.decodeTimesIncrease);
    EXPECT_TRUE(facts.presentationRises);
    EXPECT_EQ(facts.timestampWarnings, 0)
        << (facts.timestampLines.empty() ? "" : facts.timestampLines.front());
    ASSERT_EQ(facts.videoPackets, 125);
    EXPECT_EQ(facts.decodedPictures, 125);
    EXPECT_EQ(facts.decodeErrors, 0);
    // Sample by sample, the file presents each picture at its place in the
    // display order: for both stampings, when the camera captured it.
    for (size_t i = 0; i < captured.size(); ++i)
      ASSERT_NEAR(facts.videoPts[i] - facts.videoPts[0],
                  double(captured[i]->captureTimeUs - captured[0]->captureTimeUs) / 1e6, 0.001)
          << "unit " << i;
    EXPECT_GT(facts.lastAudioSeconds, 4.5);
    EXPECT_NEAR(facts.lastAudioSeconds, facts.lastVideoSeconds, 0.3) << "sound alongside";
  }
  fs::remove_all(dir);
}

TEST(RecordingReorder, UnitsWhoseOrderCannotBeReadKeepTheirStampsAndAreNotHeld) {
  // Damaged units (no slice header to read): each keeps its own stamp, in
  // decode order, at once; nothing waits for an order that never comes.
  videolib::PresentationOrder order(videolib::VideoCodec::H264, 2);
  const uint8_t garbage[] = {0, 0, 1, 0x09, 0x10};
  int64_t stamp = 0;
  for (int i = 0; i < 100; ++i) {
    order.Push(garbage, sizeof garbage, false, 1000 + i);
    ASSERT_TRUE(order.Pop(&stamp)) << i;
    EXPECT_EQ(stamp, 1000 + i);
  }
  EXPECT_EQ(order.Held(), 0u);
}

}  // namespace

// Recording: fragmented MP4 read back with libavformat, time-stamp rebasing,
// a file cut short by a killed process, a disk that fills up, the bounded
// queue that drops whole groups of pictures when the disk is slow, and
// recordings finished off the caller's thread.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "H264TestSource.h"
#include "Mp4Probe.h"
#include "SmallTmpfs.h"
#include "TempDir.h"
#include "support/WaitUntil.h"
#include "videolib/Mp4Writer.h"
#include "videolib/Recorder.h"
#include "videolib/RecordingFinisher.h"

namespace fs = std::filesystem;
using namespace videolib_test;
using videolib::MediaUnit;
using videolib::MediaUnitPtr;

namespace {

// Video and tone audio merged in capture-time order, as the link delivers them.
std::vector<MediaUnitPtr> Interleaved(const std::vector<MediaUnitPtr>& video,
                                      const std::vector<MediaUnitPtr>& audio) {
  std::vector<MediaUnitPtr> all(video);
  all.insert(all.end(), audio.begin(), audio.end());
  std::stable_sort(all.begin(), all.end(), [](const MediaUnitPtr& a, const MediaUnitPtr& b) {
    return a->captureTimeUs < b->captureTimeUs;
  });
  return all;
}

TEST(Mp4Writer, FiveSecondsReadBackWithH264AndAacStartingOnAKeyFrameAtZero) {
  const fs::path dir = TempDir("five");
  const int64_t start = 7'000'000'000;  // an epoch-like camera clock must be rebased to 0
  const auto video = EncodeH264({320, 180, 25, 25}, 125, start);
  const auto all = Interleaved(video, MakeTone(start, 5'000'000, 440));
  videolib::Mp4Writer writer;
  const std::string path = (dir / "five.mp4").string();
  ASSERT_TRUE(writer.Open(path, *all[0], 320, 180));
  for (size_t i = 1; i < all.size(); ++i) ASSERT_TRUE(writer.Write(*all[i]));
  writer.Close();
  const Mp4Facts facts = ProbeMp4(path);
  ASSERT_TRUE(facts.opened);
  EXPECT_TRUE(facts.hasH264);
  EXPECT_TRUE(facts.hasAac);
  EXPECT_TRUE(facts.firstVideoKey);
  EXPECT_EQ(facts.width, 320);
  EXPECT_EQ(facts.videoPackets, 125);
  EXPECT_NEAR(facts.firstVideoSeconds, 0.0, 0.001);
  EXPECT_NEAR(facts.lastVideoSeconds, 5.0, 0.05);
  EXPECT_NEAR(facts.lastAudioSeconds, 5.0, 0.3) << "sound covers the whole picture";
  fs::remove_all(dir);
}

TEST(Mp4Writer, RefusesToStartOnAFrameWithoutParameterSets) {
  const fs::path dir = TempDir("nokey");
  const auto video = EncodeH264({160, 96, 25, 25}, 3);
  videolib::Mp4Writer writer;
  EXPECT_FALSE(writer.Open((dir / "x.mp4").string(), *video[1], 160, 96));
  fs::remove_all(dir);
}

TEST(Mp4Writer, BackwardAndRepeatedTimeStampsStayPlayable) {
  const fs::path dir = TempDir("backward");
  auto video = EncodeH264({160, 96, 25, 25}, 50, 0);
  std::vector<MediaUnitPtr> bent;
  for (size_t i = 0; i < video.size(); ++i) {
    auto copy = std::make_shared<MediaUnit>(*video[i]);
    if (i == 10) copy->captureTimeUs = video[9]->captureTimeUs;            // repeated
    if (i == 20) copy->captureTimeUs = video[5]->captureTimeUs;            // backwards
    if (i == 30) copy->captureTimeUs = video[30]->captureTimeUs + 400000;  // a jump ahead
    bent.push_back(copy);
  }
  videolib::Mp4Writer writer;
  const std::string path = (dir / "bent.mp4").string();
  ASSERT_TRUE(writer.Open(path, *bent[0], 160, 96));
  for (size_t i = 1; i < bent.size(); ++i) ASSERT_TRUE(writer.Write(*bent[i])) << i;
  writer.Close();
  const Mp4Facts facts = ProbeMp4(path);
  EXPECT_EQ(facts.videoPackets, 50) << "no unit lost to a bad stamp";
  EXPECT_GT(facts.lastVideoSeconds, 1.9);
  fs::remove_all(dir);
}

TEST(Mp4Writer, AFileOfAKilledProcessPlaysToWithinASecondOfItsEnd) {
  const fs::path dir = TempDir("killed");
  const std::string path = (dir / "killed.mp4").string();
  const auto video = EncodeH264({320, 180, 25, 25}, 100, 0);  // 4 s
  const auto all = Interleaved(video, MakeTone(0, 4'000'000, 300));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    videolib::Mp4Writer writer;
    if (!writer.Open(path, *all[0], 320, 180)) _exit(3);
    for (size_t i = 1; i < all.size(); ++i) writer.Write(*all[i]);
    raise(SIGKILL);  // no trailer, no close
    _exit(4);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  const Mp4Facts facts = ProbeMp4(path);
  ASSERT_TRUE(facts.opened);
  EXPECT_TRUE(facts.hasH264);
  EXPECT_GE(facts.lastVideoSeconds, 3.0);
  fs::remove_all(dir);
}

// Takes units slowly, as a disk that cannot keep up would.
class SlowSink : public videolib::RecordSink {
 public:
  std::atomic<bool> slow{true};
  std::mutex lock;
  std::vector<MediaUnitPtr> written;
  std::atomic<bool> closed{false};
  bool Write(const MediaUnit& unit) override {
    if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the slow disk's pace
    std::lock_guard<std::mutex> guard(lock);
    written.push_back(std::make_shared<MediaUnit>(unit));
    return true;
  }
  bool Close() override {
    closed = true;
    return true;
  }
};

TEST(Recorder, ASlowDiskDropsWholeGroupsAndMemoryStaysBounded) {
  const auto video = EncodeH264({320, 180, 25, 10}, 200, 0);
  auto sinkOwned = std::make_unique<SlowSink>();
  SlowSink* sink = sinkOwned.get();
  size_t unitBytes = 0;
  for (const auto& u : video) unitBytes = std::max(unitBytes, u->bytes.size());
  // Room for about a dozen units: a real drop is certain, whatever the machine's speed.
  videolib::Recorder recorder(std::move(sinkOwned), 12 * (unitBytes + 64));
  for (const auto& u : video) recorder.Push(u);
  sink->slow = false;
  recorder.Stop();
  EXPECT_TRUE(sink->closed);
  EXPECT_GT(recorder.DroppedVideoUnits(), 0);
  ASSERT_FALSE(sink->written.empty());
  EXPECT_TRUE(sink->written.front()->keyFrame);
  EXPECT_EQ(size_t(recorder.DroppedVideoUnits()) + sink->written.size(), video.size());
  // After every gap the file resumes on a key frame: no frame refers to a lost one.
  std::map<int64_t, size_t> indexOf;
  for (size_t i = 0; i < video.size(); ++i) indexOf[video[i]->captureTimeUs] = i;
  size_t previous = indexOf[sink->written.front()->captureTimeUs];
  for (size_t i = 1; i < sink->written.size(); ++i) {
    const size_t index = indexOf[sink->written[i]->captureTimeUs];
    if (index != previous + 1) {
      EXPECT_TRUE(sink->written[i]->keyFrame) << "resumed at unit " << index;
    }
    previous = index;
  }
}

TEST(Recorder, StopWritesEverythingQueued) {
  const auto video = EncodeH264({160, 96, 25, 25}, 40, 0);
  auto sinkOwned = std::make_unique<SlowSink>();
  SlowSink* sink = sinkOwned.get();
  sink->slow = false;
  videolib::Recorder recorder(std::move(sinkOwned));
  for (const auto& u : video) recorder.Push(u);
  recorder.Stop();
  EXPECT_EQ(sink->written.size(), video.size());
  EXPECT_EQ(recorder.DroppedVideoUnits(), 0);
  recorder.Push(video[0]);  // after Stop: ignored, no crash
}

TEST(Recorder, AFullDiskStopsTheRecordingAndLeavesAFileThatPlaysToItsLastWholeFragment) {
  SmallTmpfs disk(1u << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  const auto video = EncodeH264({640, 360, 25, 25}, 500, 0);  // 20 s: far more than fits
  const auto all = Interleaved(video, MakeTone(0, 20'000'000, 440));
  const std::string path = disk.Path() + "/full.mp4";
  disk.FillUp(64u << 10);
  auto writer = std::make_unique<videolib::Mp4Writer>();
  ASSERT_TRUE(writer->Open(path, *all[0], 640, 360));
  std::atomic<int> failedWith{0}, finished{0};
  videolib::RecorderEvents events;
  events.failed = [&](int error) { failedWith = error; };
  events.finished = [&](int64_t) { finished = failedWith != 0 ? 1 : 2; };
  videolib::Recorder recorder(std::move(writer), 64u << 20, events);
  for (size_t i = 1; i < all.size(); ++i) recorder.Push(all[i]);
  recorder.Stop();
  EXPECT_TRUE(recorder.Failed());
  EXPECT_EQ(failedWith, ENOSPC);
  EXPECT_EQ(finished, 1) << "finished comes once, after failed";
  EXPECT_TRUE(EndsAtWholeBox(path)) << "no half-written fragment at the end";
  const Mp4Facts facts = ProbeMp4(path);
  ASSERT_TRUE(facts.opened);
  EXPECT_TRUE(facts.firstVideoKey);
  EXPECT_GT(facts.videoPackets, 10);
  EXPECT_LT(facts.videoPackets, 500);
  EXPECT_EQ(facts.decodedPictures, facts.videoPackets);
  EXPECT_EQ(facts.decodeErrors, 0);
}

TEST(Recorder, AFileWithoutAWholeFragmentIsRemoved) {
  SmallTmpfs disk(1u << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  const auto video = EncodeH264({320, 180, 25, 25}, 50, 0);
  const std::string path = disk.Path() + "/empty.mp4";
  disk.FillUp();
  {
    videolib::Mp4Writer writer;
    bool ok = writer.Open(path, *video[0], 320, 180);
    for (size_t i = 1; i < video.size() && ok; ++i) ok = writer.Write(*video[i]);
    EXPECT_FALSE(ok && writer.Close());
    EXPECT_EQ(writer.ErrorCode(), ENOSPC);
  }
  EXPECT_FALSE(fs::exists(path)) << "a file with no picture in it is not left behind";
}

// Marks a flag outside itself when closed; each write waits until `open`
// (and fails when it never comes).
class FlagSink : public videolib::RecordSink {
 public:
  FlagSink(std::atomic<bool>* closed, const std::atomic<bool>* open) : closed_(closed), open_(open) {}
  bool Write(const MediaUnit&) override { return WaitUntil([this] { return open_->load(); }); }
  bool Close() override {
    *closed_ = true;
    return true;
  }

 private:
  std::atomic<bool>* closed_;
  const std::atomic<bool>* open_;
};

TEST(RecordingFinisher, AnnouncesAnEndOnlyWhenThatFileAndEveryEarlierOneAreComplete) {
  const auto video = EncodeH264({160, 96, 25, 25}, 30, 0);
  std::atomic<bool> closed[2] = {false, false};
  std::mutex doneLock;
  std::vector<std::pair<bool, bool>> seen;  // both closed flags at each announcement
  videolib::RecordingFinisher finisher([&] {
    std::lock_guard<std::mutex> guard(doneLock);
    seen.emplace_back(closed[0].load(), closed[1].load());
  });
  finisher.Start();  // as a camera does when its recording starts; Add must not start a second thread
  // The first file (cut for a size change, no announcement) cannot be written
  // until the gate opens; the second ends the recording and is written at once.
  std::atomic<bool> gate{false}, always{true};
  auto first = std::make_unique<videolib::Recorder>(std::make_unique<FlagSink>(&closed[0], &gate));
  auto second = std::make_unique<videolib::Recorder>(std::make_unique<FlagSink>(&closed[1], &always));
  for (const auto& u : video) {
    first->Push(u);
    second->Push(u);
  }
  // Add returns with the disk still blocked: the waiting is the finisher thread's.
  finisher.Add(std::move(first), false);
  finisher.Add(std::move(second), true);
  EXPECT_TRUE(WaitUntil([&] { return closed[1].load(); })) << "the second file was never closed";
  {
    std::lock_guard<std::mutex> guard(doneLock);
    EXPECT_TRUE(seen.empty()) << "the second file is complete, the first is not";
  }
  gate = true;
  finisher.Shutdown();
  EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, true}}));
}

TEST(RecordingFinisher, StartedWithNothingToFinishItEndsAtShutdownWithoutAnnouncing) {
  // A camera that recorded without a file cut is released with its finisher
  // idle: the release must not wait on it, nor report an end nobody asked for.
  int announced = 0;
  {
    videolib::RecordingFinisher finisher([&] { ++announced; });
    finisher.Start();
    finisher.Start();
  }
  EXPECT_EQ(announced, 0);
}

}  // namespace

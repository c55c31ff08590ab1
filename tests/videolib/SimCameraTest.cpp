// The library against the real simulator over the real link: pictures,
// frame information, snapshot, recordings, IOCtrl and the decoded queue.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "SimCameraFixture.h"

namespace fs = std::filesystem;
using namespace videolib_test;

namespace {

// Besides the picture size, this checks that the state history runs from connecting to connected
// with a running channel; states in between are not checked.
TEST_F(SimCamera, ConnectsAndShowsHdPicturesWithTheCameraStatus) {
  CamSession cam("Hall", kUid, kPass);
  int state = 0;
  // StateName turns the last state into text, so a failed open says where it stopped.
  ASSERT_TRUE(cam.Open(kConnectMs, &state)) << CamSession::StateName(state);
  ASSERT_TRUE(cam.WaitPictures(10, kConnectMs));
  EXPECT_EQ(cam.LastWidth(), 1280);
  EXPECT_EQ(cam.LastHeight(), 720);
  EXPECT_EQ(apiCameraGetConnectionStateOfChannel(cam.Handle(), 0), CONNECTION_STATE_CONNECTED);
  const auto history = cam.History();
  ASSERT_FALSE(history.empty());
  EXPECT_EQ(history.front().linkState, CONNECTION_STATE_CONNECTING);
  EXPECT_EQ(history.back().linkState, CONNECTION_STATE_CONNECTED);
  EXPECT_EQ(history.back().channelState, CHANNEL_STATE_RUNNING);
  VelmorDeviceInfo info{};
  // The call must return 1 before the status fields are compared.
  ASSERT_EQ(apiCameraGetDeviceInfo(cam.Handle(), &info), 1);
  EXPECT_EQ(info.battery, 100);
  EXPECT_EQ(info.signal, 80);
  // The picture object paints what arrived.
  std::vector<uint32_t> pane(480 * 270, 0);
  // 480 pixels of 4 bytes each give a row stride of 1920 bytes; the rect covers the whole surface.
  VelmorSurface surface{reinterpret_cast<uint8_t*>(pane.data()), 480 * 4, 480, 270};
  VelmorRect rect{0, 0, 480, 270};
  EXPECT_EQ(apiVideoPictureShow(cam.Picture(), &surface, &rect), 1);
  // 135*480+240 = 65040 is the centre pixel; the buffer starts zeroed, so a non-zero value there
  // proves pixels were painted, not only that the call succeeded.
  EXPECT_NE(pane[270 / 2 * 480 + 240], 0u);
}

TEST_F(SimCamera, DecodedQueueModeQueuesPicturesOnlyWhenSwitchedOn) {
  CamSession cam("Hall", kUid, kPass);
  // Checked before Open, on a fresh object.
  EXPECT_EQ(apiCameraGetDecodedQueue(cam.Handle()), 0) << "off by default";
  int state = 0;
  ASSERT_TRUE(cam.Open(kConnectMs, &state));
  ASSERT_TRUE(cam.WaitPictures(3, kConnectMs));
  // With the queue off, pictures still reach the callback (WaitPictures passed) yet none are
  // queued.
  EXPECT_EQ(apiGetDecVideoDataCount(cam.Handle()), 0);
  EXPECT_EQ(apiGetDecVideoData(cam.Handle()), nullptr);
  apiCameraSetDecodedQueue(cam.Handle(), 1);
  // The pump's wait: woken by the queue, it returns with the pictures asked for.
  ASSERT_TRUE(PollUntil([&] { return apiWaitDecVideoData(cam.Handle(), 3, 1000) >= 3; }, kConnectMs));
  CRecvDataUnit* unit = apiGetDecVideoData(cam.Handle());
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->width, 1280);
  EXPECT_EQ(unit->height, 720);
  // 1280*720*3/2 = 1382400 bytes, the size of a 4:2:0 picture.
  EXPECT_EQ(unit->size, 1280 * 720 * 3 / 2);
  EXPECT_NE(unit->pixels, nullptr);
  // Nobody takes pictures for a while: the queue stays bounded.
  const int64_t seen = cam.Pictures();
  // The unit taken above stays held while 20 more pictures arrive, and the count must still be at
  // most 8.
  ASSERT_TRUE(cam.WaitPictures(seen + 20, kConnectMs));
  EXPECT_LE(apiGetDecVideoDataCount(cam.Handle()), 8);
  // Removing takes the pointer by address and must null it, so the caller cannot reuse the unit.
  apiRemoveDecVideoData(cam.Handle(), &unit);
  EXPECT_EQ(unit, nullptr);
  apiCameraSetDecodedQueue(cam.Handle(), 0);
  EXPECT_EQ(apiGetDecVideoDataCount(cam.Handle()), 0);
  EXPECT_EQ(apiWaitDecVideoData(cam.Handle(), 1, 1000), 0) << "the queue is off: nothing to wait for";
}

TEST_F(SimCamera, FrameInformationFollowsTheStreamQuality) {
  CamSession cam("Hall", kUid2, kPass2);
  int state = 0;
  ASSERT_TRUE(cam.Open(kConnectMs, &state));
  ASSERT_TRUE(PollUntil([&] { return cam.InfoHeight() == 720; }, kConnectMs));
  auto setQuality = [&](int32_t quality) {
    // The quality sits in one byte at offset 4, so the uint8_t cast keeps only values up to 255.
    uint8_t payload[8] = {0, 0, 0, 0, uint8_t(quality), 0, 0, 0};
    // 1 means the request was sent; before Open the same call returns 0.
    EXPECT_EQ(apiCameraSendIOCtrlData(cam.Handle(), 0, 0x320, payload, sizeof payload), 1);
  };
  setQuality(3);  // standard definition
  EXPECT_TRUE(PollUntil([&] { return cam.InfoHeight() == 360; }, kConnectMs));
  EXPECT_TRUE(PollUntil([&] { return cam.LastHeight() == 360; }, kConnectMs));
  // The simulator is shared by the suite, so leaving standard definition would change the heights
  // later tests see.
  setQuality(2);  // back to high definition for the other tests
  EXPECT_TRUE(PollUntil([&] { return cam.InfoHeight() == 720; }, kConnectMs));
}

TEST_F(SimCamera, AQualitySwitchDuringARecordingContinuesInANewFile) {
  const fs::path dir = TempDir("switch");
  CamSession cam("Yard", kUid2, kPass2);
  int state = 0;
  ASSERT_TRUE(cam.Open(kConnectMs, &state));
  // Waiting for 720 first makes the recording begin in high definition even if an earlier test
  // left the camera otherwise.
  ASSERT_TRUE(PollUntil([&] { return cam.LastHeight() == 720; }, kConnectMs));
  ASSERT_EQ(apiCameraStartRecordingForMP4(cam.Handle(), dir.c_str(), 1280, 720), RECORD_STARTED);
  const int64_t seen = cam.Pictures();
  // 25 pictures at the camera's 25 fps is about one second of high-definition video before the
  // switch.
  ASSERT_TRUE(cam.WaitPictures(seen + 25, kConnectMs));
  uint8_t sd[8] = {0, 0, 0, 0, 3, 0, 0, 0}, hd[8] = {0, 0, 0, 0, 2, 0, 0, 0};
  apiCameraSendIOCtrlData(cam.Handle(), 0, 0x320, sd, 8);
  ASSERT_TRUE(PollUntil([&] { return cam.LastHeight() == 360; }, kConnectMs));
  const int64_t sdSeen = cam.Pictures();
  ASSERT_TRUE(cam.WaitPictures(sdSeen + 25, kConnectMs));
  apiCameraStopRecording(cam.Handle());
  ASSERT_TRUE(cam.WaitRecordingsEnded(1, kConnectMs)) << "both files are complete";
  // Restored before probing, since the camera is shared with later tests.
  apiCameraSendIOCtrlData(cam.Handle(), 0, 0x320, hd, 8);
  std::vector<int> heights;
  // Every file in the folder is probed; sorted heights of exactly 360 and 720 show the switch
  // split the recording into two files, each starting at a key frame.
  for (const auto& entry : fs::directory_iterator(dir)) {
    const Mp4Facts facts = ProbeMp4(entry.path().string());
    EXPECT_TRUE(facts.firstVideoKey) << entry.path();
    heights.push_back(facts.height);
  }
  std::sort(heights.begin(), heights.end());
  EXPECT_EQ(heights, (std::vector<int>{360, 720}));
  fs::remove_all(dir);
}

TEST_F(SimCamera, SnapshotIsAJpegOfThePictureSize) {
  const fs::path dir = TempDir("snap");
  // The name holds an upward path step; the parent_path check below proves the snapshot still
  // lands in dir.
  CamSession cam("Hall/../x", kUid, kPass);
  EXPECT_EQ(apiCameraSnapshot(cam.Handle(), 0, dir.c_str()), 0) << "no picture yet";
  int state = 0;
  ASSERT_TRUE(cam.Open(kConnectMs, &state));
  ASSERT_TRUE(cam.WaitPictures(1, kConnectMs));
  // A folder that does not exist also gives 0.
  EXPECT_EQ(apiCameraSnapshot(cam.Handle(), 0, (dir / "missing").c_str()), 0);
  ASSERT_NE(apiCameraSnapshot(cam.Handle(), 0, dir.c_str()), 0);
  char path[1024] = {0};
  // 1 means the last snapshot's path was copied into the buffer.
  ASSERT_EQ(apiCameraGetSnapshotPath(cam.Handle(), path, sizeof path), 1);
  EXPECT_EQ(fs::path(path).parent_path(), dir) << "the name cannot walk out of the folder";
  const Mp4Facts facts = ProbeMp4(path);  // libavformat reads JPEG files as well
  EXPECT_TRUE(facts.opened);
  std::ifstream file(path, std::ios::binary);
  unsigned char soi[2] = {0, 0};
  file.read(reinterpret_cast<char*>(soi), 2);
  // 0xFF 0xD8 is the JPEG start-of-image marker, confirming the format apart from the probe.
  EXPECT_EQ(soi[0], 0xff);
  EXPECT_EQ(soi[1], 0xd8);
  fs::remove_all(dir);
}

TEST_F(SimCamera, FiveSecondRecordingHasVideoAndAudioFromAKeyFrame) {
  const fs::path dir = TempDir("rec");
  CamSession cam("Hall", kUid, kPass);
  EXPECT_EQ(apiCameraStartRecordingForMP4(cam.Handle(), dir.c_str(), 1280, 720), RECORD_REFUSED)
      << "no picture yet";
  int state = 0;
  ASSERT_TRUE(cam.Open(kConnectMs, &state));
  ASSERT_TRUE(cam.WaitPictures(1, kConnectMs));
  // A missing folder is refused as well, even with pictures arriving.
  EXPECT_EQ(apiCameraStartRecordingForMP4(cam.Handle(), (dir / "none").c_str(), 1280, 720),
            RECORD_REFUSED);
  ASSERT_EQ(apiCameraStartRecordingForMP4(cam.Handle(), dir.c_str(), 1280, 720), RECORD_STARTED);
  EXPECT_EQ(apiCameraStartRecordingForMP4(cam.Handle(), dir.c_str(), 1280, 720), RECORD_REFUSED)
      << "already recording";
  // Sleeping ties the file length to wall time, which the check of 5.0 s within 1.0 s relies on.
  std::this_thread::sleep_for(std::chrono::seconds(5));  // the five seconds the file must hold
  char path[1024] = {0};
  // Read before the stop, while it still names the running recording.
  ASSERT_EQ(apiCameraGetRecordingPath(cam.Handle(), path, sizeof path), 1);
  apiCameraStopRecording(cam.Handle());
  // The stop hands the file to a library thread: a new recording starts at
  // once while the first file is finished, and both end complete.
  ASSERT_EQ(apiCameraStartRecordingForMP4(cam.Handle(), dir.c_str(), 1280, 720), RECORD_STARTED);
  char second[1024] = {0};
  ASSERT_EQ(apiCameraGetRecordingPath(cam.Handle(), second, sizeof second), 1);
  // The new recording gets another file name, so it cannot overwrite the file still being
  // finished.
  EXPECT_STRNE(second, path);
  // 30 pictures at 25 fps is a little over a second, which the second file's check of at least 1.0
  // s relies on.
  ASSERT_TRUE(cam.WaitPictures(cam.Pictures() + 30, kConnectMs));
  apiCameraStopRecording(cam.Handle());
  // Both ends are awaited before either file is probed, so none is read while still being written.
  ASSERT_TRUE(cam.WaitRecordingsEnded(2, kConnectMs));
  const Mp4Facts again = ProbeMp4(second);
  EXPECT_TRUE(again.firstVideoKey);
  EXPECT_EQ(again.decodeErrors, 0);
  EXPECT_GE(again.lastVideoSeconds, 1.0);
  const Mp4Facts facts = ProbeMp4(path);
  ASSERT_TRUE(facts.opened);
  EXPECT_TRUE(facts.hasH264);
  EXPECT_TRUE(facts.hasAac);
  EXPECT_TRUE(facts.firstVideoKey);
  EXPECT_EQ(facts.width, 1280);
  EXPECT_NEAR(facts.lastVideoSeconds, 5.0, 1.0);
  EXPECT_EQ(facts.decodeErrors, 0);
  EXPECT_TRUE(facts.decodeTimesIncrease);
  fs::remove_all(dir);
}

TEST_F(SimCamera, ARecordingProcessKilledAfterFourSecondsLeavesAPlayableFile) {
  const fs::path dir = TempDir("kill");
  // The recorder is a separate process so SIGKILL can end it without any chance to finish the
  // file; 60 seconds is far longer than the test waits.
  const RavikCamRecording cam = StartRavikCamRecording(sim_->LinkServer(), "60", dir.string());
  ASSERT_GT(cam.pid, 0);
  // Wait for the "recording PATH" line.
  const std::string seen = ReadFirstLine(cam.output);
  ::close(cam.output);
  // rfind from position 0 checks that the output begins with "recording ".
  ASSERT_EQ(seen.rfind("recording ", 0), 0u) << seen;
  // 10 is the length of "recording ", so the path is the rest of the line up to the newline.
  const std::string path = seen.substr(10, seen.find('\n') - 10);
  std::this_thread::sleep_for(std::chrono::seconds(4));  // the four seconds before the kill
  ::kill(cam.pid, SIGKILL);
  int status = 0;
  ::waitpid(cam.pid, &status, 0);
  const Mp4Facts facts = ProbeMp4(path);
  ASSERT_TRUE(facts.opened) << path;
  EXPECT_TRUE(facts.hasH264);
  EXPECT_TRUE(facts.firstVideoKey);
  // 3.0 to 5.5 s around the four-second kill allows for start-up time and pictures not yet
  // written.
  EXPECT_GE(facts.lastVideoSeconds, 3.0);
  EXPECT_LE(facts.lastVideoSeconds, 5.5);
  fs::remove_all(dir);
}

TEST_F(SimCamera, GetSettingsRoundTripReturns460Bytes) {
  CamSession cam("Hall", kUid, kPass);
  uint8_t payload[4] = {0, 0, 0, 0};
  // Before Open the request is rejected with 0.
  EXPECT_EQ(apiCameraSendIOCtrlData(cam.Handle(), 0, 0x841, payload, 4), 0) << "not connected";
  int state = 0;
  ASSERT_TRUE(cam.Open(kConnectMs, &state));
  ASSERT_EQ(apiCameraSendIOCtrlData(cam.Handle(), 0, 0x841, payload, 4), 1);
  IoAnswer answer;
  // The answer arrives on its own; WaitAnswer waits up to kConnectMs for it.
  ASSERT_TRUE(cam.WaitAnswer(&answer, kConnectMs));
  EXPECT_EQ(answer.type, 0x842u);
  EXPECT_EQ(answer.payload.size(), 460u);
  // The length of 70000 is rejected with 0, so the null payload is never read.
  EXPECT_EQ(apiCameraSendIOCtrlData(cam.Handle(), 0, 0x841, nullptr, 70000), 0) << "over the limit";
}

}  // namespace

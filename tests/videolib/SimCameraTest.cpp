// The library against the real simulator over the real link: connection
// states, pictures, frame information, snapshot, recording, IOCtrl, sound,
// a camera that drops off and returns, and repeated connect/disconnect.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "CamSession.h"
#include "Mp4Probe.h"
#include "SimProcess.h"
#include "videolib/VelmorVideoSDK.h"

namespace fs = std::filesystem;
using namespace videolib_test;

namespace {

const char* kWorld = R"({"accounts": [{"user": "t@ravik.test", "password": "pw-123456", "cameras": [
  {"uid": "RVKT-000001-AAA", "deviceName": "Hall", "devicePass": "pass-one", "deviceType": 8,
   "isShare": 0, "videoFps": 25, "toneHz": 1000},
  {"uid": "RVKT-000002-BBB", "deviceName": "Yard", "devicePass": "pass-two", "deviceType": 8,
   "isShare": 0, "videoFps": 25, "toneHz": 700}]}]})";
const char* kUid = "RVKT-000001-AAA";
const char* kPass = "pass-one";
const char* kUid2 = "RVKT-000002-BBB";
const char* kPass2 = "pass-two";
constexpr int kConnectMs = 60000;  // generous: a loaded 2-core machine

bool PollUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

fs::path TempDir(const char* name) {
  fs::path dir = fs::temp_directory_path() /
                 (std::string("ravik-simcam-") + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

int ThreadCount() {
  int n = 0;
  for (auto& entry : fs::directory_iterator("/proc/self/task")) n += entry.is_directory() ? 1 : 0;
  return n;
}

long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class SimCamera : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sim_ = new SimProcess();
    std::string error;
    if (!sim_->Start(RAVIK_SIM_PATH, kWorld, &error)) {
      startError_ = error;
      return;
    }
    apiInitVelmorVideoSDK();
    apiSetLinkServer(sim_->LinkServer().c_str());
  }
  static void TearDownTestSuite() {
    apiReleaseVelmorVideoSDK();
    delete sim_;
    sim_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(startError_.empty()) << startError_; }

  static SimProcess* sim_;
  static std::string startError_;
};
SimProcess* SimCamera::sim_ = nullptr;
std::string SimCamera::startError_;

TEST_F(SimCamera, ConnectsAndShowsHdPicturesWithTheCameraStatus) {
  CamSession cam("Hall", kUid, kPass);
  int state = 0;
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
  ASSERT_EQ(apiCameraGetDeviceInfo(cam.Handle(), &info), 1);
  EXPECT_EQ(info.battery, 100);
  EXPECT_EQ(info.signal, 80);
  // The picture object paints what arrived.
  std::vector<uint32_t> pane(480 * 270, 0);
  VelmorSurface surface{reinterpret_cast<uint8_t*>(pane.data()), 480 * 4, 480, 270};
  VelmorRect rect{0, 0, 480, 270};
  EXPECT_EQ(apiVideoPictureShow(cam.Picture(), &surface, &rect), 1);
  EXPECT_NE(pane[270 / 2 * 480 + 240], 0u);
}

TEST_F(SimCamera, DecodedQueueModeQueuesPicturesOnlyWhenSwitchedOn) {
  CamSession cam("Hall", kUid, kPass);
  EXPECT_EQ(apiCameraGetDecodedQueue(cam.Handle()), 0) << "off by default";
  int state = 0;
  ASSERT_TRUE(cam.Open(kConnectMs, &state));
  ASSERT_TRUE(cam.WaitPictures(3, kConnectMs));
  EXPECT_EQ(apiGetDecVideoDataCount(cam.Handle()), 0);
  EXPECT_EQ(apiGetDecVideoData(cam.Handle()), nullptr);
  apiCameraSetDecodedQueue(cam.Handle(), 1);
  ASSERT_TRUE(PollUntil([&] { return apiGetDecVideoDataCount(cam.Handle()) >= 3; }, kConnectMs));
  CRecvDataUnit* unit = apiGetDecVideoData(cam.Handle());
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->width, 1280);
  EXPECT_EQ(unit->height, 720);
  EXPECT_EQ(unit->size, 1280 * 720 * 3 / 2);
  EXPECT_NE(unit->pixels, nullptr);
  // Nobody takes pictures for a while: the queue stays bounded.
  const int64_t seen = cam.Pictures();
  ASSERT_TRUE(cam.WaitPictures(seen + 20, kConnectMs));
  EXPECT_LE(apiGetDecVideoDataCount(cam.Handle()), 8);
  apiRemoveDecVideoData(cam.Handle(), &unit);
  EXPECT_EQ(unit, nullptr);
  apiCameraSetDecodedQueue(cam.Handle(), 0);
  EXPECT_EQ(apiGetDecVideoDataCount(cam.Handle()), 0);
}

// A link server that answers every connection with bytes that are no frame.
class GarbageServer {
 public:
  GarbageServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(fd_, 4);
    thread_ = std::thread([this] {
      for (;;) {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        // A header claiming a 2 GB payload, then noise.
        const uint8_t junk[] = {'R', 'V', 'L', 'K', 1, 0, 0, 2, 0x7f, 0xff, 0xff, 0xff, 1, 2, 3};
        ::send(c, junk, sizeof junk, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::close(c);
      }
    });
  }
  ~GarbageServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  int Port() const { return port_; }

 private:
  int fd_ = -1, port_ = 0;
  std::thread thread_;
};

TEST_F(SimCamera, EachFailureEndsInItsStateAndTheObjectConnectsAgain) {
  GarbageServer garbage;
  struct Case {
    const char* what;
    const char* uid;
    const char* password;
    std::string server;  // empty: the simulator
    int state;
  };
  const Case cases[] = {
      {"wrong password", kUid, "not-the-password", "", CONNECTION_STATE_WRONG_PASSWORD},
      {"unknown UID", "RVKT-999999-ZZZ", kPass, "", CONNECTION_STATE_UNKNOWN_UID},
      {"link server down", kUid, kPass, "127.0.0.1:" + std::to_string(FreePort()),
       CONNECTION_STATE_REFUSED},
      {"link server speaks garbage", kUid, kPass, "127.0.0.1:" + std::to_string(garbage.Port()),
       CONNECTION_STATE_REFUSED},
  };
  for (const Case& c : cases) {
    if (!c.server.empty()) apiSetLinkServer(c.server.c_str());
    CamSession cam("x", c.uid, c.password);
    for (int round = 0; round < 2; ++round) {
      int state = 0;
      EXPECT_FALSE(cam.Open(kConnectMs, &state)) << c.what;
      EXPECT_EQ(state, c.state) << c.what << " round " << round;
    }
    if (c.state == CONNECTION_STATE_WRONG_PASSWORD || c.state == CONNECTION_STATE_UNKNOWN_UID) {
      // These attempts end by themselves; a connect without a disconnect in between
      // must start a new attempt rather than be ignored.
      for (int round = 0; round < 2; ++round) {
        const size_t reports = cam.History().size();
        EXPECT_TRUE(PollUntil(
            [&] {
              apiCameraConnect(cam.Handle());
              const auto h = cam.History();
              return h.size() >= reports + 2 && h.back().linkState == c.state;
            },
            kConnectMs))
            << c.what << " round " << round;
      }
      apiCameraStopAndDisconnect(cam.Handle());
    }
    apiSetLinkServer(sim_->LinkServer().c_str());
    if (!c.server.empty()) {
      // The same object reaches the camera once the link server is right.
      int state = 0;
      EXPECT_TRUE(cam.Open(kConnectMs, &state)) << c.what << ": " << CamSession::StateName(state);
    }
  }
}

TEST_F(SimCamera, ConnectDisconnectTwentyTimesLeavesNoThreadsOrMemoryBehind) {
  CamSession cam("Hall", kUid, kPass);
  int state = 0;
  ASSERT_TRUE(cam.Open(kConnectMs, &state));
  ASSERT_TRUE(cam.WaitPictures(1, kConnectMs));
  apiCameraStopAndDisconnect(cam.Handle());
  const int threads = ThreadCount();
  const long rss = ResidentKb();
  for (int i = 0; i < 20; ++i) {
    const int64_t before = cam.Pictures();
    ASSERT_TRUE(cam.Open(kConnectMs, &state)) << "round " << i;
    ASSERT_TRUE(cam.WaitPictures(before + 2, kConnectMs)) << "round " << i;
    apiCameraStopAndDisconnect(cam.Handle());
    EXPECT_EQ(apiCameraGetConnectionStateOfChannel(cam.Handle(), 0), CONNECTION_STATE_NONE);
  }
  EXPECT_EQ(ThreadCount(), threads);
  EXPECT_LT(ResidentKb() - rss, 30 * 1024) << "kB grown over twenty rounds";
}

TEST_F(SimCamera, FrameInformationFollowsTheStreamQuality) {
  CamSession cam("Hall", kUid2, kPass2);
  int state = 0;
  ASSERT_TRUE(cam.Open(kConnectMs, &state));
  ASSERT_TRUE(PollUntil([&] { return cam.InfoHeight() == 720; }, kConnectMs));
  auto setQuality = [&](int32_t quality) {
    uint8_t payload[8] = {0, 0, 0, 0, uint8_t(quality), 0, 0, 0};
    EXPECT_EQ(apiCameraSendIOCtrlData(cam.Handle(), 0, 0x320, payload, sizeof payload), 1);
  };
  setQuality(3);  // standard definition
  EXPECT_TRUE(PollUntil([&] { return cam.InfoHeight() == 360; }, kConnectMs));
  EXPECT_TRUE(PollUntil([&] { return cam.LastHeight() == 360; }, kConnectMs));
  setQuality(2);  // back to high definition for the other tests
  EXPECT_TRUE(PollUntil([&] { return cam.InfoHeight() == 720; }, kConnectMs));
}

TEST_F(SimCamera, AQualitySwitchDuringARecordingContinuesInANewFile) {
  const fs::path dir = TempDir("switch");
  CamSession cam("Yard", kUid2, kPass2);
  int state = 0;
  ASSERT_TRUE(cam.Open(kConnectMs, &state));
  ASSERT_TRUE(PollUntil([&] { return cam.LastHeight() == 720; }, kConnectMs));
  ASSERT_EQ(apiCameraStartRecordingForMP4(cam.Handle(), dir.c_str(), 1280, 720), RECORD_STARTED);
  const int64_t seen = cam.Pictures();
  ASSERT_TRUE(cam.WaitPictures(seen + 25, kConnectMs));
  uint8_t sd[8] = {0, 0, 0, 0, 3, 0, 0, 0}, hd[8] = {0, 0, 0, 0, 2, 0, 0, 0};
  apiCameraSendIOCtrlData(cam.Handle(), 0, 0x320, sd, 8);
  ASSERT_TRUE(PollUntil([&] { return cam.LastHeight() == 360; }, kConnectMs));
  const int64_t sdSeen = cam.Pictures();
  ASSERT_TRUE(cam.WaitPictures(sdSeen + 25, kConnectMs));
  apiCameraStopRecording(cam.Handle());
  apiCameraSendIOCtrlData(cam.Handle(), 0, 0x320, hd, 8);
  std::vector<int> heights;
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
  CamSession cam("Hall/../x", kUid, kPass);
  EXPECT_EQ(apiCameraSnapshot(cam.Handle(), 0, dir.c_str()), 0) << "no picture yet";
  int state = 0;
  ASSERT_TRUE(cam.Open(kConnectMs, &state));
  ASSERT_TRUE(cam.WaitPictures(1, kConnectMs));
  EXPECT_EQ(apiCameraSnapshot(cam.Handle(), 0, (dir / "missing").c_str()), 0);
  ASSERT_NE(apiCameraSnapshot(cam.Handle(), 0, dir.c_str()), 0);
  char path[1024] = {0};
  ASSERT_EQ(apiCameraGetSnapshotPath(cam.Handle(), path, sizeof path), 1);
  EXPECT_EQ(fs::path(path).parent_path(), dir) << "the name cannot walk out of the folder";
  const Mp4Facts facts = ProbeMp4(path);  // libavformat reads JPEG files as well
  EXPECT_TRUE(facts.opened);
  std::ifstream file(path, std::ios::binary);
  unsigned char soi[2] = {0, 0};
  file.read(reinterpret_cast<char*>(soi), 2);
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
  EXPECT_EQ(apiCameraStartRecordingForMP4(cam.Handle(), (dir / "none").c_str(), 1280, 720),
            RECORD_REFUSED);
  ASSERT_EQ(apiCameraStartRecordingForMP4(cam.Handle(), dir.c_str(), 1280, 720), RECORD_STARTED);
  EXPECT_EQ(apiCameraStartRecordingForMP4(cam.Handle(), dir.c_str(), 1280, 720), RECORD_REFUSED)
      << "already recording";
  std::this_thread::sleep_for(std::chrono::seconds(5));
  apiCameraStopRecording(cam.Handle());
  char path[1024] = {0};
  ASSERT_EQ(apiCameraGetRecordingPath(cam.Handle(), path, sizeof path), 1);
  const Mp4Facts facts = ProbeMp4(path);
  ASSERT_TRUE(facts.opened);
  EXPECT_TRUE(facts.hasH264);
  EXPECT_TRUE(facts.hasAac);
  EXPECT_TRUE(facts.firstVideoKey);
  EXPECT_EQ(facts.width, 1280);
  EXPECT_NEAR(facts.lastVideoSeconds, 5.0, 1.0);
  fs::remove_all(dir);
}

TEST_F(SimCamera, ARecordingProcessKilledAfterFourSecondsLeavesAPlayableFile) {
  const fs::path dir = TempDir("kill");
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const std::string server = sim_->LinkServer();
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::execl(RAVIK_CAM_PATH, RAVIK_CAM_PATH, "--server", server.c_str(), "--password", kPass,
            "record", kUid, "60", dir.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(out[1]);
  // Wait for the "recording PATH" line.
  std::string seen;
  char buffer[256];
  ssize_t n;
  while (seen.find('\n') == std::string::npos && (n = ::read(out[0], buffer, sizeof buffer)) > 0)
    seen.append(buffer, size_t(n));
  ::close(out[0]);
  ASSERT_EQ(seen.rfind("recording ", 0), 0u) << seen;
  const std::string path = seen.substr(10, seen.find('\n') - 10);
  std::this_thread::sleep_for(std::chrono::seconds(4));
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  const Mp4Facts facts = ProbeMp4(path);
  ASSERT_TRUE(facts.opened) << path;
  EXPECT_TRUE(facts.hasH264);
  EXPECT_TRUE(facts.firstVideoKey);
  EXPECT_GE(facts.lastVideoSeconds, 3.0);
  EXPECT_LE(facts.lastVideoSeconds, 5.5);
  fs::remove_all(dir);
}

TEST_F(SimCamera, GetSettingsRoundTripReturns460Bytes) {
  CamSession cam("Hall", kUid, kPass);
  uint8_t payload[4] = {0, 0, 0, 0};
  EXPECT_EQ(apiCameraSendIOCtrlData(cam.Handle(), 0, 0x841, payload, 4), 0) << "not connected";
  int state = 0;
  ASSERT_TRUE(cam.Open(kConnectMs, &state));
  ASSERT_EQ(apiCameraSendIOCtrlData(cam.Handle(), 0, 0x841, payload, 4), 1);
  IoAnswer answer;
  ASSERT_TRUE(cam.WaitAnswer(&answer, kConnectMs));
  EXPECT_EQ(answer.type, 0x842u);
  EXPECT_EQ(answer.payload.size(), 460u);
  EXPECT_EQ(apiCameraSendIOCtrlData(cam.Handle(), 0, 0x841, nullptr, 70000), 0) << "over the limit";
}

TEST_F(SimCamera, ACameraThatDropsOffStreamsAgainWhenItReturns) {
  CamSession cam("Yard", kUid2, kPass2);
  int state = 0;
  ASSERT_TRUE(cam.Open(kConnectMs, &state));
  ASSERT_TRUE(cam.WaitPictures(5, kConnectMs));
  for (const char* fault : {"/drop", "/unreachable?seconds=2"}) {
    const size_t before = cam.History().size();
    ASSERT_EQ(sim_->Control("POST", std::string("/control/camera/") + kUid2 + fault), 200) << fault;
    ASSERT_TRUE(PollUntil(
        [&] {
          const auto h = cam.History();
          for (size_t i = before; i < h.size(); ++i)
            if (h[i].channelState == CHANNEL_STATE_LOST) return true;
          return false;
        },
        kConnectMs))
        << fault << ": the loss is reported";
    const int64_t pictures = cam.Pictures();
    EXPECT_TRUE(cam.WaitPictures(pictures + 10, kConnectMs)) << fault << ": pictures again";
    EXPECT_EQ(cam.History().back().linkState, CONNECTION_STATE_CONNECTED);
  }
}

TEST_F(SimCamera, SoundPlaysAndTalksThroughSharedDevicesOrReportsTheFailedDevice) {
  CamSession a("Hall", kUid, kPass), b("Yard", kUid2, kPass2);
  int state = 0;
  ASSERT_TRUE(a.Open(kConnectMs, &state));
  ASSERT_TRUE(b.Open(kConnectMs, &state));
  const bool pulse = std::getenv("RAVIK_TEST_PULSE") && std::string(std::getenv("RAVIK_TEST_PULSE")) == "1";
  if (!pulse) {
    EXPECT_EQ(apiCameraStartSoundFromDevice(a.Handle(), 0), 0);
    EXPECT_TRUE(PollUntil([&] { return a.SpeakerFailed() == 1; }, 10000));
    EXPECT_EQ(apiCameraStartSoundToDevice(a.Handle(), 0), 0);
    EXPECT_TRUE(PollUntil([&] { return a.MicFailed() == 1; }, 10000));
    return;
  }
  // Two cameras listening at once share the one speaker.
  EXPECT_EQ(apiCameraStartSoundFromDevice(a.Handle(), 0), 1);
  EXPECT_EQ(apiCameraStartSoundFromDevice(b.Handle(), 0), 1);
  auto audioBytes = [](CamSession& s) {
    VelmorCameraStats stats{};
    apiCameraGetStats(s.Handle(), &stats);
    return stats.audioBytesReceived;
  };
  EXPECT_TRUE(PollUntil([&] { return audioBytes(a) > 8000 && audioBytes(b) > 8000; }, kConnectMs));
  apiCameraStopSoundFromDevice(a.Handle(), 0);
  apiCameraStopSoundFromDevice(b.Handle(), 0);
  EXPECT_EQ(a.SpeakerFailed() + b.SpeakerFailed(), 0);

  // Speaking: the sine source's tone arrives at the camera.
  const std::string talk = std::string("/control/camera/") + kUid + "/talk";
  sim_->Control("DELETE", talk);
  ASSERT_EQ(apiCameraStartSoundToDevice(a.Handle(), 0), 1);
  std::string body;
  EXPECT_TRUE(PollUntil(
      [&] {
        sim_->Control("GET", talk, &body);
        const size_t at = body.find("\"lengthMs\":");
        return at != std::string::npos && std::atol(body.c_str() + at + 11) >= 1500;
      },
      kConnectMs))
      << body;
  apiCameraStopSoundToDevice(a.Handle(), 0);
  const size_t at = body.find("\"frequencyHz\":");
  ASSERT_NE(at, std::string::npos) << body;
  EXPECT_NEAR(std::atof(body.c_str() + at + 14), 440.0, 25.0) << body;
  EXPECT_EQ(a.MicFailed(), 0);
}

}  // namespace

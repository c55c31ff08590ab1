// The library against the real simulator when things go wrong: each failure
// state, a link server that speaks garbage, repeated connect and disconnect,
// a camera that drops off and returns (a recording's file ends there), sound
// devices present or missing, and a disk that fills up during a recording.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

#include "util/Log.h"

#include "SimCameraFixture.h"
#include "SmallTmpfs.h"

namespace fs = std::filesystem;
using namespace videolib_test;

namespace {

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
        // Held open a moment on purpose: the client reads the junk before the link ends.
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
#ifndef __SANITIZE_ADDRESS__
  // Under AddressSanitizer freed memory sits in its quarantine; LeakSanitizer checks instead.
  EXPECT_LT(ResidentKb() - rss, 30 * 1024) << "kB grown over twenty rounds";
#else
  (void)rss;
#endif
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

// A battery above 100 is mains power: the status still arrives whole.
TEST_F(SimCamera, MainsPowerArrivesWithTheRestOfTheStatus) {
  CamSession cam("Yard", kUid2, kPass2);
  int state = 0;
  ASSERT_TRUE(cam.Open(kConnectMs, &state)) << CamSession::StateName(state);
  const std::string route = std::string("/control/camera/") + kUid2 + "/status?";
  ASSERT_EQ(sim_->Control("POST", route + "battery=120&signal=55&networkType=2&firmwareValue=4660"), 200);
  VelmorDeviceInfo info{};
  EXPECT_TRUE(PollUntil(
      [&] { return apiCameraGetDeviceInfo(cam.Handle(), &info) == 1 && info.battery == 120; }, kConnectMs));
  EXPECT_EQ(info.signal, 55);
  EXPECT_EQ(info.networkType, 2);
  EXPECT_EQ(info.firmwareVersion, 4660);
  ASSERT_EQ(sim_->Control("POST", route + "battery=100&signal=80&networkType=1&firmwareValue=0"), 200);
}

// apiEnableVelmorVideoSDKLog switches the library's own lines about its
// cameras (here: a connection refused for an unknown UID).
TEST_F(SimCamera, TheLibraryLogFollowsItsSwitch) {
  std::mutex mutex;
  std::vector<std::string> lines;
  SetLogSink([&](const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(line);
  });
  for (int on : {0, 1}) {
    apiEnableVelmorVideoSDKLog(on);
    const std::string uid = "RVKT-LOGSWITCH-" + std::to_string(on);
    {
      CamSession cam("x", uid.c_str(), kPass);
      int state = 0;
      EXPECT_FALSE(cam.Open(kConnectMs, &state));
      EXPECT_EQ(state, CONNECTION_STATE_UNKNOWN_UID);
    }
    std::lock_guard<std::mutex> lock(mutex);
    const auto about = std::count_if(lines.begin(), lines.end(),
                                     [&](const std::string& l) { return l.find(uid) != std::string::npos; });
    if (on)
      EXPECT_GE(about, 1) << "the refusal is logged while the log is on";
    else
      EXPECT_EQ(about, 0) << "nothing while it is off";
  }
  SetLogSink({});
}

// Connects cam, starts a recording into folder and lets 30 more pictures
// reach it; path receives the file's name.
void StartRecordingInto(CamSession& cam, const std::string& folder, std::string* path) {
  int state = 0;
  ASSERT_TRUE(cam.Open(kConnectMs, &state));
  ASSERT_TRUE(cam.WaitPictures(1, kConnectMs));
  ASSERT_EQ(apiCameraStartRecordingForMP4(cam.Handle(), folder.c_str(), 1280, 720), RECORD_STARTED);
  char name[1024] = {0};
  ASSERT_EQ(apiCameraGetRecordingPath(cam.Handle(), name, sizeof name), 1);
  *path = name;
  ASSERT_TRUE(cam.WaitPictures(cam.Pictures() + 30, kConnectMs));
}

// An all-day recording across a dropped link: the file ends at the loss and
// the next one starts with the first key picture after the camera returns,
// so no file spans the outage.
TEST_F(SimCamera, ARecordingsFileEndsWhenTheLinkIsLostAndTheNextStartsAtAKeyPicture) {
  const std::string folder = TempDir("outage").string();
  CamSession cam("Porch", kUid2, kPass2);
  std::string first;
  ASSERT_NO_FATAL_FAILURE(StartRecordingInto(cam, folder, &first));
  const size_t before = cam.History().size();
  ASSERT_EQ(sim_->Control("POST", std::string("/control/camera/") + kUid2 + "/unreachable?seconds=4"), 200);
  ASSERT_TRUE(PollUntil(
      [&] {
        const auto h = cam.History();
        for (size_t i = before; i < h.size(); ++i)
          if (h[i].channelState == CHANNEL_STATE_LOST) return true;
        return false;
      },
      kConnectMs));
  ASSERT_TRUE(cam.WaitPictures(cam.Pictures() + 40, kConnectMs)) << "pictures again";
  apiCameraStopRecording(cam.Handle());
  ASSERT_TRUE(cam.WaitRecordingsEnded(1, kConnectMs));
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".mp4") files.push_back(entry.path().string());
  ASSERT_EQ(files.size(), 2u) << "one file before the outage, one after";
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const Mp4Facts facts = ProbeMp4(file);
    EXPECT_TRUE(facts.firstVideoKey);
    EXPECT_TRUE(facts.decodeTimesIncrease);
    EXPECT_EQ(facts.decodeErrors, 0);
    EXPECT_EQ(facts.timestampWarnings, 0);
    // Neither file holds the outage, nor closes it as a clock jump.
    EXPECT_LT(facts.lastVideoSeconds - facts.firstVideoSeconds, 8.0);
  }
  fs::remove_all(folder);
}

TEST_F(SimCamera, AFullDiskStopsTheRecordingSaysSoAndLeavesAFileThatPlays) {
  SmallTmpfs disk(24u << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  CamSession cam("Hall", kUid, kPass);
  std::string path;
  ASSERT_NO_FATAL_FAILURE(StartRecordingInto(cam, disk.Path(), &path));
  disk.FillUp();
  EXPECT_EQ(cam.WaitRecordError(kConnectMs), ENOSPC) << "0x404 carries the reason";
  ASSERT_TRUE(cam.WaitRecordingsEnded(1, kConnectMs));
  EXPECT_TRUE(EndsAtWholeBox(path));
  const Mp4Facts facts = ProbeMp4(path);
  EXPECT_TRUE(facts.firstVideoKey);
  EXPECT_GE(facts.videoPackets, 25);
  EXPECT_EQ(facts.decodeErrors, 0);
  // Into the full disk a new recording does not even start: no file is made.
  const auto files = [&] {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(disk.Path())) n += entry.path().extension() == ".mp4";
    return n;
  };
  EXPECT_EQ(apiCameraStartRecordingForMP4(cam.Handle(), disk.Path().c_str(), 1280, 720), RECORD_FAILED);
  EXPECT_EQ(files(), 1);
}

// Keeps the camera off the link server (so nothing more reaches a recording)
// until it goes out of scope.
class CameraOffline {
 public:
  CameraOffline(const videolib_test::SimProcess& sim, const std::string& uid)
      : sim_(sim), route_("/control/camera/" + uid + "/unreachable?seconds=") {
    ok_ = sim_.Control("POST", route_ + "600") == 200;
  }
  ~CameraOffline() { sim_.Control("POST", route_ + "0"); }
  bool Ok() const { return ok_; }

 private:
  const videolib_test::SimProcess& sim_;
  const std::string route_;
  bool ok_ = false;
};

// True once the file has not grown for a second: what the recorder had queued
// is on the disk, and only what the muxer holds for the final flush is not.
bool StopsGrowing(const std::string& path) {
  std::error_code ec;
  uintmax_t last = fs::file_size(path, ec);
  int still = 0;
  return PollUntil(
      [&] {
        const uintmax_t now = fs::file_size(path, ec);
        still = now == last ? still + 1 : 0;
        last = now;
        return still >= 20;
      },
      kConnectMs);
}

// The disk fills while the camera sends nothing, so the one write that fails
// is the final flush of the stopped recording: that is reported as well, and
// the file still ends at its last whole fragment.
TEST_F(SimCamera, AWriteErrorInTheFinalFlushOfAStoppedRecordingIsReported) {
  SmallTmpfs disk(24u << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  CamSession cam("Hall", kUid, kPass);
  std::string path;
  ASSERT_NO_FATAL_FAILURE(StartRecordingInto(cam, disk.Path(), &path));
  CameraOffline offline(*sim_, kUid);
  ASSERT_TRUE(offline.Ok());
  ASSERT_TRUE(StopsGrowing(path));
  disk.FillUp();
  ASSERT_EQ(cam.WaitRecordError(0), 0) << "nothing was written between the fill and the stop";
  apiCameraStopRecording(cam.Handle());
  ASSERT_TRUE(cam.WaitRecordingsEnded(1, kConnectMs));
  EXPECT_EQ(cam.WaitRecordError(0), ENOSPC) << "0x404 comes before the record callback's 0";
  EXPECT_TRUE(EndsAtWholeBox(path));
  const Mp4Facts facts = ProbeMp4(path);
  EXPECT_TRUE(facts.firstVideoKey);
  EXPECT_GT(facts.videoPackets, 0);
  EXPECT_EQ(facts.decodeErrors, 0);
}

// ravik-cam names the file and the reason and exits 1, whether the disk fills
// while the recording runs or only the final flush of the stopped recording
// fails (the camera fell silent first, so its last fragment waits for the stop).
TEST_F(SimCamera, RavikCamReportsAWriteErrorAndExitsOne) {
  struct Case {
    const char* name;
    const char* seconds;  // long enough for the steps below to fill the disk first
    bool silentFirst;
  };
  const Case cases[] = {
      {"the disk fills while it records", "600", false},
      {"only the final flush fails", "12", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallTmpfs disk(24u << 20);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    const RavikCamRecording cam = StartRavikCamRecording(sim_->LinkServer(), c.seconds, disk.Path());
    ASSERT_GT(cam.pid, 0);
    std::string seen = ReadFirstLine(cam.output);
    ASSERT_EQ(seen.rfind("recording ", 0), 0u) << seen;
    const std::string path = seen.substr(10, seen.find('\n') - 10);
    ASSERT_TRUE(PollUntil([&] { return WholeFragments(path) >= 3; }, kConnectMs)) << "no whole fragments first";
    std::optional<CameraOffline> offline;
    if (c.silentFirst) {
      offline.emplace(*sim_, kUid);
      ASSERT_TRUE(offline->Ok());
      ASSERT_TRUE(StopsGrowing(path));
    }
    disk.FillUp();
    char buffer[256];
    ssize_t n;
    while ((n = ::read(cam.output, buffer, sizeof buffer)) > 0) seen.append(buffer, size_t(n));
    ::close(cam.output);
    offline.reset();
    int status = 0;
    ::waitpid(cam.pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << seen;
    EXPECT_NE(seen.find("recording stopped by a write error: " + path + ": No space left on device"),
              std::string::npos)
        << seen;
    EXPECT_EQ(seen.find("done"), std::string::npos) << seen;
    EXPECT_TRUE(EndsAtWholeBox(path));
    const Mp4Facts facts = ProbeMp4(path);
    EXPECT_TRUE(facts.firstVideoKey);
    EXPECT_EQ(facts.decodeErrors, 0);
  }
}

}  // namespace

// Local (RTSP) cameras in the video library, against GStreamer's RTSP server:
// what the add dialog's test reports, a wrong password, an H.265 recording
// read back, cameras that are not tidy (live encoders with B-frames and their
// delay, stamps that never advance), the server going away and coming back
// (a recording's file ends there), the switch to the second stream, and no
// credentials in any log line.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CamSession.h"
#include "Mp4Probe.h"
#include "TempDir.h"
#include "support/RtspTestServer.h"
#include "support/WaitUntil.h"
#include "util/Log.h"
#include "util/WallClock.h"
#include "videolib/UrlCredentials.h"
#include "videolib/VelmorVideoSDK.h"

namespace {

const std::string kUser = "viewer";
const std::string kPassword = "Sekr3t-p@ss";

std::mutex gLogLock;
std::vector<std::string> gLog;

// A TCP socket on a free loopback port (*port), listening when listens.
int LoopbackSocket(bool listens, int* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  if (listens) ::listen(fd, 4);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return fd;
}

// A loopback port nothing listens on.
int ClosedPort() {
  int port = 0;
  ::close(LoopbackSocket(false, &port));
  return port;
}

// A loopback server that answers every connection as a web server would.
class NotRtspServer {
 public:
  NotRtspServer() {
    fd_ = LoopbackSocket(true, &port_);
    thread_ = std::thread([this] {
      for (;;) {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        char request[1024];
        (void)!::read(c, request, sizeof request);
        static const char kReply[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
        (void)!::write(c, kReply, sizeof kReply - 1);
        ::close(c);
      }
    });
  }
  ~NotRtspServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

class LocalCameraTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::string(videolib_test::TempDir("local").string());
    SetLogSink([](const std::string& line) {
      std::lock_guard<std::mutex> guard(gLogLock);
      gLog.push_back(line);
    });
    apiInitVelmorVideoSDK();
    main_ = new std::string(RtspTestServer::MakeStream(*dir_, "h264", 640, 360, 3));
    second_ = new std::string(RtspTestServer::MakeStream(*dir_, "h264", 320, 180, 3));
    hevc_ = new std::string(RtspTestServer::MakeStream(*dir_, "h265", 640, 360, 3));
    server_ = new RtspTestServer;
    // The live mounts encode only while someone watches them.
    server_->Start({{"/main", *main_},
                    {"/second", *second_},
                    {"/hevc", *hevc_},
                    {"/live264", "live:h264:320x180:15:3"},
                    {"/live265", "live:h265:320x180:15:3"},
                    {"/stalled", "stalled:" + *second_}},
                   kUser, kPassword, *dir_, 0, true);
  }
  static void TearDownTestSuite() {
    delete server_;
    apiReleaseVelmorVideoSDK();
    SetLogSink(nullptr);
  }
  void SetUp() override {
    ASSERT_FALSE(main_->empty() || second_->empty() || hevc_->empty()) << "ffmpeg could not encode";
    ASSERT_TRUE(server_->Running()) << server_->Error();
  }
  // Whatever a test did, no log line holds the password, plain or encoded.
  void TearDown() override {
    std::lock_guard<std::mutex> guard(gLogLock);
    for (const std::string& line : gLog) {
      EXPECT_EQ(line.find("Sekr3t"), std::string::npos) << line;
      EXPECT_EQ(line.find(kUser + ":"), std::string::npos) << line;
    }
  }

  static std::string* dir_;
  static std::string* main_;
  static std::string* second_;
  static std::string* hevc_;
  static RtspTestServer* server_;
};

std::string* LocalCameraTest::dir_;
std::string* LocalCameraTest::main_;
std::string* LocalCameraTest::second_;
std::string* LocalCameraTest::hevc_;
RtspTestServer* LocalCameraTest::server_;

TEST(UrlCredentialsTest, RedactsUserInformationOnly) {
  const struct {
    const char* url;
    const char* redacted;
  } cases[] = {
      {"rtsp://user:pass@10.0.0.5:554/stream1", "rtsp://…@10.0.0.5:554/stream1"},
      {"rtsp://user@host/p", "rtsp://…@host/p"},
      {"rtsp://us:p@ss@host/p", "rtsp://…@host/p"},  // an unencoded '@' in the password
      {"rtsp://host:554/p?a=b", "rtsp://host:554/p?a=b"},
      {"rtsp://host/p@x", "rtsp://…"},  // an @ after the host may be a password with a /
      {"user:pass@host", "(a URL)"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RedactUrl(c.url), c.redacted) << c.url;
}

TEST(UrlCredentialsTest, PutsEncodedCredentialsIntoTheUrl) {
  EXPECT_EQ(UrlWithUserInfo("rtsp://old:x@h:8554/p", "a b", "p@ss:/"),
            "rtsp://a%20b:p%40ss%3A%2F@h:8554/p");
  EXPECT_EQ(UrlWithUserInfo("rtsp://h/p", "", "x"), "rtsp://h/p");
  EXPECT_TRUE(IsRtspUrl("RTSP://h/p"));
  EXPECT_TRUE(IsRtspUrl("rtsp://u:p@h"));
  EXPECT_FALSE(IsRtspUrl("http://h/p"));
  EXPECT_FALSE(IsRtspUrl("rtsp://"));
  EXPECT_FALSE(IsRtspUrl("rtsp://u@:554/p"));
}

TEST_F(LocalCameraTest, TestConnectionTellsWhatTheStreamIsOrWhyNot) {
  NotRtspServer web;
  const std::string closed = "rtsp://127.0.0.1:" + std::to_string(ClosedPort()) + "/main";
  const std::string notRtsp = "rtsp://127.0.0.1:" + std::to_string(web.Port()) + "/main";
  const struct {
    std::string url;
    std::string password;
    int result;
    int codec, width, height;
  } cases[] = {
      {server_->Url("/main"), kPassword, LOCAL_PROBE_OK, 264, 640, 360},
      {server_->Url("/hevc"), kPassword, LOCAL_PROBE_OK, 265, 640, 360},
      {server_->Url("/main"), "wrong", LOCAL_PROBE_UNAUTHORIZED, 0, 0, 0},
      {server_->Url("/nothing-here"), kPassword, LOCAL_PROBE_NOT_RTSP, 0, 0, 0},
      {closed, kPassword, LOCAL_PROBE_UNREACHABLE, 0, 0, 0},
      {notRtsp, kPassword, LOCAL_PROBE_NOT_RTSP, 0, 0, 0},
      {"http://127.0.0.1/main", kPassword, LOCAL_PROBE_BAD_URL, 0, 0, 0},
  };
  for (const auto& c : cases) {
    VelmorLocalProbe probe{};
    EXPECT_EQ(apiProbeLocalCamera(c.url.c_str(), kUser.c_str(), c.password.c_str(), 15000, &probe),
              c.result)
        << c.url;
    EXPECT_EQ(probe.codec, c.codec) << c.url;
    EXPECT_EQ(probe.width, c.width) << c.url;
    EXPECT_EQ(probe.height, c.height) << c.url;
    if (c.result == LOCAL_PROBE_OK) {
      EXPECT_EQ(probe.fpsTimes100, 2500) << c.url;
      EXPECT_EQ(probe.size, c.width * c.height * 3 / 2);
      EXPECT_NE(probe.pixels, nullptr);
    }
    apiFreeLocalProbe(&probe);
  }
}

TEST_F(LocalCameraTest, WrongPasswordEndsTheAttemptWithItsState) {
  CamSession session("lan", server_->Url("/main"), "wrong", kUser);
  int state = 0;
  EXPECT_FALSE(session.Open(15000, &state));
  EXPECT_EQ(state, CONNECTION_STATE_WRONG_PASSWORD);
  EXPECT_EQ(session.Pictures(), 0);
}

TEST_F(LocalCameraTest, H265RecordingReadsBackAsHvc1WithIncreasingTimes) {
  const std::string folder = videolib_test::TempDir("local-record").string();
  CamSession session("lan h265", server_->Url("/hevc"), kPassword, kUser);
  int state = 0;
  ASSERT_TRUE(session.Open(15000, &state)) << CamSession::StateName(state);
  ASSERT_TRUE(session.WaitPictures(5, 10000));
  ASSERT_EQ(apiCameraStartRecordingForMP4(session.Handle(), folder.c_str(), 640, 360), RECORD_STARTED);
  const int64_t before = session.Pictures();
  ASSERT_TRUE(session.WaitPictures(before + 60, 15000));
  apiCameraStopRecording(session.Handle());
  ASSERT_TRUE(session.WaitRecordingsEnded(1, 10000));
  char path[1024] = {0};
  ASSERT_TRUE(apiCameraGetRecordingPath(session.Handle(), path, sizeof path));

  const videolib_test::Mp4Facts facts = videolib_test::ProbeMp4(path);
  ASSERT_TRUE(facts.opened);
  EXPECT_TRUE(facts.hasH265);
  EXPECT_EQ(facts.videoTag, "hvc1");
  EXPECT_TRUE(facts.hasAac);  // the server's G.711 tone, as AAC
  EXPECT_EQ(facts.width, 640);
  EXPECT_EQ(facts.height, 360);
  EXPECT_TRUE(facts.firstVideoKey);
  EXPECT_TRUE(facts.decodeTimesIncrease);
  ASSERT_GE(facts.videoPts.size(), 50u);
  for (size_t i = 1; i < facts.videoPts.size(); ++i)
    ASSERT_GT(facts.videoPts[i], facts.videoPts[i - 1]) << "sample " << i;
  EXPECT_GE(facts.decodedPictures, 50);
  EXPECT_EQ(facts.decodeErrors, 0);
}

// Cameras that are not tidy.  Live encoders with three B-frames and a second
// of look-ahead (so about a second between a picture's stamp and its
// arrival, and stamps out of order): the constant delay is not falling
// behind, so no picture is left out.  A camera whose stamps never advance,
// sending in bursts: arrival times stand in, said once.  Each shows every
// picture it sends and records a file FFmpeg has nothing to say about.
TEST_F(LocalCameraTest, UntidyCamerasShowEveryPictureAndRecordCleanFiles) {
  const struct {
    const char* path;
    int fps;
    bool h265;
    bool stalled;
  } cases[] = {
      {"/live264", 15, false, false},
      {"/live265", 15, true, false},
      {"/stalled", 25, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string folder = videolib_test::TempDir("local-untidy").string();
    const std::string name = std::string("lan ") + (c.path + 1);
    CamSession session(name, server_->Url(c.path), kPassword, kUser);
    int state = 0;
    ASSERT_TRUE(session.Open(15000, &state)) << CamSession::StateName(state);
    ASSERT_TRUE(session.WaitPictures(5, 15000));
    std::this_thread::sleep_for(std::chrono::seconds(1));  // past the first bursts and settling

    VelmorCameraStats before{}, after{};
    apiCameraGetStats(session.Handle(), &before);
    const int64_t shownBefore = session.Pictures();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(4));
    apiCameraGetStats(session.Handle(), &after);
    const int64_t shown = session.Pictures() - shownBefore;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int64_t received = after.videoFramesReceived - before.videoFramesReceived;
    // Every picture that came is shown (a decoder holds a few back for
    // reordering; a tenth is left for a machine so loaded that the reader
    // really falls behind), and they come at about the camera's rate (the
    // encoder on a loaded machine may be slow, but not by half).  Reading a
    // constant delay as falling behind shows one picture in four or fewer.
    EXPECT_GE(shown, received - 4 - received / 10) << shown << " shown of " << received;
    EXPECT_GE(double(shown), 0.5 * c.fps * seconds) << shown << " in " << seconds << " s";
    EXPECT_LE(after.framesSkippedBehind - before.framesSkippedBehind, received / 10);

    ASSERT_EQ(apiCameraStartRecordingForMP4(session.Handle(), folder.c_str(), 320, 180),
              RECORD_STARTED);
    ASSERT_TRUE(session.WaitPictures(session.Pictures() + 3 * c.fps, 15000));
    apiCameraStopRecording(session.Handle());
    ASSERT_TRUE(session.WaitRecordingsEnded(1, 10000));
    char path[1024] = {0};
    ASSERT_TRUE(apiCameraGetRecordingPath(session.Handle(), path, sizeof path));
    const videolib_test::Mp4Facts facts = videolib_test::ProbeMp4(path);
    ASSERT_TRUE(facts.opened);
    EXPECT_EQ(facts.hasH265, c.h265);
    EXPECT_TRUE(facts.firstVideoKey);
    EXPECT_TRUE(facts.decodeTimesIncrease);
    EXPECT_TRUE(facts.presentationRises);
    EXPECT_EQ(facts.timestampWarnings, 0)
        << (facts.timestampLines.empty() ? "" : facts.timestampLines.front());
    EXPECT_EQ(facts.decodeErrors, 0);
    EXPECT_GE(facts.decodedPictures, 2 * c.fps);
    EXPECT_EQ(facts.decodedPictures, facts.videoPackets);
    EXPECT_TRUE(facts.hasAac);

    std::lock_guard<std::mutex> guard(gLogLock);
    const auto notices = std::count_if(gLog.begin(), gLog.end(), [&](const std::string& line) {
      return line.find(server_->Url(c.path) + ":") != std::string::npos &&
             line.find("arrival times stand in") != std::string::npos;
    });
    EXPECT_EQ(notices, c.stalled ? 1 : 0);
  }
}

TEST_F(LocalCameraTest, PicturesComeBackSoonAfterTheServerReturns) {
  // A server of its own, so the other tests keep theirs.
  RtspTestServer own;
  ASSERT_TRUE(own.Start({{"/main", *main_}}, kUser, kPassword, *dir_)) << own.Error();
  const int port = own.Port();
  CamSession session("lan back", own.Url("/main"), kPassword, kUser);
  int state = 0;
  ASSERT_TRUE(session.Open(15000, &state)) << CamSession::StateName(state);
  ASSERT_TRUE(session.WaitPictures(5, 10000));

  own.Stop();
  const auto lost = [&] {
    for (const CameraConnectStatus& s : session.History())
      if (s.linkState == CONNECTION_STATE_DISCONNECTED) return true;
    return false;
  };
  ASSERT_TRUE(WaitUntil(lost)) << "the stream's end was not noticed";
  // Away for a while on purpose: the retries have backed off when the server returns.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const int64_t before = session.Pictures();
  ASSERT_TRUE(own.Start({{"/main", *main_}}, kUser, kPassword, *dir_, port)) << own.Error();
  EXPECT_TRUE(session.WaitPictures(before + 1, 3000)) << "no picture within 3 s of the server's return";
}

// A recording across an outage: its file ends where the stream was lost,
// and the next file starts with the first key picture after it, so no file
// spans the gap (or says the camera clock jumped).
TEST_F(LocalCameraTest, ARecordingsFileEndsAtAnOutageAndTheNextStartsAtAKeyPicture) {
  RtspTestServer own;
  ASSERT_TRUE(own.Start({{"/main", *second_}}, kUser, kPassword, *dir_)) << own.Error();
  const int port = own.Port();
  const std::string folder = videolib_test::TempDir("local-outage").string();
  CamSession session("lan outage", own.Url("/main"), kPassword, kUser);
  int state = 0;
  ASSERT_TRUE(session.Open(15000, &state)) << CamSession::StateName(state);
  ASSERT_TRUE(session.WaitPictures(5, 10000));
  ASSERT_EQ(apiCameraStartRecordingForMP4(session.Handle(), folder.c_str(), 320, 180),
            RECORD_STARTED);
  ASSERT_TRUE(session.WaitPictures(session.Pictures() + 50, 10000));

  own.Stop();
  const auto lost = [&] {
    for (const CameraConnectStatus& s : session.History())
      if (s.linkState == CONNECTION_STATE_DISCONNECTED) return true;
    return false;
  };
  for (int i = 0; i < 100 && !lost(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(lost()) << "the stream's end was not noticed";
  std::this_thread::sleep_for(std::chrono::seconds(4));  // longer than a clock jump the file would bridge
  ASSERT_TRUE(own.Start({{"/main", *second_}}, kUser, kPassword, *dir_, port)) << own.Error();
  ASSERT_TRUE(session.WaitPictures(session.Pictures() + 50, 15000));
  apiCameraStopRecording(session.Handle());
  ASSERT_TRUE(session.WaitRecordingsEnded(1, 10000));

  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".mp4") files.push_back(entry.path().string());
  ASSERT_EQ(files.size(), 2u) << "one file before the outage, one after";
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const videolib_test::Mp4Facts facts = videolib_test::ProbeMp4(file);
    ASSERT_TRUE(facts.opened);
    EXPECT_TRUE(facts.firstVideoKey);
    EXPECT_TRUE(facts.decodeTimesIncrease);
    EXPECT_EQ(facts.decodeErrors, 0);
    EXPECT_EQ(facts.timestampWarnings, 0);
    EXPECT_GE(facts.videoPackets, 40);
  }
  std::lock_guard<std::mutex> guard(gLogLock);
  for (const std::string& line : gLog) {
    if (line.find(folder) != std::string::npos) {
      EXPECT_EQ(line.find("clock jumped"), std::string::npos) << line;
    }
  }
}

TEST_F(LocalCameraTest, SecondStreamSwitchesAndComesBack) {
  VELMOR_HANDLE h = apiCreateLocalCameraObj("lan two", server_->Url("/main").c_str(),
                                            server_->Url("/second").c_str(), kUser.c_str(),
                                            kPassword.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(apiCameraIsLocal(h), 1);
  apiCameraSetDecodedQueue(h, 1);
  apiCameraConnect(h);
  apiCameraStart(h, 0);
  const auto waitWidth = [&](int width) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end) {
      apiWaitDecVideoData(h, 1, 500);
      while (CRecvDataUnit* unit = apiGetDecVideoData(h)) {
        const int w = unit->width;
        apiRemoveDecVideoData(h, &unit);
        if (w == width) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(waitWidth(640));
  EXPECT_EQ(apiCameraUseSecondStream(h, 1), 1);
  EXPECT_TRUE(waitWidth(320));
  EXPECT_EQ(apiCameraUseSecondStream(h, 0), 1);
  EXPECT_TRUE(waitWidth(640));
  EXPECT_EQ(apiCameraStartSoundToDevice(h, 0), 0);  // nothing to speak to
  apiReleaseCameraObj(&h);

  VELMOR_HANDLE one = apiCreateLocalCameraObj("lan one", server_->Url("/main").c_str(), nullptr,
                                              kUser.c_str(), kPassword.c_str());
  EXPECT_EQ(apiCameraUseSecondStream(one, 1), 0);
  apiReleaseCameraObj(&one);
  EXPECT_EQ(apiCreateLocalCameraObj("x", "http://h/p", nullptr, "", ""), nullptr);
}

// A picture callback that takes 150 ms stands for a machine too busy to
// decode 25 pictures a second: the server queues what is not read, and the
// camera must leave pictures out up to a key picture rather than show them
// ever later.
struct SlowViewer {
  std::mutex lock;
  std::vector<int64_t> lateUs;  // wall clock at delivery minus the picture's stream time
  static void OnPicture(VELMOR_HANDLE h, const uint8_t*, int, int, void* user) {
    auto* self = static_cast<SlowViewer*>(user);
    int64_t capture = 0;
    if (apiCameraGetPictureTiming(h, &capture, nullptr)) {
      std::lock_guard<std::mutex> guard(self->lock);
      self->lateUs.push_back(WallClockUs() - capture);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the busy machine's pace
  }
};

TEST_F(LocalCameraTest, AReaderFallenBehindCatchesUpAtAKeyPicture) {
  CamSession session("lan slow", server_->Url("/main"), kPassword, kUser);
  int state = 0;
  ASSERT_TRUE(session.Open(15000, &state)) << CamSession::StateName(state);
  ASSERT_TRUE(session.WaitPictures(5, 10000));
  SlowViewer viewer;
  apiRegCB_OnRecvVideoPicture(session.Handle(), &SlowViewer::OnPicture, &viewer);
  // Forty slow pictures take six seconds at least, in which the server sends
  // 150: long enough for a queue to grow seconds long.
  VelmorCameraStats stats{};
  const auto skippedAfterForty = [&] {
    apiCameraGetStats(session.Handle(), &stats);
    std::lock_guard<std::mutex> guard(viewer.lock);
    return stats.framesSkippedBehind > 0 && viewer.lateUs.size() >= 40;
  };
  const bool skipped = WaitUntil(skippedAfterForty);
  apiRegCB_OnRecvVideoPicture(session.Handle(), nullptr, nullptr);
  EXPECT_TRUE(skipped) << "skipped " << stats.framesSkippedBehind << " behind";
  std::lock_guard<std::mutex> guard(viewer.lock);
  ASSERT_GE(viewer.lateUs.size(), 40u);
  // Left to queue, the last pictures would be about 4 s late by now.
  const int64_t lastLate = *std::max_element(viewer.lateUs.end() - 5, viewer.lateUs.end());
  EXPECT_LT(lastLate, 1'200'000) << "the camera's pictures drift ever later";
}

// A loopback server that accepts and never answers: an open waits for its
// time-out.  RequestArrived() is true once the first request came in.
class SilentServer {
 public:
  SilentServer() {
    int port = 0;
    fd_ = LoopbackSocket(true, &port);
    url_ = "rtsp://127.0.0.1:" + std::to_string(port) + "/main";
  }
  ~SilentServer() {
    if (link_ >= 0) ::close(link_);
    ::close(fd_);
  }
  const std::string& Url() const { return url_; }
  bool RequestArrived() {
    pollfd waiting{fd_, POLLIN, 0};
    if (link_ < 0 && ::poll(&waiting, 1, 0) == 1) link_ = ::accept(fd_, nullptr, nullptr);
    char byte = 0;
    return link_ >= 0 && ::recv(link_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
  }

 private:
  int fd_ = -1;
  int link_ = -1;
  std::string url_;
};

TEST_F(LocalCameraTest, ReleaseDuringAnOpenDoesNotWaitForTheNetwork) {
  SilentServer silent;
  VELMOR_HANDLE h = apiCreateLocalCameraObj("silent", silent.Url().c_str(), nullptr, kUser.c_str(),
                                            kPassword.c_str());
  apiCameraConnect(h);
  // Once its first request has arrived here the open waits for an answer.
  EXPECT_TRUE(WaitUntil([&] { return silent.RequestArrived(); })) << "the open sent nothing";
  EXPECT_EQ(apiCameraGetConnectionStateOfChannel(h, 0), CONNECTION_STATE_CONNECTING);
  const auto start = std::chrono::steady_clock::now();
  apiReleaseCameraObj(&h);
  // Far below the open's own time-out (8 s): the interrupt saw the stop.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

// The add dialog's test runs on a thread nobody joins; at exit the library's
// release ends it, so it never talks to a camera while the process winds down.
TEST(LocalProbeTest, TheLibrarysReleaseEndsARunningTest) {
  SilentServer silent;
  std::atomic<int> result{-1};
  std::thread test([&] {
    VelmorLocalProbe probe{};
    result = apiProbeLocalCamera(silent.Url().c_str(), "", "", 30000, &probe);
    apiFreeLocalProbe(&probe);
  });
  EXPECT_TRUE(WaitUntil([&] { return silent.RequestArrived(); })) << "the test sent nothing";
  apiReleaseVelmorVideoSDK();
  // Left alone it would wait its 30 s for the silent server.
  EXPECT_TRUE(WaitUntil([&] { return result.load() != -1; }, 10s));
  test.join();
  EXPECT_EQ(result.load(), LOCAL_PROBE_TIMED_OUT);
  // A test started after the release runs as always (here: to a refusal).
  const std::string closed = "rtsp://127.0.0.1:" + std::to_string(ClosedPort()) + "/main";
  VelmorLocalProbe probe{};
  EXPECT_EQ(apiProbeLocalCamera(closed.c_str(), "", "", 5000, &probe), LOCAL_PROBE_UNREACHABLE);
}

}  // namespace

// The link end to end: LinkClient against the simulator's real cameras on
// loopback (real sign-in, real H.264 loops, tone audio, talk-back, faults
// injected through the control routes).
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <httplib.h>

#include "LinkSessionFixture.h"
#include "SimToneMeter.h"
#include "link/G711.h"
#include "link/LinkClient.h"
#include "link/LinkSocket.h"
#include "util/WallClock.h"

namespace {

TEST(LinkSession, SignsInAndStreamsDecodableHdVideoWithFreshTimeStamps) {
  LinkClient client;
  ASSERT_EQ(client.Connect(Server(), "CAM-HD", "hall-pass"), LinkConnectResult::Connected)
      << client.LastError();
  ASSERT_TRUE(client.Send(LinkMsgType::StartVideo));

  const AVCodec* h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
  ASSERT_TRUE(h264);
  AVCodecContext* decoder = avcodec_alloc_context3(h264);
  ASSERT_EQ(avcodec_open2(decoder, h264, nullptr), 0);
  AVPacket* packet = av_packet_alloc();
  AVFrame* picture = av_frame_alloc();

  LinkStatus status{};
  bool sawStatus = false;
  int frames = 0, decoded = 0;
  uint32_t lastSequence = 0;
  std::string why;
  // ReadUntil polls in 200 ms reads for up to 20 s. The lambda sees every message, including
  // Status messages that arrive between video frames. It finishes only once 40 video frames have
  // been handled.
  ASSERT_TRUE(ReadUntil(client, 20000, [&](const LinkMessage& m) {
    // Only the latest Status message counts: sawStatus and status are overwritten each time one is
    // parsed.
    if (m.Type() == LinkMsgType::Status) sawStatus = ParseStatus(m, &status, &why);
    if (m.Type() != LinkMsgType::VideoFrame) return false;
    LinkVideoFrameView v;
    EXPECT_TRUE(ParseVideoFrame(m, &v, &why)) << why;
    // The decoder needs a key frame to start from. After that, each sequence number must be
    // exactly one more than the last, so any gap counts as a lost or reordered frame.
    if (frames == 0) EXPECT_TRUE(v.keyFrame) << "a stream must start on a key frame";
    else EXPECT_EQ(v.sequence, lastSequence + 1);
    lastSequence = v.sequence;
    EXPECT_EQ(v.width, 1280);
    EXPECT_EQ(v.height, 720);
    EXPECT_EQ(v.fps, 25);
    // This is the age of the frame against the local wall clock. It may be at most 0.1 s in the
    // future and under 2 s in the past; for example, a capture 300 ms ago gives 300000 and passes.
    int64_t ageUs = WallClockUs() - int64_t(v.captureTimeUs);
    EXPECT_GT(ageUs, -100000);
    EXPECT_LT(ageUs, 2000000) << "capture time stamps must be fresh";
    // The reusable packet is pointed at the frame's own bytes; nothing is copied here.
    packet->data = const_cast<uint8_t*>(v.data);
    packet->size = int(v.size);
    EXPECT_EQ(avcodec_send_packet(decoder, packet), 0);
    // The decoder may hold back pictures, so this drains whatever is ready and decoded can trail
    // frames.
    while (avcodec_receive_frame(decoder, picture) == 0) {
      EXPECT_EQ(picture->width, 1280);
      EXPECT_EQ(picture->height, 720);
      ++decoded;
    }
    // 40 frames at 25 fps is 1.6 s of stream.
    return ++frames >= 40;  // more than one loop: the seam must decode too
  }));
  // Two of the 40 frames may still be held inside the decoder when reading stops.
  EXPECT_GE(decoded, 38);
  ASSERT_TRUE(sawStatus);
  EXPECT_EQ(status.battery, 77);
  EXPECT_EQ(status.signal, 64);
  EXPECT_EQ(status.networkType, 2);
  EXPECT_EQ(status.firmware, 4660u);
  av_frame_free(&picture);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
}

TEST(LinkSession, EachRefusalHasItsOwnResult) {
  // A port nobody listens on: bind one, close it again.
  uint16_t deadPort = 0;
  std::string why;
  // Port 0 lets the system choose a free port and writes it to deadPort. Closing the socket leaves
  // that port with no listener, so a later connect there is refused.
  int fd = ListenLinkTcp("127.0.0.1", 0, &deadPort, &why);
  ASSERT_GE(fd, 0);
  close(fd);

  // holder must stay alive through the loop so that the "camera full" case finds the only slot
  // taken.
  LinkClient holder;  // CAM-SMALL takes one session only
  ASSERT_TRUE(ConnectWhenFree(holder, "CAM-SMALL", "shed-pass"));

  struct Case {
    const char* name;
    std::string server, uid, password;
    LinkConnectResult expected;
  } cases[] = {
      {"wrong password", Server(), "CAM-HD", "hall-pasS", LinkConnectResult::WrongPassword},
      {"empty password", Server(), "CAM-HD", "", LinkConnectResult::WrongPassword},
      {"unknown UID", Server(), "CAM-NONE", "x", LinkConnectResult::UnknownUid},
      {"camera offline", Server(), "CAM-OFF", "off-pass", LinkConnectResult::Offline},
      {"camera full", Server(), "CAM-SMALL", "shed-pass", LinkConnectResult::Refused},
      {"link server down", "127.0.0.1:" + std::to_string(deadPort), "CAM-HD", "hall-pass",
       LinkConnectResult::Refused},
      {"link server not host:port", "127.0.0.1", "CAM-HD", "hall-pass", LinkConnectResult::Failed},
  };
  // Each case gets a fresh client, so no LastError carries over between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkClient client;
    EXPECT_EQ(client.Connect(c.server, c.uid, c.password), c.expected) << client.LastError();
    EXPECT_FALSE(client.LastError().empty());
    // std::string::find with an empty needle matches at position 0. The empty-password case
    // therefore searches for a one-byte control character instead.
    EXPECT_EQ(client.LastError().find(c.password.empty() ? "\x01" : c.password), std::string::npos)
        << "the password must never appear in a reason";
  }
}

// A link server that accepts (into its backlog) but never answers.
class SilentServer {
 public:
  // The listener takes an OS-chosen loopback port. If that fails, fd_ stays -1, which Listening()
  // reports.
  SilentServer() {
    std::string why;
    fd_ = ListenLinkTcp("127.0.0.1", 0, &port_, &why);
  }
  ~SilentServer() {
    if (link_ >= 0) close(link_);
    if (fd_ >= 0) close(fd_);
  }
  bool Listening() const { return fd_ >= 0; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  // True once a client's first bytes have arrived: it waits for an answer now.
  bool ClientWaits() {
    // A zero poll timeout checks the backlog without blocking. At most one connection is ever
    // accepted, and it is kept in link_.
    pollfd pending{fd_, POLLIN, 0};
    if (link_ < 0 && poll(&pending, 1, 0) == 1) link_ = accept(fd_, nullptr, nullptr);
    char byte = 0;
    // MSG_PEEK leaves the byte unread and MSG_DONTWAIT keeps the call from blocking. Once data has
    // arrived, every later call keeps returning true.
    return link_ >= 0 && recv(link_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
  }

 private:
  // -1 means no socket; the destructor closes only what is open.
  int fd_ = -1, link_ = -1;
  uint16_t port_ = 0;
};

TEST(LinkSession, NoAnswerTimesOutAndAbortEndsTheWaitAtOnce) {
  {
    SilentServer silent;
    ASSERT_TRUE(silent.Listening());
    LinkClient client;
    LinkClientOptions options;
    options.replyTimeoutMs = 300;
    // With a 300 ms reply timeout and a server that never answers, Connect must end with TimedOut
    // rather than Failed.
    EXPECT_EQ(client.Connect(silent.Address(), "CAM-HD", "x", options), LinkConnectResult::TimedOut);
  }
  {
    SilentServer silent;
    ASSERT_TRUE(silent.Listening());
    LinkClient client;
    std::thread aborter([&] {
      // Waiting for the client's first bytes ensures Connect is already blocked on the reply
      // before Abort is called.
      EXPECT_TRUE(WaitUntil([&] { return silent.ClientWaits(); })) << "the client sent nothing";
      client.Abort();
    });
    int64_t started = LinkNowMs();
    EXPECT_EQ(client.Connect(silent.Address(), "CAM-HD", "x"), LinkConnectResult::Failed);
    EXPECT_LT(LinkNowMs() - started, 3000) << "abort must not wait for the 5 s reply time-out";
    // The thread uses client and silent by reference, so it is joined before either goes out of
    // scope.
    aborter.join();
  }
}

TEST(LinkSession, ListeningBringsTheCameraToneAndTalkBackIsMeasured) {
  LinkClient client;
  ASSERT_EQ(client.Connect(Server(), "CAM-HD", "hall-pass"), LinkConnectResult::Connected);
  ASSERT_TRUE(client.Send(LinkMsgType::StartAudio));
  SimToneMeter heard;
  std::string why;
  ASSERT_TRUE(ReadUntil(client, 10000, [&](const LinkMessage& m) {
    LinkAudioFrameView a;
    if (m.Type() != LinkMsgType::AudioFrame || !ParseAudioFrame(m, &a, &why)) return false;
    int16_t pcm[kLinkMaxAudioBytes];
    // Mu-law carries one sample per byte, so a.size bytes decode to a.size samples.
    for (size_t i = 0; i < a.size; ++i) pcm[i] = G711DecodeMu(a.data[i]);
    heard.Add(pcm, a.size);
    // 8000 samples at 8 kHz is one second of camera audio.
    return heard.Stats().samples >= 8000;
  }));
  EXPECT_NEAR(heard.Stats().frequencyHz, 1000, 20);

  ASSERT_TRUE(client.Send(LinkMsgType::StartTalk));
  // The talk-back audio is sent only after the camera's control route reports it is in talk mode.
  ASSERT_TRUE(WaitUntil([] { return Control("GET", "/control/camera/CAM-HD")["talking"].asBool(); }));
  for (int packet = 0; packet < 50; ++packet) {  // one second of 440 Hz in 20 ms packets
    uint8_t samples[160];
    for (int i = 0; i < 160; ++i)
      samples[i] = G711EncodeMu(int16_t(9000 * std::sin(2 * M_PI * 440 * (packet * 160 + i) / 8000.0)));
    ASSERT_TRUE(client.SendAudio({LinkAudioCodec::G711Mu, 8000, uint64_t(WallClockUs()), samples, 160}));
  }
  // 8000 samples received is the full second sent, which is why lengthMs is expected to be 1000.
  ASSERT_TRUE(WaitUntil([] { return Control("GET", "/control/camera/CAM-HD/talk")["samples"].asUInt() >= 8000; }));
  Json::Value talk = Control("GET", "/control/camera/CAM-HD/talk");
  EXPECT_NEAR(talk["frequencyHz"].asDouble(), 440, 9);
  EXPECT_EQ(talk["lengthMs"].asUInt(), 1000u);
}

TEST(LinkSession, IoCtrlReachesTheCameraAndIsRecorded) {
  // Clearing earlier commands makes a count of exactly one belong to this test.
  Control("DELETE", "/control/camera/CAM-SMALL/commands");
  LinkClient client;
  ASSERT_TRUE(ConnectWhenFree(client, "CAM-SMALL", "shed-pass"));
  const uint8_t payload[] = {0xde, 0xad, 0x01};
  ASSERT_TRUE(client.SendIoCtrl(0x3320, payload, sizeof payload));
  ASSERT_TRUE(WaitUntil([] { return Control("GET", "/control/camera/CAM-SMALL/commands").size() == 1; }));
  Json::Value command = Control("GET", "/control/camera/CAM-SMALL/commands")[0];
  EXPECT_EQ(command["type"].asUInt(), 0x3320u);
  // payloadHex is the lowercase hex of the three bytes sent.
  EXPECT_EQ(command["payloadHex"].asString(), "dead01");
}

TEST(LinkSession, DroppedLinkEndsTheReadAndTheCameraTakesANewOne) {
  for (const char* mode : {"close", "silent"}) {
    SCOPED_TRACE(mode);
    LinkClient client;
    LinkClientOptions options;
    // deadAfterMs lets the "silent" drop, where no close arrives, still end the read within the 10
    // s loop below.
    options.deadAfterMs = 1500;  // silence must be noticed without a 10 s wait
    ASSERT_TRUE(ConnectWhenFree(client, "CAM-SMALL", "shed-pass", options));
    ASSERT_TRUE(client.Send(LinkMsgType::StartVideo));
    // One video frame first proves the session is live before it is dropped.
    ASSERT_TRUE(ReadUntil(client, 10000, [](const LinkMessage& m) { return m.Type() == LinkMsgType::VideoFrame; }));
    Control("POST", std::string("/control/camera/CAM-SMALL/drop?mode=") + mode);
    int64_t dropped = LinkNowMs();
    LinkMessage m;
    LinkClient::ReadResult r;
    // Reads in 200 ms steps until the link reports Closed or 10 s have passed since the drop.
    while ((r = client.Read(&m, 200)) != LinkClient::ReadResult::Closed && LinkNowMs() - dropped < 10000) {
    }
    EXPECT_EQ(r, LinkClient::ReadResult::Closed);
  }
  // The camera takes one session; it must have let go of the dropped ones.
  LinkClient again;
  // Both dropped clients are gone by now. CAM-SMALL takes only one session, so ConnectWhenFree
  // retries until the camera has released them.
  ASSERT_TRUE(ConnectWhenFree(again, "CAM-SMALL", "shed-pass"));
}

TEST(LinkSession, UnreachableCameraIsOfflineUntilItReturns) {
  // For the next 1500 ms CAM-SMALL should answer as offline; the first attempt falls inside that
  // window.
  Control("POST", "/control/camera/CAM-SMALL/unreachable?ms=1500");
  {
    LinkClient client;
    EXPECT_EQ(client.Connect(Server(), "CAM-SMALL", "shed-pass"), LinkConnectResult::Offline);
  }
  ASSERT_TRUE(WaitUntil([] {
    // Each attempt uses a fresh client, and WaitUntil retries until the window has passed.
    LinkClient client;
    return client.Connect(Server(), "CAM-SMALL", "shed-pass") == LinkConnectResult::Connected;
  }));
}

TEST(LinkSession, SlowNetworkDelaysWhatTheCameraSends) {
  Control("POST", "/control/camera/CAM-SMALL/slow?delayMs=400");
  LinkClient client;
  ASSERT_TRUE(ConnectWhenFree(client, "CAM-SMALL", "shed-pass"));
  ASSERT_TRUE(client.Send(LinkMsgType::StartVideo));
  int late = 0;
  std::string why;
  ASSERT_TRUE(ReadUntil(client, 15000, [&](const LinkMessage& m) {
    LinkVideoFrameView v;
    if (m.Type() != LinkMsgType::VideoFrame || !ParseVideoFrame(m, &v, &why)) return false;
    // A frame counts as late from 350 ms of age, leaving 50 ms of slack under the injected 400 ms
    // delay.
    if (WallClockUs() - int64_t(v.captureTimeUs) >= 350000) ++late;
    return late >= 5;
  }));
  // Resets the delay so later tests sharing the simulator do not inherit it.
  Control("POST", "/control/camera/CAM-SMALL/slow?delayMs=0&kbps=0");
  // Nonsense values are refused rather than half-applied.
  httplib::Client raw("127.0.0.1", ControlPort());
  auto res = raw.Post("/control/camera/CAM-SMALL/slow?kbps=fast");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  res = raw.Post("/control/camera/NO-SUCH/drop");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
}

TEST(LinkSession, MalformedFrameFromTheClientEndsTheSessionWithAReason) {
  LinkClient client;
  ASSERT_TRUE(ConnectWhenFree(client, "CAM-SMALL", "shed-pass"));
  // Only this header goes out; no payload bytes follow it.
  LinkBytes garbage = {0x52, 0x56, 0x4c, 0x4b, 1, 0, 0x00, 0x40, 0, 0, 0, 99};  // Status of 99 bytes
  ASSERT_TRUE(client.SendFrames(garbage));
  LinkMessage m;
  LinkClient::ReadResult r;
  int64_t started = LinkNowMs();
  // Waits up to 10 s for the session to end.
  while ((r = client.Read(&m, 200)) != LinkClient::ReadResult::Closed && LinkNowMs() - started < 10000) {
  }
  ASSERT_EQ(r, LinkClient::ReadResult::Closed);
  // The failure reason must name the Status payload, not just report a closed link.
  EXPECT_NE(client.LastError().find("Status payload"), std::string::npos) << client.LastError();
}

}  // namespace

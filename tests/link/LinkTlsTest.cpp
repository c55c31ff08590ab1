// The camera link inside TLS against the simulator's cameras: pinning and a
// changed identity, plain peers, what an eavesdropper on the wire sees, and a
// password proof moved from one TLS session to another.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "ByteRelay.h"
#include "LinkSessionFixture.h"
#include "SimCameraIdentity.h"
#include "camera/IoCtrlRequests.h"
#include "camera/IoCtrlTypes.h"
#include "link/LinkAuth.h"
#include "link/LinkPinStore.h"
#include "link/LinkTls.h"
#include "util/Hex.h"

namespace {

uint64_t Counter(const char* uid, const char* name) {
  return Control("GET", std::string("/control/camera/") + uid)[name].asUInt64();
}

TEST(LinkTls, CameraWithAnotherKeyAfterPinningIsRefusedBeforeHello) {
  LinkPinStore pins{std::string()};
  LinkClientOptions options;
  options.pins = &pins;
  LinkKeyHash firstKey{};
  {
    LinkClient wrong;  // a refused password pins nothing
    ASSERT_EQ(wrong.Connect(Server(), "CAM-HD", "not-the-pass", options), LinkConnectResult::WrongPassword);
    EXPECT_EQ(pins.Check("CAM-HD", wrong.PeerKey()), LinkPinStore::Verdict::Unknown);
    LinkClient first;
    ASSERT_EQ(first.Connect(Server(), "CAM-HD", "hall-pass", options), LinkConnectResult::Connected)
        << first.LastError();
    firstKey = first.PeerKey();
    EXPECT_EQ(pins.Check("CAM-HD", firstKey), LinkPinStore::Verdict::Match);
  }

  Control("POST", "/control/camera/CAM-HD/identity");  // the camera now shows another key
  const uint64_t hellos = Counter("CAM-HD", "hellos");
  const uint64_t silent = Counter("CAM-HD", "tlsLinksWithoutFrames");
  LinkClient refused;
  EXPECT_EQ(refused.Connect(Server(), "CAM-HD", "hall-pass", options),
            LinkConnectResult::IdentityChanged);
  EXPECT_NE(refused.LastError().find("pinned"), std::string::npos) << refused.LastError();
  // The camera saw a finished handshake and then not one frame: no Hello, no proof.
  EXPECT_TRUE(WaitUntil([&] { return Counter("CAM-HD", "tlsLinksWithoutFrames") == silent + 1; }));
  EXPECT_EQ(Counter("CAM-HD", "hellos"), hellos);
  EXPECT_EQ(pins.Check("CAM-HD", firstKey), LinkPinStore::Verdict::Match) << "the old pin stays";

  // The user says the camera was reset: the next sign-in pins the new key.
  pins.Forget("CAM-HD");
  LinkClient again;
  ASSERT_EQ(again.Connect(Server(), "CAM-HD", "hall-pass", options), LinkConnectResult::Connected)
      << again.LastError();
  EXPECT_NE(again.PeerKey(), firstKey);
  EXPECT_EQ(pins.Check("CAM-HD", again.PeerKey()), LinkPinStore::Verdict::Match);
  EXPECT_EQ(Control("GET", "/control/camera/CAM-HD")["keySha256"].asString(),
            HexText(again.PeerKey().data(), again.PeerKey().size()));
}

TEST(LinkTls, PlainPeersAreRefusedUnlessBothSidesAreSwitchedToPlain) {
  struct Case {
    const char* name;
    bool plainCamera, plainClient;
    bool connects;
  };
  const Case cases[] = {
      {"a camera without TLS", true, false, false},
      {"a client without TLS", false, true, false},
      {"both switched to plain (the benchmark's comparison)", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Control("POST", std::string("/control/camera/CAM-HD/plain?on=") + (c.plainCamera ? "1" : "0"));
    LinkClientOptions options;
    options.plainForTests = c.plainClient;
    options.replyTimeoutMs = 3000;
    const uint64_t hellos = Counter("CAM-HD", "hellos");
    LinkClient client;
    const LinkConnectResult r = client.Connect(Server(), "CAM-HD", "hall-pass", options);
    EXPECT_EQ(r == LinkConnectResult::Connected, c.connects) << LinkConnectResultName(r) << ": "
                                                              << client.LastError();
    if (c.plainCamera && !c.plainClient) {
      EXPECT_NE(client.LastError().find("TLS"), std::string::npos) << client.LastError();
      EXPECT_EQ(Counter("CAM-HD", "hellos"), hellos) << "nothing reached the camera's sign-in";
    }
  }
  Control("POST", "/control/camera/CAM-HD/plain?on=0");
}

// A camera must prove it knows the password before it is pinned: one that
// accepts any proof (an impostor behind a forged resolve answer) and one too
// old to prove anything are refused, each in its own way, and pin nothing,
// even when the user's password is the right one.
TEST(LinkTls, ACameraThatDoesNotProveThePasswordIsRefusedAndNeverPinned) {
  struct Case {
    const char* name;
    const char* signIn;
    LinkConnectResult expected;
    const char* errorMentions;
    bool hearsHello;  // the old camera is refused before the sign-in starts
  };
  const Case cases[] = {
      {"an impostor that accepts any proof", "impostor", LinkConnectResult::WrongPassword, "proof", true},
      {"a camera of link version 2", "version2", LinkConnectResult::OutdatedCamera, "version 3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Control("POST", std::string("/control/camera/CAM-HD/signin?as=") + c.signIn);
    LinkPinStore pins{std::string()};
    LinkClientOptions options;
    options.pins = &pins;
    const uint64_t hellos = Counter("CAM-HD", "hellos");
    LinkClient client;
    EXPECT_EQ(client.Connect(Server(), "CAM-HD", "hall-pass", options), c.expected)
        << LinkConnectResultName(c.expected) << " expected; " << client.LastError();
    EXPECT_NE(client.LastError().find(c.errorMentions), std::string::npos) << client.LastError();
    EXPECT_EQ(pins.Check("CAM-HD", client.PeerKey()), LinkPinStore::Verdict::Unknown);
    EXPECT_EQ(Counter("CAM-HD", "hellos"), hellos + (c.hearsHello ? 1 : 0));
    LinkMessage m;
    EXPECT_EQ(client.Read(&m, 100), LinkClient::ReadResult::Closed) << "nothing to read from a refused camera";
  }
  Control("POST", "/control/camera/CAM-HD/signin?as=honest");
  LinkPinStore pins{std::string()};
  LinkClientOptions options;
  options.pins = &pins;
  LinkClient honest;
  ASSERT_EQ(honest.Connect(Server(), "CAM-HD", "hall-pass", options), LinkConnectResult::Connected)
      << honest.LastError();
  EXPECT_EQ(pins.Check("CAM-HD", honest.PeerKey()), LinkPinStore::Verdict::Match);
}

// Positions where a 4-byte start code is followed by the NAL header of an IDR
// slice or a sequence parameter set.  On ciphertext each position matches
// with probability 2^-32 * 8/256 = 2^-37, so a few hundred KB (under 2^20
// positions) show one by chance less than once in 100,000 runs; the 3-byte
// start code would match by chance about once in 16 MB, too often to mean anything.
size_t KeyNalStarts(const std::vector<uint8_t>& b) {
  size_t count = 0;
  for (size_t i = 0; i + 4 < b.size(); ++i) {
    if (b[i] || b[i + 1] || b[i + 2] || b[i + 3] != 1) continue;
    const uint8_t header = b[i + 4];
    const int type = header & 0x1f;
    if (!(header & 0x80) && (type == 5 || type == 7)) ++count;
  }
  return count;
}

bool Contains(const std::vector<uint8_t>& haystack, const std::string& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

TEST(LinkTls, AnEavesdropperSeesNeitherTheWifiPasswordNorVideo) {
  const std::string wifiPassword = "Kestrel-Orchard-7731";
  std::string host;
  uint16_t port = 0;
  ASSERT_TRUE(ParseLinkHostPort(Server(), &host, &port));
  // The plain run shows that the checks would see the secrets if they travelled in clear.
  for (const bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "plain" : "TLS");
    Control("POST", std::string("/control/camera/CAM-HD/plain?on=") + (plain ? "1" : "0"));
    ByteRelay relay(port);
    LinkClientOptions options;
    options.plainForTests = plain;
    LinkClient client;
    ASSERT_EQ(client.Connect(relay.Server(), "CAM-HD", "hall-pass", options), LinkConnectResult::Connected)
        << client.LastError();
    ASSERT_TRUE(client.Send(LinkMsgType::StartVideo));
    size_t videoBytes = 0;
    std::string why;
    ASSERT_TRUE(ReadUntil(client, 20000, [&](const LinkMessage& m) {
      LinkVideoFrameView v;
      if (m.Type() == LinkMsgType::VideoFrame && ParseVideoFrame(m, &v, &why)) videoBytes += v.size;
      return videoBytes >= 300 * 1024;
    }));
    std::string error;
    auto wifi = BuildSetWifiReq("HomeNet", wifiPassword, &error);
    ASSERT_TRUE(wifi) << error;
    ASSERT_TRUE(client.SendIoCtrl(wifi->type, wifi->payload.data(), wifi->payload.size()));
    // The answer comes back through the relay, so the request has crossed it.
    ASSERT_TRUE(ReadUntil(client, 10000, [&](const LinkMessage& m) {
      LinkIoCtrlView io;
      return m.Type() == LinkMsgType::IoCtrl && ParseIoCtrl(m, &io, &why) &&
             io.type == answerTypeOf(wifi->type);
    }));
    // The camera applies the Wi-Fi change by leaving for a while: once it has
    // dropped the link, bring it back for the next run.
    ReadUntil(client, 15000, [](const LinkMessage&) { return false; });
    Control("POST", "/control/camera/CAM-HD/unreachable?ms=0");
    const std::vector<uint8_t> captured = relay.Captured();
    EXPECT_GE(captured.size(), 300u * 1024);
    EXPECT_EQ(Contains(captured, wifiPassword), plain);
    if (plain)
      EXPECT_GT(KeyNalStarts(captured), 0u);
    else
      EXPECT_EQ(KeyNalStarts(captured), 0u);
  }
  Control("POST", "/control/camera/CAM-HD/plain?on=0");
}

// A sign-in done by hand up to the camera's challenge, on a TLS session of its own.
struct RawSignIn {
  std::unique_ptr<LinkConnection> link;
  LinkHello hello;
  LinkNonce cameraNonce{};
  LinkSessionBinding binding{};
};

void StartSignIn(const std::string& uid, RawSignIn* s) {
  std::string host, why;
  uint16_t port = 0;
  ASSERT_TRUE(ParseLinkHostPort(Server(), &host, &port));
  LinkWaker waker;
  LinkTcpError error;
  const int fd = ConnectLinkTcp(host, port, 5000, waker, &error, &why);
  ASSERT_GE(fd, 0) << why;
  LinkSslPtr ssl = NewLinkClientSsl(uid, &why);
  ASSERT_TRUE(ssl) << why;
  s->link = std::make_unique<LinkConnection>(fd, 5000, std::move(ssl));
  ASSERT_EQ(s->link->Handshake(5000), LinkConnection::HandshakeResult::Done) << s->link->CloseReason();
  ASSERT_TRUE(LinkExportSessionBinding(s->link->Tls(), &s->binding));
  s->hello.uid = uid;
  ASSERT_TRUE(MakeLinkNonce(&s->hello.clientNonce));
  LinkBytes out;
  EncodeHello(s->hello, out);
  ASSERT_TRUE(s->link->Send(out));
  LinkMessage m;
  ASSERT_EQ(s->link->Read(&m, 5000), LinkConnection::ReadResult::Message);
  ASSERT_TRUE(ParseNonce(m, &s->cameraNonce, &why)) << why;
}

TEST(LinkTls, AProofMadeForAnotherSessionIsRefused) {
  struct Case {
    const char* name;
    bool fromOtherSession;
    LinkAuthCode expected;
  };
  for (const Case& c : {Case{"its own session", false, LinkAuthCode::Ok},
                        Case{"relayed from another session", true, LinkAuthCode::WrongPassword}}) {
    SCOPED_TRACE(c.name);
    RawSignIn mine, other;
    ASSERT_NO_FATAL_FAILURE(StartSignIn("CAM-HD", &other));
    ASSERT_NO_FATAL_FAILURE(StartSignIn("CAM-HD", &mine));
    // Right password and this session's nonces; only the session binding differs.
    const LinkProof proof = ComputeLinkProof(LinkProofRole::Client, "hall-pass", "CAM-HD", mine.hello.clientNonce,
                                             mine.cameraNonce, c.fromOtherSession ? other.binding : mine.binding);
    LinkBytes out;
    EncodeProof(proof, out);
    ASSERT_TRUE(mine.link->Send(out));
    LinkMessage m;
    ASSERT_EQ(mine.link->Read(&m, 5000), LinkConnection::ReadResult::Message);
    LinkAuthResult verdict;
    std::string why;
    ASSERT_TRUE(ParseAuthResult(m, &verdict, &why)) << why;
    EXPECT_EQ(verdict.code, c.expected);
  }
}

TEST(SimCameraIdentity, ACameraKeepsItsKeyAcrossRestartsAndAResetMakesANewOne) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("ravik-link-identity-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string why;
  auto first = LoadOrMakeCameraIdentity(dir, "CAM/ONE", &why);
  ASSERT_TRUE(first) << why;
  auto restarted = LoadOrMakeCameraIdentity(dir, "CAM/ONE", &why);
  ASSERT_TRUE(restarted) << why;
  EXPECT_EQ(restarted->keyHash, first->keyHash);
  EXPECT_EQ(std::filesystem::status(dir / "cameras").permissions() & std::filesystem::perms::others_all,
            std::filesystem::perms::none);

  auto other = LoadOrMakeCameraIdentity(dir, "CAM-TWO", &why);
  ASSERT_TRUE(other) << why;
  EXPECT_NE(other->keyHash, first->keyHash);

  auto reset = MakeCameraIdentity(dir, "CAM/ONE", &why);
  ASSERT_TRUE(reset) << why;
  EXPECT_NE(reset->keyHash, first->keyHash);
  EXPECT_EQ(LoadOrMakeCameraIdentity(dir, "CAM/ONE", &why)->keyHash, reset->keyHash);

  // Without a state folder every start is a new camera.
  EXPECT_NE(LoadOrMakeCameraIdentity("", "CAM/ONE", &why)->keyHash,
            LoadOrMakeCameraIdentity("", "CAM/ONE", &why)->keyHash);
  std::filesystem::remove_all(dir);
}

}  // namespace

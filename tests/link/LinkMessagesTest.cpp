// Inner checks of the payloads (lengths inside the payload, value ranges),
// the password proofs, and the TLS helpers (server names, the version both
// ends agree on, the key kinds a camera may show).
#include <gtest/gtest.h>

#include "link/LinkAuth.h"
#include "link/LinkMessages.h"

namespace {

// Builds a message from a type and a payload only, with no header bytes, so each Parse function
// can be fed a payload directly. The type is stored as its raw 16-bit value.
LinkMessage Message(LinkMsgType type, LinkBytes payload) {
  LinkMessage m;
  m.type = uint16_t(type);
  m.payload = std::move(payload);
  return m;
}

// Lays out a video payload as flags, a zero byte, big-endian width and height, fps and a zero
// byte, then zero-pads it. For example, width 640 gives the bytes 0x02, 0x80. Each video case
// below changes only the field its name gives.
LinkBytes VideoPrefix(uint8_t flags, uint16_t width, uint16_t height, uint8_t fps) {
  LinkBytes p = {flags, 0, uint8_t(width >> 8), uint8_t(width), uint8_t(height >> 8), uint8_t(height), fps, 0};
  p.resize(kLinkVideoPrefixSize + 4, 0);  // sequence, time stamp, 4 bytes of H.264
  return p;
}

TEST(LinkMessages, InconsistentPayloadsAreRefused) {
  using T = LinkMsgType;
  // The Hello payload is a zero nonce of kLinkNonceSize bytes, followed by the UID length byte and
  // the UID bytes.
  LinkBytes hello(kLinkNonceSize, 0);
  hello.push_back(5);
  hello.insert(hello.end(), {'A', 'B', 'C'});  // says 5, carries 3
  // The two audio payloads differ only in their first byte and in bytes 2 and 3. Each case's name
  // says which of those fields it aims at.
  LinkBytes audio16k = {0, 0, 0x3e, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0xff};
  LinkBytes audioCodec = {7, 0, 0x1f, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0xff};
  struct Case {
    const char* name;
    LinkMessage message;
  } cases[] = {
      {"resolve UID length too long", Message(T::ResolveReq, {9, 'A', 'B'})},
      {"resolve UID with control character", Message(T::ResolveReq, {2, 'A', 0x01})},
      {"resolve UID with blank", Message(T::ResolveReq, {3, 'A', ' ', 'B'})},
      {"resolve answer status 9", Message(T::ResolveAnswer, {9, 0x21, 0x98, 0})},
      {"resolve answer found without port", Message(T::ResolveAnswer, {0, 0, 0, 0})},
      {"resolve answer host length", Message(T::ResolveAnswer, {0, 0x21, 0x98, 4, 'a'})},
      {"hello UID length", Message(T::Hello, hello)},
      {"auth result 4", Message(T::AuthResult, {4})},
      {"acceptance without the camera's proof", Message(T::AuthResult, {0})},
      {"acceptance with a short proof", Message(T::AuthResult, LinkBytes(kLinkProofSize, 0))},
      {"refusal with a proof", Message(T::AuthResult, [] {
         // Status byte 1 (a refusal) arrives at the length of an acceptance, so it carries a tail
         // where a proof would sit.
         LinkBytes b(kLinkAuthAcceptedSize, 0);
         b[0] = 1;
         return b;
       }())},
      {"signal 200", Message(T::Status, {50, 1, 200, 0, 0, 0, 0, 1})},
      {"video flags", Message(T::VideoFrame, VideoPrefix(0x80, 640, 360, 25))},
      {"video width 0", Message(T::VideoFrame, VideoPrefix(1, 0, 360, 25))},
      {"video height 5000", Message(T::VideoFrame, VideoPrefix(1, 640, 5000, 25))},
      {"video fps 0", Message(T::VideoFrame, VideoPrefix(1, 640, 360, 0))},
      {"video fps 200", Message(T::VideoFrame, VideoPrefix(1, 640, 360, 200))},
      {"audio 16 kHz", Message(T::AudioFrame, audio16k)},
      {"audio codec 7", Message(T::AudioFrame, audioCodec)},
      {"bye text length", Message(T::Bye, {0, 10, 'x'})},
  };
  // Fresh output objects for each case keep a partial parse from one case out of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why, uid;
    LinkResolveAnswer where;
    LinkHello h;
    LinkAuthResult verdict;
    LinkStatus status;
    LinkVideoFrameView video;
    LinkAudioFrameView audioView;
    LinkBye bye;
    bool ok = true;
    // Dispatches on the stored type to its parser. The default FAIL() catches a case added with a
    // type that has no branch here.
    switch (c.message.Type()) {
      case T::ResolveReq: ok = ParseResolveReq(c.message, &uid, &why); break;
      case T::ResolveAnswer: ok = ParseResolveAnswer(c.message, &where, &why); break;
      case T::Hello: ok = ParseHello(c.message, &h, &why); break;
      case T::AuthResult: ok = ParseAuthResult(c.message, &verdict, &why); break;
      case T::Status: ok = ParseStatus(c.message, &status, &why); break;
      case T::VideoFrame: ok = ParseVideoFrame(c.message, &video, &why); break;
      case T::AudioFrame: ok = ParseAudioFrame(c.message, &audioView, &why); break;
      case T::Bye: ok = ParseBye(c.message, &bye, &why); break;
      default: FAIL();
    }
    // Both checks are needed. A parser that refuses without giving a reason would pass the first
    // check alone.
    EXPECT_FALSE(ok);
    EXPECT_FALSE(why.empty());
  }
}

// A battery above 100 is mains power: the whole status, network, signal and
// firmware with it, arrives.
TEST(LinkMessages, StatusWithMainsPowerIsAccepted) {
  // 100 is the top of the ordinary range, while 101 and 255 stand for mains power. All three must
  // come back unchanged, along with the other fields.
  for (uint8_t battery : {uint8_t(100), uint8_t(101), uint8_t(255)}) {
    LinkBytes frame;
    // EncodeStatus writes a whole frame including its kLinkHeaderSize header. The next line strips
    // the header, so ParseStatus sees only the payload.
    ASSERT_TRUE(EncodeStatus({battery, 2, 64, 0x01020304}, frame));
    LinkMessage m = Message(LinkMsgType::Status, LinkBytes(frame.begin() + kLinkHeaderSize, frame.end()));
    LinkStatus status;
    std::string why;
    ASSERT_TRUE(ParseStatus(m, &status, &why)) << int(battery) << ": " << why;
    EXPECT_EQ(status.battery, battery);
    EXPECT_EQ(status.networkType, 2);
    EXPECT_EQ(status.signal, 64);
    EXPECT_EQ(status.firmware, 0x01020304u);
  }
}

TEST(LinkMessages, ParsingTheWrongTypeIsRefused) {
  LinkMessage m = Message(LinkMsgType::KeepAlive, {});
  LinkStatus status;
  std::string why;
  // The type is checked before any payload byte, so an empty KeepAlive is refused, and the reason
  // must name the type that was expected.
  EXPECT_FALSE(ParseStatus(m, &status, &why));
  EXPECT_NE(why.find("expected Status"), std::string::npos);
}

// One base proof is recomputed from identical inputs and must match. Each variant then changes
// exactly one input and must not match.
TEST(LinkAuth, ProofDependsOnEveryInputAndMatchesOnlyItself) {
  LinkNonce client{}, camera{};
  client.fill(1);
  camera.fill(2);
  LinkSessionBinding session{}, otherSession{};
  session.fill(3);
  // The two sessions differ in one bit of byte 17 only.
  otherSession.fill(3);
  otherSession[17] ^= 1;
  // Both roles go through the same checks, so neither proof may ignore an input that the other
  // proof covers.
  for (const LinkProofRole role : {LinkProofRole::Client, LinkProofRole::Camera}) {
    SCOPED_TRACE(role == LinkProofRole::Client ? "client's proof" : "camera's proof");
    const LinkProofRole otherRole = role == LinkProofRole::Client ? LinkProofRole::Camera : LinkProofRole::Client;
    LinkProof base = ComputeLinkProof(role, "secret", "RVKA-1", client, camera, session);
    EXPECT_TRUE(LinkProofMatches(base, ComputeLinkProof(role, "secret", "RVKA-1", client, camera, session)));

    LinkNonce otherClient = client, otherCamera = camera;
    // One bit is flipped at the last byte of the client nonce and at the first byte of the camera
    // nonce, covering both ends of a nonce.
    otherClient[31] ^= 1;
    otherCamera[0] ^= 1;
    LinkProof variants[] = {
        ComputeLinkProof(role, "secreT", "RVKA-1", client, camera, session),
        ComputeLinkProof(role, "secret", "RVKA-2", client, camera, session),
        ComputeLinkProof(role, "secret", "RVKA-1", otherClient, camera, session),
        ComputeLinkProof(role, "secret", "RVKA-1", client, otherCamera, session),
        ComputeLinkProof(role, "secret", "RVKA-1", camera, client, session),  // nonces swapped
        ComputeLinkProof(role, "", "RVKA-1", client, camera, session),
        ComputeLinkProof(role, "secret", "RVKA-1", client, camera, otherSession),  // another TLS session
        // The other side's proof over the very same inputs: a camera that
        // passes the client's proof back has proved nothing.
        ComputeLinkProof(otherRole, "secret", "RVKA-1", client, camera, session),
    };
    for (const LinkProof& v : variants) EXPECT_FALSE(LinkProofMatches(v, base));
  }
}

TEST(LinkTls, ServerNameCarriesAnyUidAndRefusesForeignNames) {
  // The longest allowed UID must still fit the 253-character limit on DNS names after it is
  // hex-encoded and split into labels.
  const std::string longest(kLinkMaxUidLength, '~');
  for (const std::string& uid : {std::string("RVKA-1"), std::string("a/b:c.D_E"), longest}) {
    const std::string name = LinkUidToServerName(uid);
    EXPECT_LE(name.size(), 253u) << uid;
    std::string back;
    ASSERT_TRUE(LinkServerNameToUid(name, &back)) << name;
    EXPECT_EQ(back, uid);
  }
  // Cut from the start: full 60-digit labels first, the rest in the last one.
  const std::string tenDigits = "30313233343536373839";  // "0123456789"
  // A 40-character UID becomes 80 hex digits: one full 60-digit label, then the remaining 20
  // digits in the last label, then the suffix.
  EXPECT_EQ(LinkUidToServerName("0123456789012345678901234567890123456789"),
            tenDigits + tenDigits + tenDigits + "." + tenDigits + ".ravik-link");
  const std::string foreign[] = {
      "", "ravik-link", ".ravik-link", "localhost", "52564b.example",
      "5256.ravik-link.evil",          // suffix not at the end
      "525G.ravik-link",               // not hex
      "52564B41.ravik-link",           // upper case is never sent
      "525.ravik-link",                // odd digit count
      "5256..4b.ravik-link",           // empty label
      "20.ravik-link",                 // decodes to a blank
      "52.56.ravik-link",              // a short label before the last
  };
  // The "kept" value shows that a refused name leaves the output string untouched.
  for (const std::string& name : foreign) {
    std::string uid = "kept";
    EXPECT_FALSE(LinkServerNameToUid(name, &uid)) << name;
    EXPECT_EQ(uid, "kept");
  }
}

// The camera end picks the protocol version out of the client's offer, a
// list of length-prefixed names that a hostile client writes.
TEST(LinkTls, TheCameraAgreesOnlyToThisVersionOfTheLink) {
  // Builds the ALPN wire form, a length byte before each name. For example, "h2" becomes the bytes
  // 2, 'h', '2'.
  auto list = [](std::initializer_list<std::string> names) {
    std::string wire;
    for (const std::string& n : names) wire += char(n.size()) + n;
    return wire;
  };
  struct Case {
    const char* name;
    std::string offer;
    bool agrees;
  };
  // In "a length past the end", the first byte claims 32 bytes but only 12 follow. In "a zero
  // length first", an empty entry spoils the whole list even though a good name follows it.
  const Case cases[] = {
      {"this version alone", list({"ravik-link/3"}), true},
      {"among others", list({"h2", "ravik-link/2", "ravik-link/3"}), true},
      {"only the older version", list({"ravik-link/2"}), false},
      {"a longer name that starts alike", list({"ravik-link/30"}), false},
      {"nothing", "", false},
      {"a length past the end", std::string("\x20ravik-link/3"), false},
      {"a zero length first", std::string(1, '\0') + list({"ravik-link/3"}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned char* picked = nullptr;
    unsigned char size = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(c.offer.data());
    // The selector has the shape of an OpenSSL ALPN select callback and is called here with a null
    // SSL and a null argument.
    const int r = SelectLinkProtocol(nullptr, &picked, &size, in, unsigned(c.offer.size()), nullptr);
    // On agreement, the picked bytes must be kLinkAlpnName exactly. On refusal, it must be a fatal
    // alert, which ends the handshake, rather than NOACK, which would let it continue without a
    // protocol.
    EXPECT_EQ(r == SSL_TLSEXT_ERR_OK, c.agrees);
    if (r == SSL_TLSEXT_ERR_OK)
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(picked), size), kLinkAlpnName);
    else
      EXPECT_EQ(r, SSL_TLSEXT_ERR_ALERT_FATAL);
  }
}

// Keys are made with EVP_PKEY_Q_keygen. RSA 1024, secp256k1 and X25519 must be refused, while the
// larger NIST curves, the Edwards curves and RSA 2048 pass.
TEST(LinkTls, OnlyStrongKeyKindsAreAcceptedFromACamera) {
  struct Case {
    const char* name;
    EVP_PKEY* key;
    bool accepted;
  };
  const Case cases[] = {
      {"EC P-256", EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), true},
      {"EC P-384", EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-384"), true},
      {"EC P-521", EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-521"), true},
      {"Ed25519", EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), true},
      {"Ed448", EVP_PKEY_Q_keygen(nullptr, nullptr, "ED448"), true},
      {"RSA 2048", EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048)), true},
      {"RSA 1024", EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(1024)), false},
      {"EC secp256k1", EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "secp256k1"), false},
      {"X25519 (cannot sign)", EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"), false},
      {"no key", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A null key in any case other than "no key" means OpenSSL could not make that kind. It is
    // reported as a failure and skipped rather than tested as null.
    if (c.key == nullptr && std::string(c.name) != "no key") {
      ADD_FAILURE() << "OpenSSL made no such key";
      continue;
    }
    std::string why;
    EXPECT_EQ(LinkKeyAcceptable(c.key, &why), c.accepted) << why;
    // A reason must be given exactly when the key is refused.
    EXPECT_EQ(why.empty(), c.accepted);
    // EVP_PKEY_free accepts null, so the "no key" case needs no special path.
    EVP_PKEY_free(c.key);
  }
}

TEST(LinkAuth, NoncesAreFresh) {
  LinkNonce a, b;
  // Two nonces drawn back to back must differ, which catches a source that returns a constant.
  ASSERT_TRUE(MakeLinkNonce(&a));
  ASSERT_TRUE(MakeLinkNonce(&b));
  EXPECT_NE(a, b);
}

}  // namespace

#pragma once
// Typed payloads of the link messages.  Encode* append a whole frame
// (header included) to `out`; Parse* check every inner length against its
// limit and fail with a reason instead of reading past the payload.
// Parsed views (video, audio, IOCtrl) point into the payload they were
// parsed from and stay valid only while that buffer is unchanged.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "link/LinkProtocol.h"

// One received frame: the type and its payload bytes.  The payload vector is
// reused from frame to frame, so readers should keep one message object.
struct LinkMessage {
  uint16_t type = 0;
  std::vector<uint8_t> payload;
  int copies = 0;  // times the payload was copied on its way in (the benchmarks print it)
  LinkMsgType Type() const { return static_cast<LinkMsgType>(type); }
};

using LinkBytes = std::vector<uint8_t>;
using LinkNonce = std::array<uint8_t, kLinkNonceSize>;

struct LinkResolveAnswer {
  LinkResolveStatus status = LinkResolveStatus::UnknownUid;
  uint16_t port = 0;   // camera endpoint; meaningful when Found
  std::string host;    // empty: the link server's own host
};

struct LinkHello {
  std::string uid;
  std::array<uint8_t, kLinkNonceSize> clientNonce{};
};

// The camera's verdict on the client's proof.  An acceptance carries the
// camera's own proof (LinkAuth.h) and the refusals nothing: Ok without a
// proof, or a refusal with one, does not parse.
struct LinkAuthResult {
  LinkAuthCode code = LinkAuthCode::Refused;
  std::array<uint8_t, kLinkProofSize> cameraProof{};  // with Ok only
};
inline constexpr size_t kLinkAuthAcceptedSize = 1 + kLinkProofSize;

struct LinkBye {
  LinkByeReason reason = LinkByeReason::Normal;
  std::string text;
};

struct LinkStatus {
  uint8_t battery = 0;      // percent, 0..100; above 100: on mains power
  uint8_t networkType = 1;  // 2 mobile data, anything else Wi-Fi
  uint8_t signal = 0;       // percent, 0..100
  uint32_t firmware = 0;    // the camera's firmware value
};

struct LinkVideoFrameView {
  bool keyFrame = false;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t fps = 0;
  uint32_t sequence = 0;         // counts frames sent on this link
  uint64_t captureTimeUs = 0;    // microseconds since the Unix epoch
  const uint8_t* data = nullptr; // Annex-B H.264 access unit
  size_t size = 0;
};
inline constexpr size_t kLinkVideoPrefixSize = 20;

struct LinkAudioFrameView {
  LinkAudioCodec codec = LinkAudioCodec::G711Mu;
  uint16_t sampleRate = 8000;
  uint64_t captureTimeUs = 0;
  const uint8_t* data = nullptr;  // one byte per sample
  size_t size = 0;
};
inline constexpr size_t kLinkAudioPrefixSize = 12;

struct LinkIoCtrlView {
  uint32_t type = 0;
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// Appends header + payload.  Returns false (appending nothing) when a value
// breaks a limit, so a sender cannot produce a frame the peer must refuse.
bool EncodeLinkFrame(LinkMsgType type, const uint8_t* payload, size_t size, LinkBytes& out);
bool EncodeEmpty(LinkMsgType type, LinkBytes& out);
bool EncodeResolveReq(const std::string& uid, LinkBytes& out);
bool EncodeResolveAnswer(const LinkResolveAnswer& answer, LinkBytes& out);
bool EncodeHello(const LinkHello& hello, LinkBytes& out);
bool EncodeChallenge(const LinkNonce& cameraNonce, LinkBytes& out);
bool EncodeProof(const std::array<uint8_t, kLinkProofSize>& proof, LinkBytes& out);
bool EncodeAuthResult(const LinkAuthResult& result, LinkBytes& out);
bool EncodeBye(const LinkBye& bye, LinkBytes& out);
bool EncodeStatus(const LinkStatus& status, LinkBytes& out);
bool EncodeVideoFrame(const LinkVideoFrameView& frame, LinkBytes& out);
bool EncodeAudioFrame(const LinkAudioFrameView& frame, LinkBytes& out);
bool EncodeIoCtrl(uint32_t type, const uint8_t* data, size_t size, LinkBytes& out);

// The message's type must match; each returns false with *why set otherwise.
bool ParseResolveReq(const LinkMessage& m, std::string* uid, std::string* why);
bool ParseResolveAnswer(const LinkMessage& m, LinkResolveAnswer* out, std::string* why);
bool ParseHello(const LinkMessage& m, LinkHello* out, std::string* why);
bool ParseNonce(const LinkMessage& m, LinkNonce* out, std::string* why);  // Challenge
bool ParseProof(const LinkMessage& m, std::array<uint8_t, kLinkProofSize>* out, std::string* why);
bool ParseAuthResult(const LinkMessage& m, LinkAuthResult* out, std::string* why);
bool ParseBye(const LinkMessage& m, LinkBye* out, std::string* why);
bool ParseStatus(const LinkMessage& m, LinkStatus* out, std::string* why);
bool ParseVideoFrame(const LinkMessage& m, LinkVideoFrameView* out, std::string* why);
bool ParseAudioFrame(const LinkMessage& m, LinkAudioFrameView* out, std::string* why);
bool ParseIoCtrl(const LinkMessage& m, LinkIoCtrlView* out, std::string* why);

// A UID is 1..64 printable ASCII characters without blanks.
bool IsValidLinkUid(const std::string& uid);

#pragma once
// Wire constants of the camera link: every frame is a 12-byte header
// (magic, version, reserved, type, payload length; big-endian) followed by
// the payload.  The limits below are checked before any payload byte is
// buffered, so a hostile peer can never make us allocate more than one
// maximum-size frame.  docs/link-protocol.md describes every message.
#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kLinkMagic = 0x52564C4B;  // "RVLK"
inline constexpr uint8_t kLinkVersion = 1;
inline constexpr size_t kLinkHeaderSize = 12;

// Largest payload of any message: one H.264 access unit plus its 20-byte
// prefix.  A 1280x720 key frame from the cameras is well under 256 KiB.
inline constexpr size_t kLinkMaxPayload = 1024 * 1024;
inline constexpr size_t kLinkMaxUidLength = 64;
inline constexpr size_t kLinkMaxHostLength = 255;
inline constexpr size_t kLinkMaxIoCtrlPayload = 64 * 1024;
inline constexpr size_t kLinkMaxAudioBytes = 4096;
inline constexpr size_t kLinkMaxReasonLength = 200;
inline constexpr size_t kLinkNonceSize = 32;
inline constexpr size_t kLinkProofSize = 32;  // HMAC-SHA256
// The protocol version both ends agree on in the TLS handshake (ALPN).  The
// frame header keeps its own version (kLinkVersion): the framing did not
// change, the sign-in did (version 3: the camera proves the password too).
inline constexpr int kLinkProtocolVersion = 3;
inline constexpr char kLinkAlpnName[] = "ravik-link/3";

enum class LinkMsgType : uint16_t {
  ResolveReq = 0x0001,     // client -> link server: which address serves this UID?
  ResolveAnswer = 0x0002,  // link server -> client
  Hello = 0x0010,          // client -> camera: UID + client nonce
  Challenge = 0x0011,      // camera -> client: camera nonce
  Proof = 0x0012,          // client -> camera: HMAC over both nonces and the session
  AuthResult = 0x0013,     // camera -> client: the verdict (and, when accepted, the camera's proof)
  KeepAlive = 0x0020,      // both ways
  Bye = 0x0021,            // both ways: reason code and text, then close
  StartVideo = 0x0030,     // client -> camera
  StopVideo = 0x0031,
  StartAudio = 0x0032,     // listen: camera sends its microphone
  StopAudio = 0x0033,
  StartTalk = 0x0034,      // speak: client sends audio to the speaker
  StopTalk = 0x0035,
  Status = 0x0040,         // camera -> client: battery, network, signal, firmware
  VideoFrame = 0x0041,     // camera -> client: one H.264 access unit
  AudioFrame = 0x0042,     // both ways: G.711
  IoCtrl = 0x0050,         // both ways: (type, payload)
};

// Payload length bounds of one message type; false when the type is unknown.
struct LinkTypeLimits {
  size_t minPayload;
  size_t maxPayload;
  const char* name;
};
bool LinkLimitsOf(uint16_t type, LinkTypeLimits* limits);
const char* LinkTypeName(uint16_t type);

enum class LinkResolveStatus : uint8_t { Found = 0, UnknownUid = 1, Offline = 2 };
enum class LinkAuthCode : uint8_t { Ok = 0, WrongPassword = 1, UnknownUid = 2, Refused = 3 };
enum class LinkByeReason : uint8_t { Normal = 0, ProtocolError = 1, Timeout = 2, Dropped = 3 };
enum class LinkAudioCodec : uint8_t { G711Mu = 0, G711A = 1 };
inline constexpr uint8_t kLinkVideoKeyFrame = 0x01;  // VideoFrame flags bit

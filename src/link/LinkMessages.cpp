/*
 * Encodes and parses link frames. Each frame is a 12-byte big-endian header (magic, version, zero
 * byte, 16-bit type, 32-bit payload length) followed by the payload. Encoders append to the
 * caller's LinkBytes, so several frames can be built into one buffer for one Send. BeginFrame
 * writes the header with a zero length, the payload is appended, and FinishFrame checks the length
 * against the type's entry in kTypes and patches it in, or cuts the buffer back. Parsers re-check
 * type and bounds, then each field. The views they fill point into the message's payload, so the
 * message must outlive them.
 */
#include "link/LinkMessages.h"

#include <cstdio>
#include <cstring>

namespace {

// Pairs a wire type with its payload bounds and name; LinkLimitsOf scans these entries linearly.
struct TypeEntry {
  LinkMsgType type;
  LinkTypeLimits limits;
};

// Payload bounds per type; a frame outside them closes the link.
constexpr TypeEntry kTypes[] = {
    {LinkMsgType::ResolveReq, {2, 1 + kLinkMaxUidLength, "ResolveReq"}},
    {LinkMsgType::ResolveAnswer, {4, 4 + kLinkMaxHostLength, "ResolveAnswer"}},
    {LinkMsgType::Hello, {kLinkNonceSize + 2, kLinkNonceSize + 1 + kLinkMaxUidLength, "Hello"}},
    {LinkMsgType::Challenge, {kLinkNonceSize, kLinkNonceSize, "Challenge"}},
    {LinkMsgType::Proof, {kLinkProofSize, kLinkProofSize, "Proof"}},
    {LinkMsgType::AuthResult, {1, kLinkAuthAcceptedSize, "AuthResult"}},
    {LinkMsgType::KeepAlive, {0, 0, "KeepAlive"}},
    {LinkMsgType::Bye, {2, 2 + kLinkMaxReasonLength, "Bye"}},
    {LinkMsgType::StartVideo, {0, 0, "StartVideo"}},
    {LinkMsgType::StopVideo, {0, 0, "StopVideo"}},
    {LinkMsgType::StartAudio, {0, 0, "StartAudio"}},
    {LinkMsgType::StopAudio, {0, 0, "StopAudio"}},
    {LinkMsgType::StartTalk, {0, 0, "StartTalk"}},
    {LinkMsgType::StopTalk, {0, 0, "StopTalk"}},
    {LinkMsgType::Status, {8, 8, "Status"}},
    {LinkMsgType::VideoFrame, {kLinkVideoPrefixSize + 1, kLinkMaxPayload, "VideoFrame"}},
    {LinkMsgType::AudioFrame,
     {kLinkAudioPrefixSize + 1, kLinkAudioPrefixSize + kLinkMaxAudioBytes, "AudioFrame"}},
    {LinkMsgType::IoCtrl, {4, 4 + kLinkMaxIoCtrlPayload, "IoCtrl"}},
};

// The high byte goes first. PutU32 and PutU64 build on this, so 0x12345678 becomes 12 34 56 78.
void PutU16(LinkBytes& out, uint16_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}
void PutU32(LinkBytes& out, uint32_t v) {
  PutU16(out, uint16_t(v >> 16));
  PutU16(out, uint16_t(v));
}
void PutU64(LinkBytes& out, uint64_t v) {
  PutU32(out, uint32_t(v >> 32));
  PutU32(out, uint32_t(v));
}
// The inverse of PutU16; GetU32 and GetU64 chain it the same way.
uint16_t GetU16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t GetU32(const uint8_t* p) { return (uint32_t(GetU16(p)) << 16) | GetU16(p + 2); }
uint64_t GetU64(const uint8_t* p) { return (uint64_t(GetU32(p)) << 32) | GetU32(p + 4); }

// Starts a frame whose payload is appended afterwards; Finish patches the length.
size_t BeginFrame(LinkMsgType type, LinkBytes& out) {
  // at is where this frame starts; out may already hold earlier frames, which are left untouched.
  size_t at = out.size();
  PutU32(out, kLinkMagic);
  out.push_back(kLinkVersion);
  out.push_back(0);
  PutU16(out, uint16_t(type));
  // Placeholder for the payload length, at header offset 8, patched by FinishFrame.
  PutU32(out, 0);
  return at;
}
bool FinishFrame(LinkMsgType type, size_t at, LinkBytes& out) {
  // Everything appended after the header counts. For example, a ResolveReq for "cam1" adds a
  // length byte and 4 characters, so the length is 5, within 2..1+kLinkMaxUidLength.
  size_t length = out.size() - at - kLinkHeaderSize;
  LinkTypeLimits limits{};
  if (!LinkLimitsOf(uint16_t(type), &limits) || length < limits.minPayload ||
      length > limits.maxPayload) {
    // Cutting back to at removes this frame only, so a shared buffer never carries a half-built
    // frame, and earlier frames survive.
    out.resize(at);
    return false;
  }
  // Offset 8 follows magic (4), version (1), zero byte (1) and type (2).
  uint8_t* p = out.data() + at + 8;
  p[0] = uint8_t(length >> 24);
  p[1] = uint8_t(length >> 16);
  p[2] = uint8_t(length >> 8);
  p[3] = uint8_t(length);
  return true;
}

// why may be null; the message is then only checked, not explained.
bool Expect(const LinkMessage& m, LinkMsgType type, std::string* why) {
  if (m.Type() == type) return true;
  if (why) *why = std::string("expected ") + LinkTypeName(uint16_t(type)) + ", got " + LinkTypeName(m.type);
  return false;
}
bool Refuse(std::string* why, const char* reason) {
  if (why) *why = reason;
  return false;
}
// Accepts 0x20..0x7e, space included, unlike IsValidLinkUid.
bool IsPrintableText(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] < 0x20 || p[i] > 0x7e) return false;
  return true;
}

}  // namespace

// An unknown type returns false and leaves *limits as it was. The decoder uses this to refuse
// unknown types.
bool LinkLimitsOf(uint16_t type, LinkTypeLimits* limits) {
  for (const TypeEntry& e : kTypes) {
    if (uint16_t(e.type) == type) {
      *limits = e.limits;
      return true;
    }
  }
  return false;
}

const char* LinkTypeName(uint16_t type) {
  LinkTypeLimits limits{};
  return LinkLimitsOf(type, &limits) ? limits.name : "unknown";
}

// A UID is 1..kLinkMaxUidLength bytes, each 0x21..0x7e, so spaces and control bytes are refused.
bool IsValidLinkUid(const std::string& uid) {
  if (uid.empty() || uid.size() > kLinkMaxUidLength) return false;
  for (unsigned char c : uid)
    if (c <= 0x20 || c > 0x7e) return false;
  return true;
}

bool EncodeLinkFrame(LinkMsgType type, const uint8_t* payload, size_t size, LinkBytes& out) {
  size_t at = BeginFrame(type, out);
  if (size) out.insert(out.end(), payload, payload + size);
  return FinishFrame(type, at, out);
}

// Succeeds only for types whose bounds are 0..0; for any other type FinishFrame refuses and
// nothing stays in out.
bool EncodeEmpty(LinkMsgType type, LinkBytes& out) { return EncodeLinkFrame(type, nullptr, 0, out); }

bool EncodeResolveReq(const std::string& uid, LinkBytes& out) {
  if (!IsValidLinkUid(uid)) return false;
  size_t at = BeginFrame(LinkMsgType::ResolveReq, out);
  out.push_back(uint8_t(uid.size()));
  out.insert(out.end(), uid.begin(), uid.end());
  return FinishFrame(LinkMsgType::ResolveReq, at, out);
}

bool EncodeResolveAnswer(const LinkResolveAnswer& a, LinkBytes& out) {
  if (a.host.size() > kLinkMaxHostLength) return false;
  size_t at = BeginFrame(LinkMsgType::ResolveAnswer, out);
  // The layout is status (1), port (2), host length (1), host, so an empty host gives the minimum
  // payload of 4.
  out.push_back(uint8_t(a.status));
  PutU16(out, a.port);
  out.push_back(uint8_t(a.host.size()));
  out.insert(out.end(), a.host.begin(), a.host.end());
  return FinishFrame(LinkMsgType::ResolveAnswer, at, out);
}

bool EncodeHello(const LinkHello& hello, LinkBytes& out) {
  if (!IsValidLinkUid(hello.uid)) return false;
  size_t at = BeginFrame(LinkMsgType::Hello, out);
  // The layout is nonce, UID length byte, UID, matching the Hello bounds of kLinkNonceSize+2
  // upward.
  out.insert(out.end(), hello.clientNonce.begin(), hello.clientNonce.end());
  out.push_back(uint8_t(hello.uid.size()));
  out.insert(out.end(), hello.uid.begin(), hello.uid.end());
  return FinishFrame(LinkMsgType::Hello, at, out);
}

bool EncodeChallenge(const LinkNonce& nonce, LinkBytes& out) {
  return EncodeLinkFrame(LinkMsgType::Challenge, nonce.data(), nonce.size(), out);
}

bool EncodeProof(const std::array<uint8_t, kLinkProofSize>& proof, LinkBytes& out) {
  return EncodeLinkFrame(LinkMsgType::Proof, proof.data(), proof.size(), out);
}

bool EncodeAuthResult(const LinkAuthResult& result, LinkBytes& out) {
  // Codes past Refused are refused here, and ParseAuthResult applies the same bound.
  if (uint8_t(result.code) > uint8_t(LinkAuthCode::Refused)) return false;
  uint8_t payload[kLinkAuthAcceptedSize];
  payload[0] = uint8_t(result.code);
  // A refusal carries only its code byte; an acceptance adds the camera's proof after it.
  if (result.code != LinkAuthCode::Ok) return EncodeLinkFrame(LinkMsgType::AuthResult, payload, 1, out);
  std::memcpy(payload + 1, result.cameraProof.data(), kLinkProofSize);
  return EncodeLinkFrame(LinkMsgType::AuthResult, payload, sizeof payload, out);
}

bool EncodeBye(const LinkBye& bye, LinkBytes& out) {
  // The text is cut to the maximum, so a long reason never makes the Bye fail to encode.
  std::string text = bye.text.substr(0, kLinkMaxReasonLength);
  size_t at = BeginFrame(LinkMsgType::Bye, out);
  out.push_back(uint8_t(bye.reason));
  out.push_back(uint8_t(text.size()));
  out.insert(out.end(), text.begin(), text.end());
  return FinishFrame(LinkMsgType::Bye, at, out);
}

bool EncodeStatus(const LinkStatus& s, LinkBytes& out) {
  size_t at = BeginFrame(LinkMsgType::Status, out);
  out.push_back(s.battery);
  out.push_back(s.networkType);
  out.push_back(s.signal);
  out.push_back(0);
  PutU32(out, s.firmware);
  return FinishFrame(LinkMsgType::Status, at, out);
}

bool EncodeVideoFrame(const LinkVideoFrameView& f, LinkBytes& out) {
  // The bound keeps the prefix plus the data within kLinkMaxPayload, the VideoFrame maximum.
  if (!f.data || f.size == 0 || f.size > kLinkMaxPayload - kLinkVideoPrefixSize) return false;
  size_t at = BeginFrame(LinkMsgType::VideoFrame, out);
  // Flags byte (only the key-frame bit), zero byte, width, height, fps, zero byte, sequence,
  // capture time: the offsets ParseVideoFrame reads.
  out.push_back(f.keyFrame ? kLinkVideoKeyFrame : 0);
  out.push_back(0);
  PutU16(out, f.width);
  PutU16(out, f.height);
  out.push_back(f.fps);
  out.push_back(0);
  PutU32(out, f.sequence);
  PutU64(out, f.captureTimeUs);
  out.insert(out.end(), f.data, f.data + f.size);
  return FinishFrame(LinkMsgType::VideoFrame, at, out);
}

bool EncodeAudioFrame(const LinkAudioFrameView& f, LinkBytes& out) {
  if (!f.data || f.size == 0 || f.size > kLinkMaxAudioBytes) return false;
  size_t at = BeginFrame(LinkMsgType::AudioFrame, out);
  out.push_back(uint8_t(f.codec));
  out.push_back(0);
  PutU16(out, f.sampleRate);
  PutU64(out, f.captureTimeUs);
  out.insert(out.end(), f.data, f.data + f.size);
  return FinishFrame(LinkMsgType::AudioFrame, at, out);
}

bool EncodeIoCtrl(uint32_t type, const uint8_t* data, size_t size, LinkBytes& out) {
  // Null data is allowed only with size 0.
  if (size > kLinkMaxIoCtrlPayload || (size && !data)) return false;
  size_t at = BeginFrame(LinkMsgType::IoCtrl, out);
  PutU32(out, type);
  if (size) out.insert(out.end(), data, data + size);
  return FinishFrame(LinkMsgType::IoCtrl, at, out);
}

// --- parsing.  The decoder already checked each payload against its type's
// bounds; these re-check because a message may come from anywhere (tests, fuzzing).

namespace {
bool CheckBounds(const LinkMessage& m, LinkMsgType type, std::string* why) {
  if (!Expect(m, type, why)) return false;
  LinkTypeLimits limits{};
  // The result is ignored because every type passed in by the parsers below has an entry in
  // kTypes.
  LinkLimitsOf(uint16_t(type), &limits);
  if (m.payload.size() < limits.minPayload || m.payload.size() > limits.maxPayload)
    return Refuse(why, "payload length outside its bounds");
  return true;
}
}  // namespace

bool ParseResolveReq(const LinkMessage& m, std::string* uid, std::string* why) {
  if (!CheckBounds(m, LinkMsgType::ResolveReq, why)) return false;
  const uint8_t* p = m.payload.data();
  size_t n = p[0];
  // p[0] must account for the rest exactly. For example, a 5-byte payload needs p[0] equal to 4.
  if (n + 1 != m.payload.size()) return Refuse(why, "UID length does not match the payload");
  uid->assign(reinterpret_cast<const char*>(p + 1), n);
  if (!IsValidLinkUid(*uid)) return Refuse(why, "UID has characters outside printable ASCII");
  return true;
}

bool ParseResolveAnswer(const LinkMessage& m, LinkResolveAnswer* out, std::string* why) {
  if (!CheckBounds(m, LinkMsgType::ResolveAnswer, why)) return false;
  const uint8_t* p = m.payload.data();
  // Statuses run from 0 up to Offline; any higher byte is refused.
  if (p[0] > uint8_t(LinkResolveStatus::Offline)) return Refuse(why, "unknown resolve status");
  size_t n = p[3];
  if (n + 4 != m.payload.size()) return Refuse(why, "host length does not match the payload");
  if (!IsPrintableText(p + 4, n)) return Refuse(why, "host has characters outside printable ASCII");
  out->status = LinkResolveStatus(p[0]);
  out->port = GetU16(p + 1);
  out->host.assign(reinterpret_cast<const char*>(p + 4), n);
  // Only Found needs a port; other statuses may carry 0.
  if (out->status == LinkResolveStatus::Found && out->port == 0)
    return Refuse(why, "found camera without a port");
  return true;
}

bool ParseHello(const LinkMessage& m, LinkHello* out, std::string* why) {
  if (!CheckBounds(m, LinkMsgType::Hello, why)) return false;
  const uint8_t* p = m.payload.data();
  size_t n = p[kLinkNonceSize];
  if (kLinkNonceSize + 1 + n != m.payload.size())
    return Refuse(why, "UID length does not match the payload");
  std::memcpy(out->clientNonce.data(), p, kLinkNonceSize);
  out->uid.assign(reinterpret_cast<const char*>(p + kLinkNonceSize + 1), n);
  if (!IsValidLinkUid(out->uid)) return Refuse(why, "UID has characters outside printable ASCII");
  return true;
}

bool ParseNonce(const LinkMessage& m, LinkNonce* out, std::string* why) {
  if (!CheckBounds(m, LinkMsgType::Challenge, why)) return false;
  std::memcpy(out->data(), m.payload.data(), kLinkNonceSize);
  return true;
}

bool ParseProof(const LinkMessage& m, std::array<uint8_t, kLinkProofSize>* out, std::string* why) {
  if (!CheckBounds(m, LinkMsgType::Proof, why)) return false;
  std::memcpy(out->data(), m.payload.data(), kLinkProofSize);
  return true;
}

bool ParseAuthResult(const LinkMessage& m, LinkAuthResult* out, std::string* why) {
  if (!CheckBounds(m, LinkMsgType::AuthResult, why)) return false;
  if (m.payload[0] > uint8_t(LinkAuthCode::Refused)) return Refuse(why, "unknown auth result");
  const LinkAuthCode code = LinkAuthCode(m.payload[0]);
  // The length must fit the code: kLinkAuthAcceptedSize for Ok, exactly 1 for any other code.
  if (code == LinkAuthCode::Ok && m.payload.size() != kLinkAuthAcceptedSize)
    return Refuse(why, "an acceptance without the camera's proof");
  if (code != LinkAuthCode::Ok && m.payload.size() != 1)
    return Refuse(why, "a refusal with more than its code");
  out->code = code;
  out->cameraProof = {};
  if (code == LinkAuthCode::Ok) std::memcpy(out->cameraProof.data(), m.payload.data() + 1, kLinkProofSize);
  return true;
}

bool ParseBye(const LinkMessage& m, LinkBye* out, std::string* why) {
  if (!CheckBounds(m, LinkMsgType::Bye, why)) return false;
  const uint8_t* p = m.payload.data();
  size_t n = p[1];
  if (n + 2 != m.payload.size()) return Refuse(why, "reason length does not match the payload");
  // An unknown reason code becomes Normal instead of failing the parse. Bytes outside printable
  // ASCII in the text become '?'.
  out->reason = p[0] <= uint8_t(LinkByeReason::Dropped) ? LinkByeReason(p[0]) : LinkByeReason::Normal;
  out->text.assign(reinterpret_cast<const char*>(p + 2), n);
  for (char& c : out->text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) c = '?';
  return true;
}

bool ParseStatus(const LinkMessage& m, LinkStatus* out, std::string* why) {
  if (!CheckBounds(m, LinkMsgType::Status, why)) return false;
  const uint8_t* p = m.payload.data();
  // A battery above 100 is how a camera on mains power reports itself.
  if (p[2] > 100) return Refuse(why, "signal above 100");
  // Battery, network type and firmware are taken as sent; only the signal is bounded.
  out->battery = p[0];
  out->networkType = p[1];
  out->signal = p[2];
  out->firmware = GetU32(p + 4);
  return true;
}

bool ParseVideoFrame(const LinkMessage& m, LinkVideoFrameView* out, std::string* why) {
  if (!CheckBounds(m, LinkMsgType::VideoFrame, why)) return false;
  const uint8_t* p = m.payload.data();
  // Any flag bit other than the key-frame bit is refused.
  if (p[0] & ~kLinkVideoKeyFrame) return Refuse(why, "unknown video flags");
  out->keyFrame = (p[0] & kLinkVideoKeyFrame) != 0;
  out->width = GetU16(p + 2);
  out->height = GetU16(p + 4);
  out->fps = p[6];
  if (out->width == 0 || out->height == 0 || out->width > 4096 || out->height > 4096)
    return Refuse(why, "video size outside 1..4096");
  if (out->fps == 0 || out->fps > 60) return Refuse(why, "frame rate outside 1..60");
  out->sequence = GetU32(p + 8);
  out->captureTimeUs = GetU64(p + 12);
  // data points into m.payload; the view is valid only while the message lives unchanged.
  out->data = p + kLinkVideoPrefixSize;
  out->size = m.payload.size() - kLinkVideoPrefixSize;
  return true;
}

bool ParseAudioFrame(const LinkMessage& m, LinkAudioFrameView* out, std::string* why) {
  if (!CheckBounds(m, LinkMsgType::AudioFrame, why)) return false;
  const uint8_t* p = m.payload.data();
  if (p[0] > uint8_t(LinkAudioCodec::G711A)) return Refuse(why, "unknown audio codec");
  out->codec = LinkAudioCodec(p[0]);
  out->sampleRate = GetU16(p + 2);
  // Every accepted codec must use 8000 Hz.
  if (out->sampleRate != 8000) return Refuse(why, "G.711 sample rate other than 8000");
  out->captureTimeUs = GetU64(p + 4);
  out->data = p + kLinkAudioPrefixSize;
  out->size = m.payload.size() - kLinkAudioPrefixSize;
  return true;
}

bool ParseIoCtrl(const LinkMessage& m, LinkIoCtrlView* out, std::string* why) {
  if (!CheckBounds(m, LinkMsgType::IoCtrl, why)) return false;
  // The first 4 bytes are the IoCtrl type; the rest, possibly empty, is its data.
  out->type = GetU32(m.payload.data());
  out->data = m.payload.data() + 4;
  out->size = m.payload.size() - 4;
  return true;
}

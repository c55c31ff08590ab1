// Frame decoding: every message survives encode -> decode however the bytes
// are split, and every broken header closes the stream with a reason before
// any payload is buffered.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "link/LinkConnection.h"
#include "link/LinkFrameDecoder.h"
#include "link/LinkMessages.h"

namespace {

// Writes the 12-byte header by hand: a big-endian 32-bit magic, a version byte, a reserved byte, a
// big-endian 16-bit type and a big-endian 32-bit length. For example, length 9 ends in 0,0,0,9.
// This lets the tests build headers that the encoders would never produce.
LinkBytes Header(uint32_t magic, uint8_t version, uint8_t reserved, uint16_t type, uint32_t length) {
  return {uint8_t(magic >> 24), uint8_t(magic >> 16), uint8_t(magic >> 8), uint8_t(magic),
          version, reserved, uint8_t(type >> 8), uint8_t(type),
          uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
}

// One encoded frame of every type, in sending order.
LinkBytes AllMessages() {
  // Each Encode result is checked, because a refused frame would shift every index the round-trip
  // test reads.
  LinkBytes out;
  LinkNonce nonce{};
  nonce.fill(7);
  std::array<uint8_t, kLinkProofSize> proof{};
  proof.fill(9);
  // The 70000-byte payload spans many chunks at the small chunk sizes, so it is reassembled from
  // pieces.
  std::vector<uint8_t> h264(70000, 0x42);
  uint8_t g711[160];
  std::memset(g711, 0xff, sizeof g711);
  // Only the first three bytes are set; the round trip checks that io.data[2] comes back as 3.
  uint8_t settings[460] = {1, 2, 3};
  EXPECT_TRUE(EncodeResolveReq("RVKA-1", out));
  EXPECT_TRUE(EncodeResolveAnswer({LinkResolveStatus::Found, 8600, "cam.example"}, out));
  EXPECT_TRUE(EncodeHello({"RVKA-1", nonce}, out));
  EXPECT_TRUE(EncodeChallenge(nonce, out));
  EXPECT_TRUE(EncodeProof(proof, out));
  EXPECT_TRUE(EncodeAuthResult({LinkAuthCode::WrongPassword, {}}, out));
  EXPECT_TRUE(EncodeEmpty(LinkMsgType::KeepAlive, out));
  EXPECT_TRUE(EncodeBye({LinkByeReason::Timeout, "silent"}, out));
  EXPECT_TRUE(EncodeStatus({85, 2, 60, 0x01020304}, out));
  // The fields are given in order, and the same values are checked against the parsed view in the
  // round-trip test.
  LinkVideoFrameView video{true, 1280, 720, 25, 77, 1700000000123456ull, h264.data(), h264.size()};
  EXPECT_TRUE(EncodeVideoFrame(video, out));
  LinkAudioFrameView audio{LinkAudioCodec::G711A, 8000, 42, g711, sizeof g711};
  EXPECT_TRUE(EncodeAudioFrame(audio, out));
  EXPECT_TRUE(EncodeIoCtrl(0x3301, settings, sizeof settings, out));
  EXPECT_TRUE(EncodeEmpty(LinkMsgType::StopTalk, out));
  return out;
}

// readSpace: as a connection feeds it, reading straight into the decoder's buffer.
std::vector<LinkMessage> DecodeInChunks(const LinkBytes& bytes, size_t chunk, bool readSpace) {
  LinkFrameDecoder decoder;
  std::vector<LinkMessage> frames;
  LinkMessage m;
  // The last piece may be shorter. For example, 13 bytes in chunks of 5 go in as 5, 5 and 3.
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    const size_t size = std::min(chunk, bytes.size() - at);
    if (readSpace) {
      // In this mode the bytes are copied into the decoder's own space and then made visible with
      // Commit. A null space stops the loop instead of writing through it.
      uint8_t* space = decoder.ReadSpace();
      EXPECT_TRUE(space);
      if (!space) break;
      std::memcpy(space, bytes.data() + at, size);
      decoder.Commit(size);
    } else {
      EXPECT_TRUE(decoder.Feed(bytes.data() + at, size));
    }
    LinkFrameDecoder::Step step;
    // Drains every finished frame after each piece, since one piece can complete several frames or
    // none.
    while ((step = decoder.Next(&m)) == LinkFrameDecoder::Step::Frame) {
      // Copied once, with room to pad it in place.
      EXPECT_EQ(m.copies, 1);
      // copies counts how often the payload was copied. The spare capacity beyond the payload must
      // already be there when the frame comes out.
      EXPECT_GE(m.payload.capacity(), m.payload.size() + LinkFrameDecoder::kPayloadSpare);
      frames.push_back(std::move(m));
    }
    // After the drain, only Error counts as a failure; any other step means the decoder waits for
    // more bytes.
    EXPECT_NE(step, LinkFrameDecoder::Step::Error) << decoder.Error();
  }
  return frames;
}

TEST(LinkFraming, EveryMessageRoundTripsWhateverTheChunkSize) {
  LinkBytes bytes = AllMessages();
  for (bool readSpace : {false, true}) {
    // Chunks of 1 and 5 split the 12-byte header, 12 matches it exactly, and the two large sizes
    // deliver many frames per piece.
    for (size_t chunk : {size_t(1), size_t(5), size_t(12), size_t(4096), LinkFrameDecoder::kMaxChunk}) {
      SCOPED_TRACE(std::to_string(chunk) + (readSpace ? " read into the buffer" : " fed"));
      std::vector<LinkMessage> frames = DecodeInChunks(bytes, chunk, readSpace);
      // Thirteen is the number of frames AllMessages encodes.
      ASSERT_EQ(frames.size(), 13u);

      std::string uid, why;
      ASSERT_TRUE(ParseResolveReq(frames[0], &uid, &why)) << why;
      EXPECT_EQ(uid, "RVKA-1");
      LinkResolveAnswer where;
      ASSERT_TRUE(ParseResolveAnswer(frames[1], &where, &why)) << why;
      EXPECT_EQ(where.port, 8600);
      EXPECT_EQ(where.host, "cam.example");
      LinkHello hello;
      ASSERT_TRUE(ParseHello(frames[2], &hello, &why)) << why;
      EXPECT_EQ(hello.uid, "RVKA-1");
      EXPECT_EQ(hello.clientNonce[31], 7);
      // Frames 3 and 4, the challenge and the proof, are only counted here, not parsed.
      LinkAuthResult verdict;
      ASSERT_TRUE(ParseAuthResult(frames[5], &verdict, &why));
      EXPECT_EQ(verdict.code, LinkAuthCode::WrongPassword);
      EXPECT_EQ(frames[6].Type(), LinkMsgType::KeepAlive);
      LinkBye bye;
      ASSERT_TRUE(ParseBye(frames[7], &bye, &why));
      EXPECT_EQ(bye.reason, LinkByeReason::Timeout);
      EXPECT_EQ(bye.text, "silent");
      LinkStatus status;
      ASSERT_TRUE(ParseStatus(frames[8], &status, &why));
      EXPECT_EQ(status.battery, 85);
      EXPECT_EQ(status.networkType, 2);
      EXPECT_EQ(status.signal, 60);
      EXPECT_EQ(status.firmware, 0x01020304u);
      LinkVideoFrameView video;
      ASSERT_TRUE(ParseVideoFrame(frames[9], &video, &why)) << why;
      EXPECT_TRUE(video.keyFrame);
      EXPECT_EQ(video.width, 1280);
      EXPECT_EQ(video.height, 720);
      EXPECT_EQ(video.fps, 25);
      EXPECT_EQ(video.sequence, 77u);
      EXPECT_EQ(video.captureTimeUs, 1700000000123456ull);
      EXPECT_EQ(video.size, 70000u);
      LinkAudioFrameView audio;
      ASSERT_TRUE(ParseAudioFrame(frames[10], &audio, &why)) << why;
      EXPECT_EQ(audio.codec, LinkAudioCodec::G711A);
      EXPECT_EQ(audio.size, 160u);
      LinkIoCtrlView io;
      ASSERT_TRUE(ParseIoCtrl(frames[11], &io, &why));
      EXPECT_EQ(io.type, 0x3301u);
      EXPECT_EQ(io.size, 460u);
      EXPECT_EQ(io.data[2], 3);
      EXPECT_EQ(frames[12].Type(), LinkMsgType::StopTalk);
    }
  }
}

TEST(LinkFraming, BrokenHeadersFailBeforeThePayloadArrives) {
  const uint16_t status = uint16_t(LinkMsgType::Status);
  // Each case feeds only a header, with no payload after it. The decoder must fail on it, and
  // reasonPart must appear in Error().
  struct Case {
    const char* name;
    LinkBytes header;
    const char* reasonPart;
  } cases[] = {
      {"bad magic", Header(0x52564C4C, 1, 0, status, 8), "magic"},
      {"newer version", Header(kLinkMagic, 2, 0, status, 8), "version"},
      {"reserved byte set", Header(kLinkMagic, 1, 1, status, 8), "reserved"},
      {"unknown type", Header(kLinkMagic, 1, 0, 0x7777, 0), "unknown message type"},
      {"status too long", Header(kLinkMagic, 1, 0, status, 9), "Status payload"},
      {"status too short", Header(kLinkMagic, 1, 0, status, 7), "Status payload"},
      {"keep-alive with payload", Header(kLinkMagic, 1, 0, uint16_t(LinkMsgType::KeepAlive), 1), "KeepAlive"},
      {"hello without UID", Header(kLinkMagic, 1, 0, uint16_t(LinkMsgType::Hello), 33), "Hello"},
      {"video over 1 MiB", Header(kLinkMagic, 1, 0, uint16_t(LinkMsgType::VideoFrame), kLinkMaxPayload + 1), "VideoFrame"},
      {"video length 4 GiB", Header(kLinkMagic, 1, 0, uint16_t(LinkMsgType::VideoFrame), 0xffffffffu), "VideoFrame"},
      {"audio over 4096 samples", Header(kLinkMagic, 1, 0, uint16_t(LinkMsgType::AudioFrame), 13 + 4096), "AudioFrame"},
      {"IOCtrl over 64 KiB", Header(kLinkMagic, 1, 0, uint16_t(LinkMsgType::IoCtrl), 4 + 65537), "IoCtrl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkFrameDecoder decoder;
    LinkMessage m;
    // Feed accepts the header; the error only shows up at Next.
    ASSERT_TRUE(decoder.Feed(c.header.data(), c.header.size()));
    EXPECT_EQ(decoder.Next(&m), LinkFrameDecoder::Step::Error);
    EXPECT_NE(decoder.Error().find(c.reasonPart), std::string::npos) << decoder.Error();
    // Once failed, always failed: nothing after a broken frame is trusted.
    LinkBytes good;
    EncodeEmpty(LinkMsgType::KeepAlive, good);
    // Once failed, the decoder refuses even a well-formed KeepAlive, and Next keeps returning
    // Error.
    EXPECT_FALSE(decoder.Feed(good.data(), good.size()));
    EXPECT_EQ(decoder.Next(&m), LinkFrameDecoder::Step::Error);
  }
}

TEST(LinkFraming, FeedingWithoutTakingFramesIsRefusedNotBuffered) {
  LinkFrameDecoder decoder;
  // A single piece one byte over kMaxChunk is refused and marks the decoder failed.
  std::vector<uint8_t> chunk(LinkFrameDecoder::kMaxChunk + 1, 0);
  EXPECT_FALSE(decoder.Feed(chunk.data(), chunk.size()));
  EXPECT_TRUE(decoder.Failed());

  // Next is never called on this decoder, so nothing drains and the input only grows. Fed
  // kMaxChunk at a time, it must refuse some piece before all of the input is in.
  LinkFrameDecoder greedy;
  LinkBytes many;
  while (many.size() < kLinkMaxPayload + 2 * LinkFrameDecoder::kMaxChunk)
    EncodeEmpty(LinkMsgType::KeepAlive, many);
  bool refused = false;
  for (size_t at = 0; at < many.size() && !refused; at += LinkFrameDecoder::kMaxChunk)
    refused = !greedy.Feed(many.data() + at, std::min(LinkFrameDecoder::kMaxChunk, many.size() - at));
  EXPECT_TRUE(refused);
}

// Every case below is refused, and the final check shows no refusal appended any bytes to out.
TEST(LinkFraming, EncodersRefuseWhatThePeerWouldRefuse) {
  LinkBytes out;
  std::vector<uint8_t> big(kLinkMaxIoCtrlPayload + 1);
  EXPECT_FALSE(EncodeIoCtrl(1, big.data(), big.size(), out));
  // A 65-character UID and a UID with a blank are both refused, as is an empty UID in Hello.
  EXPECT_FALSE(EncodeResolveReq(std::string(65, 'A'), out));
  EXPECT_FALSE(EncodeResolveReq("has blank", out));
  EXPECT_FALSE(EncodeHello({"", {}}, out));
  LinkAudioFrameView audio{LinkAudioCodec::G711Mu, 8000, 0, big.data(), kLinkMaxAudioBytes + 1};
  EXPECT_FALSE(EncodeAudioFrame(audio, out));
  EXPECT_TRUE(out.empty()) << "a refused frame must leave nothing behind";
}

// A malformed frame on a live socket closes the link, tells the peer why
// with a Bye, and leaves the reason for the log and status record.
TEST(LinkFraming, MalformedInputOnALinkClosesItWithAReason) {
  int fds[2];
  // The socket pair gives LinkConnection a live socket, while the test writes and reads the other
  // end.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  LinkConnection link(fds[0]);
  // A length of 0x7fffffff is far above the payload limit. Only the header is written, so the
  // refusal comes from the header alone.
  LinkBytes bad = Header(kLinkMagic, 1, 0, uint16_t(LinkMsgType::VideoFrame), 0x7fffffff);
  ASSERT_EQ(write(fds[1], bad.data(), bad.size()), ssize_t(bad.size()));
  LinkMessage m;
  // Read reports Closed and keeps the reason, which names the VideoFrame payload.
  EXPECT_EQ(link.Read(&m, 5000), LinkConnection::ReadResult::Closed);
  EXPECT_NE(link.CloseReason().find("VideoFrame payload"), std::string::npos) << link.CloseReason();
  EXPECT_FALSE(link.IsOpen());

  uint8_t buffer[512];
  // Before closing, the connection sent a Bye; the test reads it from its own end and decodes it
  // with a fresh decoder.
  ssize_t n = read(fds[1], buffer, sizeof buffer);
  ASSERT_GT(n, 0);
  LinkFrameDecoder decoder;
  decoder.Feed(buffer, size_t(n));
  ASSERT_EQ(decoder.Next(&m), LinkFrameDecoder::Step::Frame);
  LinkBye bye;
  std::string why;
  ASSERT_TRUE(ParseBye(m, &bye, &why));
  EXPECT_EQ(bye.reason, LinkByeReason::ProtocolError);
  EXPECT_NE(bye.text.find("VideoFrame"), std::string::npos);
  close(fds[1]);
}

}  // namespace

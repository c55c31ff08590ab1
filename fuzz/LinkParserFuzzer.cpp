// libFuzzer harness for everything that reads link bytes from a peer: the
// frame decoder (fed in chunks of varying size, as sockets deliver them) and
// every payload parser.  A parsed frame is encoded again and must decode to
// the same fields, so encoder and parser cannot drift apart.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "link/LinkFrameDecoder.h"
#include "link/LinkMessages.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void ParseAndReencode(const LinkMessage& m) {
  std::string why, uid;
  LinkBytes again;
  LinkMessage back;
  LinkFrameDecoder decoder;
  auto decodeAgain = [&] {
    LinkFrameDecoder d;
    Check(d.Feed(again.data(), again.size()));
    Check(d.Next(&back) == LinkFrameDecoder::Step::Frame);
  };
  switch (m.Type()) {
    case LinkMsgType::ResolveReq:
      if (ParseResolveReq(m, &uid, &why)) {
        Check(EncodeResolveReq(uid, again));
        decodeAgain();
        Check(back.payload == m.payload);
      }
      break;
    case LinkMsgType::ResolveAnswer: {
      LinkResolveAnswer a;
      if (ParseResolveAnswer(m, &a, &why)) {
        Check(EncodeResolveAnswer(a, again));
        decodeAgain();
        Check(back.payload == m.payload);
      }
      break;
    }
    case LinkMsgType::Hello: {
      LinkHello h;
      if (ParseHello(m, &h, &why)) {
        Check(EncodeHello(h, again));
        decodeAgain();
        Check(back.payload == m.payload);
      }
      break;
    }
    case LinkMsgType::Challenge: {
      LinkNonce n;
      Check(ParseNonce(m, &n, &why));
      break;
    }
    case LinkMsgType::Proof: {
      std::array<uint8_t, kLinkProofSize> p;
      Check(ParseProof(m, &p, &why));
      break;
    }
    case LinkMsgType::AuthResult: {
      LinkAuthResult verdict;
      if (ParseAuthResult(m, &verdict, &why)) {
        // Only an acceptance carries the camera's proof; both shapes encode back unchanged.
        Check(m.payload.size() == (verdict.code == LinkAuthCode::Ok ? kLinkAuthAcceptedSize : 1));
        Check(EncodeAuthResult(verdict, again));
        decodeAgain();
        Check(back.payload == m.payload);
      }
      break;
    }
    case LinkMsgType::Bye: {
      LinkBye bye;
      if (ParseBye(m, &bye, &why)) {
        Check(EncodeBye(bye, again));
        decodeAgain();
      }
      break;
    }
    case LinkMsgType::Status: {
      LinkStatus s;
      if (ParseStatus(m, &s, &why)) {
        Check(EncodeStatus(s, again));
        decodeAgain();
        LinkStatus t;
        Check(ParseStatus(back, &t, &why));
        Check(t.battery == s.battery && t.signal == s.signal && t.firmware == s.firmware);
      }
      break;
    }
    case LinkMsgType::VideoFrame: {
      LinkVideoFrameView v;
      if (ParseVideoFrame(m, &v, &why)) {
        Check(v.data + v.size == m.payload.data() + m.payload.size());
        Check(EncodeVideoFrame(v, again));
        decodeAgain();
        LinkVideoFrameView w;
        Check(ParseVideoFrame(back, &w, &why));
        Check(w.size == v.size && std::memcmp(w.data, v.data, v.size) == 0);
        Check(w.captureTimeUs == v.captureTimeUs && w.sequence == v.sequence);
      }
      break;
    }
    case LinkMsgType::AudioFrame: {
      LinkAudioFrameView a;
      if (ParseAudioFrame(m, &a, &why)) {
        Check(a.size <= kLinkMaxAudioBytes);
        Check(EncodeAudioFrame(a, again));
        decodeAgain();
      }
      break;
    }
    case LinkMsgType::IoCtrl: {
      LinkIoCtrlView io;
      Check(ParseIoCtrl(m, &io, &why));
      Check(io.size <= kLinkMaxIoCtrlPayload);
      Check(EncodeIoCtrl(io.type, io.data, io.size, again));
      decodeAgain();
      Check(back.payload == m.payload);
      break;
    }
    default:
      // Every other known type has an empty payload.
      Check(m.payload.empty());
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks how the stream is cut, as reads from a socket would cut it.
  size_t chunk = size_t(data[0]) * 37 + 1;
  ++data;
  --size;
  LinkFrameDecoder decoder;
  LinkMessage m;
  for (size_t at = 0; at < size; at += chunk) {
    size_t n = chunk < size - at ? chunk : size - at;
    if (!decoder.Feed(data + at, n)) return 0;
    LinkFrameDecoder::Step step;
    while ((step = decoder.Next(&m)) == LinkFrameDecoder::Step::Frame) {
      Check(m.payload.size() <= kLinkMaxPayload);
      ParseAndReencode(m);
    }
    if (step == LinkFrameDecoder::Step::Error) {
      Check(!decoder.Error().empty());
      return 0;
    }
  }
  return 0;
}

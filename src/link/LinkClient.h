#pragma once
// Client end of the camera link, driven from one thread of the caller's
// (the video library's per-camera thread):
//
//   LinkClient client;                       // one object per connection attempt
//   auto r = client.Connect("host:port", uid, password);  // blocks
//   if (r == LinkConnectResult::Connected) {
//     client.Send(LinkMsgType::StartVideo);
//     LinkMessage m;
//     while (client.Read(&m, 500) != LinkClient::ReadResult::Closed) { ... }
//   }
//
// Connect asks the link server (a deployment setting, host:port) where the
// UID is served, connects there, runs TLS 1.3 (LinkTls.h), checks the
// camera's key against its pin (LinkPinStore.h), says Hello and proves the
// password by challenge-response bound to the TLS session; the camera's
// acceptance must carry its own proof of the password, or the camera counts
// as one that refused it.  A camera seen for the first time is pinned only
// once both proofs held.  Read answers keep-alives itself and declares the link
// dead when the camera stays silent too long.  Abort() may be called from any
// thread at any time: it is sticky and ends Connect or Read at once, so
// teardown never waits for a network time-out.  Send* may be called from any
// thread once connected.
#include <memory>
#include <mutex>
#include <string>

#include "link/LinkConnection.h"
#include "link/LinkMessages.h"
#include "link/LinkPinStore.h"

enum class LinkConnectResult {
  Connected,
  WrongPassword,  // the camera refused the proof, or did not prove it knows the password
  UnknownUid,     // neither the link server nor the camera knows the UID
  Refused,        // a TCP connection was refused, or the camera refused the session
  TimedOut,       // no connection or no answer within the time-out
  Offline,        // the link server knows the UID but the camera is not reachable now
  IdentityChanged,  // the camera showed another key than the pinned one; nothing was sent
  OutdatedCamera,   // the camera speaks an older version of the link, which cannot prove
                    // the camera knows the password; nothing was sent
  Failed,         // malformed answer, resolution failure, aborted, or another error
};
const char* LinkConnectResultName(LinkConnectResult result);

struct LinkClientOptions {
  int connectTimeoutMs = 5000;  // per TCP connection
  int replyTimeoutMs = 5000;    // per awaited answer during Connect
  int keepAliveMs = 2000;       // send a keep-alive after this much silence
  int deadAfterMs = 10000;      // nothing received for this long: the link is dead
  // Pins to check and fill; null checks nothing (tests and the benchmark).
  LinkPinStore* pins = nullptr;
  // Speaks to the camera without TLS: only for the benchmark's comparison and
  // the tests, against a simulated camera switched to plain; never in the product.
  bool plainForTests = false;
};

class LinkClient {
 public:
  LinkClient() = default;
  ~LinkClient();
  LinkClient(const LinkClient&) = delete;
  LinkClient& operator=(const LinkClient&) = delete;

  // Blocking.  `linkServer` is "host:port".  After a failed attempt Connect
  // may be called again; once connected or aborted, make a new object.
  LinkConnectResult Connect(const std::string& linkServer, const std::string& uid,
                            const std::string& password, const LinkClientOptions& options = {});

  enum class ReadResult { Message, Timeout, Closed };
  // The thread that called Connect only.  Never returns KeepAlive frames.
  // A Bye from the camera ends in Closed with its text in LastError().
  ReadResult Read(LinkMessage* out, int timeoutMs);

  // Any thread, after Connected; false when the link is gone.
  bool Send(LinkMsgType emptyMessage);  // StartVideo, StopAudio, ...
  bool SendIoCtrl(uint32_t type, const uint8_t* data, size_t size);
  bool SendAudio(const LinkAudioFrameView& frame);
  bool SendFrames(const LinkBytes& encoded);

  // Any thread; sticky.  Sends a Bye when connected, then ends every blocking call.
  void Abort();

  // Why Connect or Read failed; never contains the password.  Connect's thread.
  std::string LastError() const;
  // The camera's key hash once the TLS handshake is done.  Connect's thread.
  const LinkKeyHash& PeerKey() const { return peerKey_; }

 private:
  // Resolves, connects and authenticates; sets error_ on failure.
  LinkConnectResult DoConnect(const std::string& linkServer, const std::string& uid,
                              const std::string& password);
  int ConnectTo(const std::string& host, uint16_t port, LinkConnectResult* failure);
  LinkConnectResult AwaitReply(LinkConnection& link, LinkMessage* out);
  // TLS handshake and pin check on the camera's connection; fills *binding.
  LinkConnectResult SecureCamera(LinkConnection& link, const std::string& uid,
                                 LinkSessionBinding* binding);
  std::shared_ptr<LinkConnection> Current() const;
  void SetCurrent(std::shared_ptr<LinkConnection> link);

  LinkClientOptions options_;
  LinkWaker abortWaker_;  // ends a TCP connect in progress
  std::string error_;     // Connect's thread
  LinkKeyHash peerKey_{};  // Connect's thread

  mutable std::mutex lock_;               // guards current_ and aborted_
  std::shared_ptr<LinkConnection> current_;
  bool aborted_ = false;
  bool connected_ = false;  // guarded by lock_
};

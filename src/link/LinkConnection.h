#pragma once
// One framed link over a connected TCP socket, used by both ends, either
// inside TLS (the camera link) or plain (the link server's resolve exchange).
// Threads: exactly one reader thread calls Handshake and Read; any thread may
// Send; any thread may Abort (which ends a blocked Handshake, Read or Send at
// once and closes the link for good).  Sends are serialized by an internal
// lock, so whole frames never interleave; every call into the TLS session
// holds ioLock_ for the call only (OpenSSL objects are not thread-safe), and
// no one waits on the socket while holding it.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "link/LinkFrameDecoder.h"
#include "link/LinkMessages.h"
#include "link/LinkSocket.h"
#include "link/LinkTls.h"

class LinkConnection {
 public:
  // Takes ownership of the connected socket (made non-blocking here) and of
  // the TLS session, if any; with one, nothing travels before Handshake.
  explicit LinkConnection(int fd, int sendTimeoutMs = 5000, LinkSslPtr ssl = nullptr);
  ~LinkConnection();
  LinkConnection(const LinkConnection&) = delete;
  LinkConnection& operator=(const LinkConnection&) = delete;

  // Reader thread, before any read: waits up to timeoutMs for the peer's
  // first byte and tells it without taking it; -1 on time-out or close.
  int PeekByte(int timeoutMs);
  // Reader thread, before anything was read or sent: from now on the link
  // runs inside this TLS session (whose side is already set).
  void AttachTls(LinkSslPtr ssl);

  enum class HandshakeResult {
    Done,       // TLS is up (or there is no TLS session)
    Suspended,  // a server's hello callback paused it (SSL_CLIENT_HELLO_RETRY)
    TimedOut,
    Closed,     // aborted, peer gone, or the handshake failed: see CloseReason()
  };
  // Reader thread.  Runs the TLS handshake with the socket set up when the
  // SSL object was made (client or server side), within timeoutMs.
  HandshakeResult Handshake(int timeoutMs);
  // Reader thread, after a Suspended handshake: drops the TLS session and
  // goes on without it (what the peer sent for TLS is gone with it).
  void ContinuePlain();
  // The TLS session once Handshake is Done (null on a plain link); for
  // reading its properties on the reader thread before other threads send.
  SSL* Tls() const { return ssl_.get(); }

  enum class ReadResult {
    Message,  // *out holds the next frame
    Timeout,  // nothing within timeoutMs; the link is still fine
    Closed,   // peer closed, aborted, I/O error or malformed input: see CloseReason()
  };
  // Reader thread only.  timeoutMs < 0 waits without limit.  A malformed
  // frame closes the link: a Bye with the reason is sent, the reason logged.
  ReadResult Read(LinkMessage* out, int timeoutMs);

  // Any thread.  `frames` holds one or more encoded frames.  False when the
  // link is closed or the peer did not take the bytes within the send time-out.
  bool Send(const LinkBytes& frames);

  // Any thread.  Sends a Bye (best effort: it waits at most kByeWaitMs for a
  // sender to finish its frame) and closes for good.
  void Close(LinkByeReason reason, const std::string& text);
  // Any thread.  Ends blocking calls at once without a Bye.
  void Abort();
  bool IsOpen() const { return !closed_.load(); }

  // Why the link closed (empty while open).  Reader thread, or after Read returned Closed.
  std::string CloseReason() const;
  int64_t LastReceiveMs() const { return lastReceiveMs_.load(); }
  int64_t LastSendMs() const { return lastSendMs_.load(); }

 private:
  void MarkClosed(const std::string& reason);
  // One non-blocking read or write through TLS or the socket: >0 bytes,
  // 0 peer closed, -1 with *waitEvents set (POLLIN/POLLOUT) for "try again",
  // -2 with *why on an error.
  ssize_t ReadSome(uint8_t* into, size_t size, short* waitEvents, std::string* why);
  ssize_t WriteSome(const uint8_t* data, size_t size, short* waitEvents, std::string* why);

  const int fd_;
  const int sendTimeoutMs_;
  std::mutex ioLock_;  // guards every call into ssl_ (and resetting it)
  LinkSslPtr ssl_;
  LinkWaker waker_;
  std::atomic<bool> closed_{false};
  std::atomic<int64_t> lastReceiveMs_;
  std::atomic<int64_t> lastSendMs_;

  // Reader thread only.
  LinkFrameDecoder decoder_;  // the socket is read straight into its buffer

  static constexpr int kByeWaitMs = 100;  // how long Close waits for a sender to finish its frame
  std::timed_mutex sendLock_;  // guards the socket's write side: one frame sequence at a time

  mutable std::mutex reasonLock_;  // guards reason_
  std::string reason_;
};

#pragma once
// One framed link over a connected TCP socket, used by both ends.
// Threads: exactly one reader thread calls Read; any thread may Send;
// any thread may Abort (which ends a blocked Read or Send at once and
// closes the link for good).  Sends are serialized by an internal lock,
// so whole frames never interleave.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "link/LinkFrameDecoder.h"
#include "link/LinkMessages.h"
#include "link/LinkSocket.h"

class LinkConnection {
 public:
  // Takes ownership of the connected socket (made non-blocking here).
  explicit LinkConnection(int fd, int sendTimeoutMs = 5000);
  ~LinkConnection();
  LinkConnection(const LinkConnection&) = delete;
  LinkConnection& operator=(const LinkConnection&) = delete;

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

  const int fd_;
  const int sendTimeoutMs_;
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

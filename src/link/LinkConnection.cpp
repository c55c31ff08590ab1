/*
 * Runs one framed link over a non-blocking socket, either plain or inside a TLS session. Every
 * wait is a poll on two descriptors, the socket and waker_. MarkClosed records the first reason,
 * sets closed_ and wakes the waker, so any blocked Handshake, Read, Send or PeekByte returns at
 * once. Calls into ssl_ hold ioLock_ only for the call itself, and never across poll. Send holds
 * sendLock_ for its whole buffer. Read receives straight into the decoder's buffer and asks it for
 * whole frames.
 */
#include "link/LinkConnection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>

#include <openssl/err.h>

// Both timestamps start at construction, so LastReceiveMs and LastSendMs measure silence from the
// moment the link exists. The socket is made non-blocking because every wait below goes through
// poll, which the waker can end.
LinkConnection::LinkConnection(int fd, int sendTimeoutMs, LinkSslPtr ssl)
    : fd_(fd), sendTimeoutMs_(sendTimeoutMs), lastReceiveMs_(LinkNowMs()),
      lastSendMs_(LinkNowMs()) {
  int flags = fcntl(fd_, F_GETFL, 0);
  fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  if (ssl) AttachTls(std::move(ssl));
}

void LinkConnection::AttachTls(LinkSslPtr ssl) {
  std::lock_guard<std::mutex> guard(ioLock_);
  ssl_ = std::move(ssl);
  // On failure the session is dropped and the link is closed, so a later Handshake returns Closed
  // through its closed_ check.
  if (!AttachLinkSocket(ssl_.get(), fd_)) {
    ssl_.reset();
    MarkClosed("cannot attach TLS: " + LinkTlsErrorText());
  }
}

// MSG_PEEK leaves the byte in the socket, so the TLS handshake or the decoder still reads it
// afterwards. Peer EOF, a socket error, the time-out and a wake all give -1.
int LinkConnection::PeekByte(int timeoutMs) {
  const int64_t deadline = LinkNowMs() + timeoutMs;
  for (;;) {
    if (closed_) return -1;
    uint8_t byte = 0;
    // This reads the raw socket even when a TLS session is attached: it looks at the first byte on
    // the wire, not at decrypted data.
    const ssize_t n = recv(fd_, &byte, 1, MSG_PEEK);
    if (n == 1) return byte;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return -1;
    const int64_t left = deadline - LinkNowMs();
    if (left <= 0) return -1;
    pollfd fds[2] = {{fd_, POLLIN, 0}, {waker_.Fd(), POLLIN, 0}};
    if (poll(fds, 2, int(left)) < 0 && errno != EINTR) return -1;
    // A readable waker means MarkClosed ran on another thread.
    if (fds[1].revents) return -1;
  }
}

namespace {
// What an SSL call's failure means: -1 with the event to wait for, 0 the
// peer closed, -2 an error (with *why).
ssize_t TlsFailure(SSL* ssl, int rc, const char* what, short* waitEvents, std::string* why) {
  // SSL_ERROR_SYSCALL with errno 0 is treated as a plain end of stream, that is, 0.
  switch (SSL_get_error(ssl, rc)) {
    case SSL_ERROR_WANT_READ: *waitEvents = POLLIN; return -1;
    case SSL_ERROR_WANT_WRITE: *waitEvents = POLLOUT; return -1;
    case SSL_ERROR_ZERO_RETURN: return 0;
    case SSL_ERROR_SYSCALL:
      if (errno == 0 || errno == EAGAIN) {
        ERR_clear_error();
        return 0;  // the socket ended without a TLS close
      }
      *why = std::string(what) + ": " + std::strerror(errno);
      ERR_clear_error();
      return -2;
    default:
      *why = std::string(what) + ": " + LinkTlsErrorText();
      return -2;
  }
}
}  // namespace

ssize_t LinkConnection::ReadSome(uint8_t* into, size_t size, short* waitEvents, std::string* why) {
  {
    std::lock_guard<std::mutex> guard(ioLock_);
    if (ssl_) {
      // Clearing OpenSSL's error queue and errno first makes SSL_get_error and errno describe this
      // call only.
      ERR_clear_error();
      errno = 0;
      const int n = SSL_read(ssl_.get(), into, int(size));
      return n > 0 ? n : TlsFailure(ssl_.get(), n, "TLS receive", waitEvents, why);
    }
  }
  // The plain path needs no ioLock_, since no TLS object is touched.
  const ssize_t n = recv(fd_, into, size, 0);
  if (n >= 0) return n;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
    *waitEvents = POLLIN;
    return -1;
  }
  *why = std::string("receive: ") + std::strerror(errno);
  return -2;
}

ssize_t LinkConnection::WriteSome(const uint8_t* data, size_t size, short* waitEvents,
                                  std::string* why) {
  {
    std::lock_guard<std::mutex> guard(ioLock_);
    if (ssl_) {
      ERR_clear_error();
      errno = 0;
      const int n = SSL_write(ssl_.get(), data, int(size));
      if (n > 0) return n;
      const ssize_t r = TlsFailure(ssl_.get(), n, "TLS send", waitEvents, why);
      // On a write, a peer close cannot be retried, so it becomes an error (-2) with its own text.
      // Send then marks the link closed.
      if (r == 0) *why = "peer closed the link";
      return r == 0 ? -2 : r;
    }
  }
  const ssize_t n = send(fd_, data, size, MSG_NOSIGNAL);
  if (n >= 0) return n;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
    *waitEvents = POLLOUT;
    return -1;
  }
  *why = std::string("send: ") + std::strerror(errno);
  return -2;
}

// The deadline covers all retries together. ioLock_ is released before each poll, so senders and
// Abort never wait on a handshake that is blocked on the network.
LinkConnection::HandshakeResult LinkConnection::Handshake(int timeoutMs) {
  const int64_t deadline = LinkNowMs() + timeoutMs;
  for (;;) {
    if (closed_) return HandshakeResult::Closed;
    short events = 0;
    {
      std::lock_guard<std::mutex> guard(ioLock_);
      if (!ssl_) return HandshakeResult::Done;
      ERR_clear_error();
      errno = 0;
      const int rc = SSL_do_handshake(ssl_.get());
      if (rc == 1) return HandshakeResult::Done;
      const int error = SSL_get_error(ssl_.get(), rc);
      // Only a server-side hello callback produces this. The caller then decides between retrying
      // and ContinuePlain.
      if (error == SSL_ERROR_WANT_CLIENT_HELLO_CB) return HandshakeResult::Suspended;
      if (error == SSL_ERROR_WANT_READ) {
        events = POLLIN;
      } else if (error == SSL_ERROR_WANT_WRITE) {
        events = POLLOUT;
      } else {
        std::string why = error == SSL_ERROR_SYSCALL && errno == 0
                              ? "peer closed the link during the TLS handshake"
                              : "TLS handshake: " + (error == SSL_ERROR_SYSCALL
                                                         ? std::string(std::strerror(errno))
                                                         : LinkTlsErrorText());
        ERR_clear_error();
        MarkClosed(why);
        return HandshakeResult::Closed;
      }
    }
    const int64_t left = deadline - LinkNowMs();
    // A timed-out handshake cannot be resumed, so the link is closed together with it.
    if (left <= 0) {
      MarkClosed("TLS handshake timed out");
      return HandshakeResult::TimedOut;
    }
    pollfd fds[2] = {{fd_, events, 0}, {waker_.Fd(), POLLIN, 0}};
    if (poll(fds, 2, int(left)) < 0 && errno != EINTR) {
      MarkClosed(std::string("poll: ") + std::strerror(errno));
      return HandshakeResult::Closed;
    }
    if (fds[1].revents) return HandshakeResult::Closed;
  }
}

void LinkConnection::ContinuePlain() {
  std::lock_guard<std::mutex> guard(ioLock_);
  ssl_.reset();
}

LinkConnection::~LinkConnection() {
  if (fd_ >= 0) close(fd_);
}

// The first reason wins: after Abort, a later I/O error still reports "aborted". reason_ is stored
// before closed_, so a thread that sees closed_ true also finds the reason.
void LinkConnection::MarkClosed(const std::string& reason) {
  {
    std::lock_guard<std::mutex> guard(reasonLock_);
    if (reason_.empty()) reason_ = reason;
  }
  closed_ = true;
  waker_.Wake();
}

std::string LinkConnection::CloseReason() const {
  std::lock_guard<std::mutex> guard(reasonLock_);
  return reason_;
}

void LinkConnection::Abort() { MarkClosed("aborted"); }

// An already closed link sends no Bye. shutdown, rather than close, ends the link and leaves the
// descriptor open until the destructor, so other threads never use a reused descriptor number.
void LinkConnection::Close(LinkByeReason reason, const std::string& text) {
  if (closed_) return;
  LinkBytes bye;
  EncodeBye({reason, text}, bye);
  {
    // A sender mid-frame usually finishes within moments, and the peer should
    // learn why it is dropped; a sender stuck on a full socket is not waited
    // for, since the Bye could not get through anyway.
    std::unique_lock<std::timed_mutex> guard(sendLock_, std::chrono::milliseconds(kByeWaitMs));
    if (guard.owns_lock()) {
      short events = 0;
      std::string ignored;
      // A single non-blocking attempt; its result is ignored because the link closes either way.
      [[maybe_unused]] ssize_t n = WriteSome(bye.data(), bye.size(), &events, &ignored);
    }
  }
  MarkClosed(text.empty() ? "closed" : text);
  shutdown(fd_, SHUT_RDWR);
}

LinkConnection::ReadResult LinkConnection::Read(LinkMessage* out, int timeoutMs) {
  // A negative timeout gives deadline -1, which makes poll below wait without limit.
  int64_t deadline = timeoutMs < 0 ? -1 : LinkNowMs() + timeoutMs;
  for (;;) {
    if (closed_) return ReadResult::Closed;
    // Buffered bytes are decoded first, so frames already received are returned without touching
    // the socket.
    switch (decoder_.Next(out)) {
      case LinkFrameDecoder::Step::Frame:
        return ReadResult::Message;
      case LinkFrameDecoder::Step::Error:
        // Logged by whoever handles the close (the reason travels with it),
        // so a peer repeating the fault is limited in one place.
        Close(LinkByeReason::ProtocolError, decoder_.Error());
        return ReadResult::Closed;
      case LinkFrameDecoder::Step::NeedMore:
        break;
    }
    uint8_t* space = decoder_.ReadSpace();
    // ReadSpace is null only once the decoder has failed, and the next Next then returns Error.
    if (!space) continue;  // the decoder has failed: Next reports it
    short events = POLLIN;
    std::string why;
    const ssize_t got = ReadSome(space, LinkFrameDecoder::kMaxChunk, &events, &why);
    if (got > 0) {
      // Any bytes count as life, even part of a frame, so a large frame in transit does not look
      // like silence.
      lastReceiveMs_ = LinkNowMs();
      decoder_.Commit(size_t(got));
      continue;
    }
    if (got == 0) {
      MarkClosed("peer closed the link");
      return ReadResult::Closed;
    }
    if (got == -2) {
      MarkClosed(why);
      return ReadResult::Closed;
    }
    int wait = -1;
    if (deadline >= 0) {
      // The wait is recomputed from the fixed deadline on each pass. For example, with timeoutMs
      // 500 and 480 ms already spent, poll waits 20 ms.
      wait = int(std::max<int64_t>(0, deadline - LinkNowMs()));
      if (wait == 0) return ReadResult::Timeout;
    }
    pollfd fds[2] = {{fd_, events, 0}, {waker_.Fd(), POLLIN, 0}};
    int n = poll(fds, 2, wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      MarkClosed(std::string("poll: ") + std::strerror(errno));
      return ReadResult::Closed;
    }
    if (fds[1].revents) return ReadResult::Closed;
    if (n == 0) return ReadResult::Timeout;
  }
}

bool LinkConnection::Send(const LinkBytes& frames) {
  // sendLock_ is held for the whole buffer, so frames from different threads never interleave on
  // the stream.
  std::lock_guard<std::timed_mutex> guard(sendLock_);
  size_t sent = 0;
  // The send time-out bounds the whole buffer, not each write.
  int64_t deadline = LinkNowMs() + sendTimeoutMs_;
  while (sent < frames.size()) {
    if (closed_) return false;
    short events = POLLOUT;
    std::string why;
    const ssize_t n = WriteSome(frames.data() + sent, frames.size() - sent, &events, &why);
    if (n > 0) {
      sent += size_t(n);
      continue;
    }
    if (n == -2) {
      MarkClosed(why);
      return false;
    }
    int64_t left = deadline - LinkNowMs();
    if (left <= 0) {
      // The link is closed here because a half-written frame would leave the peer's decoder out of
      // step with the stream.
      MarkClosed("peer stopped taking data");
      return false;
    }
    pollfd fds[2] = {{fd_, events, 0}, {waker_.Fd(), POLLIN, 0}};
    if (poll(fds, 2, int(left)) < 0 && errno != EINTR) {
      MarkClosed(std::string("poll: ") + std::strerror(errno));
      return false;
    }
    if (fds[1].revents) return false;
  }
  // lastSendMs_ advances only once every byte has been taken.
  lastSendMs_ = LinkNowMs();
  return true;
}

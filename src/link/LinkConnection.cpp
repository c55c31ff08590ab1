#include "link/LinkConnection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>

LinkConnection::LinkConnection(int fd, int sendTimeoutMs)
    : fd_(fd), sendTimeoutMs_(sendTimeoutMs), lastReceiveMs_(LinkNowMs()),
      lastSendMs_(LinkNowMs()) {
  int flags = fcntl(fd_, F_GETFL, 0);
  fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
}

LinkConnection::~LinkConnection() {
  if (fd_ >= 0) close(fd_);
}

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
      [[maybe_unused]] ssize_t n = send(fd_, bye.data(), bye.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
  }
  MarkClosed(text.empty() ? "closed" : text);
  shutdown(fd_, SHUT_RDWR);
}

LinkConnection::ReadResult LinkConnection::Read(LinkMessage* out, int timeoutMs) {
  int64_t deadline = timeoutMs < 0 ? -1 : LinkNowMs() + timeoutMs;
  for (;;) {
    if (closed_) return ReadResult::Closed;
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
    int wait = -1;
    if (deadline >= 0) {
      wait = int(std::max<int64_t>(0, deadline - LinkNowMs()));
    }
    pollfd fds[2] = {{fd_, POLLIN, 0}, {waker_.Fd(), POLLIN, 0}};
    int n = poll(fds, 2, wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      MarkClosed(std::string("poll: ") + std::strerror(errno));
      return ReadResult::Closed;
    }
    if (fds[1].revents) return ReadResult::Closed;
    if (n == 0) return ReadResult::Timeout;
    uint8_t* space = decoder_.ReadSpace();
    if (!space) continue;  // the decoder has failed: Next reports it
    ssize_t got = recv(fd_, space, LinkFrameDecoder::kMaxChunk, 0);
    if (got > 0) {
      lastReceiveMs_ = LinkNowMs();
      decoder_.Commit(size_t(got));
      continue;
    }
    if (got == 0) {
      MarkClosed("peer closed the link");
      return ReadResult::Closed;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
    MarkClosed(std::string("receive: ") + std::strerror(errno));
    return ReadResult::Closed;
  }
}

bool LinkConnection::Send(const LinkBytes& frames) {
  std::lock_guard<std::timed_mutex> guard(sendLock_);
  size_t sent = 0;
  int64_t deadline = LinkNowMs() + sendTimeoutMs_;
  while (sent < frames.size()) {
    if (closed_) return false;
    ssize_t n = send(fd_, frames.data() + sent, frames.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += size_t(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      MarkClosed(std::string("send: ") + std::strerror(errno));
      return false;
    }
    int64_t left = deadline - LinkNowMs();
    if (left <= 0) {
      MarkClosed("peer stopped taking data");
      return false;
    }
    pollfd fds[2] = {{fd_, POLLOUT, 0}, {waker_.Fd(), POLLIN, 0}};
    if (poll(fds, 2, int(left)) < 0 && errno != EINTR) {
      MarkClosed(std::string("poll: ") + std::strerror(errno));
      return false;
    }
    if (fds[1].revents) return false;
  }
  lastSendMs_ = LinkNowMs();
  return true;
}

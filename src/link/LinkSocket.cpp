/*
 * TCP primitives of the link that a stop can always interrupt. LinkWaker wraps a non-blocking
 * eventfd whose counter is never read, so one Wake leaves it readable for good and ends any poll
 * that includes it. ConnectLinkTcp resolves through ResolveLinkHost, then tries each address with
 * a non-blocking connect, polling the socket beside the waker until a shared deadline.
 * ListenLinkTcp binds the first usable passive address.
 */
#include "link/LinkSocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "link/LinkResolver.h"

LinkWaker::LinkWaker() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

LinkWaker::~LinkWaker() {
  if (fd_ >= 0) close(fd_);
}

void LinkWaker::Wake() {
  uint64_t one = 1;
  // A full counter already means "woken"; nothing to handle.
  [[maybe_unused]] ssize_t n = write(fd_, &one, sizeof one);
}

// Polls with a zero time-out, so it only tests the state and never consumes it.
bool LinkWaker::Woken() const {
  pollfd p{fd_, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

int64_t LinkNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool ParseLinkHostPort(const std::string& text, std::string* host, uint16_t* port) {
  // The last colon splits the host from the port, so "[::1]:8080" gives host "::1" once the
  // brackets are stripped. "[]" and a bracket without its pair are rejected.
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  std::string h = text.substr(0, colon);
  if (h.front() == '[') {
    if (h.size() < 3 || h.back() != ']') return false;
    h = h.substr(1, h.size() - 2);
  }
  unsigned long value = 0;
  for (size_t i = colon + 1; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + unsigned(text[i] - '0');
    // The limit is checked after every digit, so a value fails as soon as it passes 65535 and
    // cannot overflow; "70000" fails at its fifth digit.
    if (value > 65535) return false;
  }
  if (value == 0) return false;
  *host = h;
  *port = uint16_t(value);
  return true;
}

namespace {
struct AddrInfoDeleter {
  void operator()(addrinfo* a) const { freeaddrinfo(a); }
};

void TuneSocket(int fd) {
  int one = 1;
  // Frames are whole messages; Nagle would hold back small control frames.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}
}  // namespace

int ConnectLinkTcp(const std::string& host, uint16_t port, int timeoutMs, const LinkWaker& waker,
                   LinkTcpError* error, std::string* why) {
  *error = LinkTcpError::Failed;
  // The lookup gets a time-out of its own, like the connection after it.
  std::vector<LinkAddress> addresses;
  // The lookup and the connection each get timeoutMs, so the whole call can take about twice that.
  if (!ResolveLinkHost(host, port, LinkNowMs() + timeoutMs, waker, &addresses, error, why))
    return -1;
  *error = LinkTcpError::Failed;
  // One deadline serves all addresses, so a slow first address leaves less time for the next.
  int64_t deadline = LinkNowMs() + timeoutMs;
  LinkTcpError last = LinkTcpError::Failed;
  std::string lastWhy = "no address for " + host;

  for (const LinkAddress& a : addresses) {
    int fd = socket(a.family, a.socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.protocol);
    if (fd < 0) continue;
    TuneSocket(fd);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.length) == 0) {
      *error = LinkTcpError::None;
      return fd;
    }
    if (errno != EINPROGRESS) {
      last = errno == ECONNREFUSED ? LinkTcpError::Refused : LinkTcpError::Failed;
      lastWhy = std::string("connect: ") + std::strerror(errno);
      close(fd);
      continue;
    }
    pollfd fds[2] = {{fd, POLLOUT, 0}, {waker.Fd(), POLLIN, 0}};
    int wait = int(std::max<int64_t>(0, deadline - LinkNowMs()));
    int n;
    do {
      n = poll(fds, 2, wait);
    } while (n < 0 && errno == EINTR);
    // The waker is tested first, so a stop wins over a connect that completed in the same poll. An
    // abort or a time-out ends the whole call without trying the remaining addresses.
    if (fds[1].revents) {
      close(fd);
      *error = LinkTcpError::Aborted;
      *why = "aborted";
      return -1;
    }
    if (n == 0) {
      close(fd);
      *error = LinkTcpError::TimedOut;
      *why = "connect timed out";
      return -1;
    }
    int soError = 0;
    socklen_t len = sizeof soError;
    // Once the socket turns writable, SO_ERROR holds the outcome of the asynchronous connect.
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
    if (soError == 0) {
      *error = LinkTcpError::None;
      return fd;
    }
    last = soError == ECONNREFUSED ? LinkTcpError::Refused
           : (soError == ETIMEDOUT || soError == EHOSTUNREACH || soError == ENETUNREACH)
               ? LinkTcpError::TimedOut
               : LinkTcpError::Failed;
    lastWhy = std::string("connect: ") + std::strerror(soError);
    close(fd);
  }
  *error = last;
  *why = lastWhy;
  return -1;
}

int ListenLinkTcp(const std::string& host, uint16_t port, uint16_t* boundPort, std::string* why) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // With an empty host, AI_PASSIVE makes getaddrinfo return the wildcard addresses.
  hints.ai_flags = AI_PASSIVE;
  addrinfo* raw = nullptr;
  std::string service = std::to_string(port);
  int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &raw);
  if (rc != 0) {
    *why = std::string("cannot resolve listen address: ") + gai_strerror(rc);
    return -1;
  }
  std::unique_ptr<addrinfo, AddrInfoDeleter> list(raw);
  for (addrinfo* a = list.get(); a; a = a->ai_next) {
    // Unlike a connected socket, the listening socket is left in blocking mode.
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, 64) == 0) {
      sockaddr_storage bound{};
      socklen_t len = sizeof bound;
      // The port is read back so that a request for port 0 reports the one the kernel chose.
      getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
      if (bound.ss_family == AF_INET)
        *boundPort = ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
      else
        *boundPort = ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
      return fd;
    }
    *why = std::string("cannot listen: ") + std::strerror(errno);
    close(fd);
  }
  if (why->empty()) *why = "no listen address";
  return -1;
}

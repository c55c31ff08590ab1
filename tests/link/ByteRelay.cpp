/*
 * Relays loopback TCP connections from test clients to the link server and copies every pumped
 * byte, both ways, into one shared buffer. The constructor listens on a system-chosen loopback
 * port and starts AcceptLoop, which spawns one Serve thread per accepted client. Serve connects
 * onward and peeks at the first header: a plain resolve request goes to Resolve, which rewrites
 * the answer; anything else goes to Pump. Every loop also polls stop_, so waking it in the
 * destructor ends them all before they are joined. lock_ guards threads_ and captured_.
 */
#include "ByteRelay.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "link/LinkConnection.h"

ByteRelay::ByteRelay(uint16_t linkServerPort) : target_(linkServerPort) {
  std::string why;
  // Port 0 lets the system pick a free port, which comes back in port_. If listening fails, no
  // acceptor thread is started.
  listenFd_ = ListenLinkTcp("127.0.0.1", 0, &port_, &why);
  if (listenFd_ >= 0) acceptor_ = std::thread([this] { AcceptLoop(); });
}

ByteRelay::~ByteRelay() {
  // Waking stop_ first makes the blocking polls in AcceptLoop and every Pump return. The acceptor
  // is joined before threads_ is swapped out, so no new connection thread can be added afterwards.
  stop_.Wake();
  if (acceptor_.joinable()) acceptor_.join();
  std::list<std::thread> threads;
  {
    std::lock_guard<std::mutex> guard(lock_);
    threads.swap(threads_);
  }
  for (std::thread& t : threads) t.join();
  if (listenFd_ >= 0) close(listenFd_);
}

std::vector<uint8_t> ByteRelay::Captured() const {
  std::lock_guard<std::mutex> guard(lock_);
  return captured_;
}

void ByteRelay::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stop_.Fd(), POLLIN, 0}};
    // A poll error or a wake on stop_ ends the loop. Otherwise it waits without a time limit.
    if (poll(fds, 2, -1) < 0 || fds[1].revents) return;
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> guard(lock_);
    threads_.emplace_back([this, fd] { Serve(fd); });
  }
}

void ByteRelay::Serve(int clientFd) {
  LinkTcpError error;
  std::string why;
  // The connect is given stop_ and a 5000 ms limit. If no server is reached, the client is
  // dropped.
  const int serverFd = ConnectLinkTcp("127.0.0.1", target_, 5000, stop_, &error, &why);
  if (serverFd < 0) {
    close(clientFd);
    return;
  }
  // A plain ResolveReq frame is rewritten; everything else (TLS, or a plain
  // camera link) passes as it is.
  pollfd first{clientFd, POLLIN, 0};
  // MSG_PEEK leaves the 8 bytes in the socket, so Pump or LinkConnection still reads the whole
  // frame. MSG_WAITALL waits until all 8 are there. Bytes 6 and 7 are the big-endian message type.
  // A timeout or a short read falls through to Pump.
  uint8_t header[8] = {0};
  const bool resolve = poll(&first, 1, 5000) == 1 &&
                       recv(clientFd, header, sizeof header, MSG_PEEK | MSG_WAITALL) == sizeof header &&
                       header[0] == 'R' && header[6] == 0 &&
                       header[7] == uint8_t(LinkMsgType::ResolveReq);
  if (resolve)
    Resolve(clientFd, serverFd);  // owns and closes both
  else
    Pump(clientFd, serverFd);
}

void ByteRelay::Resolve(int clientFd, int serverFd) {
  LinkConnection client(clientFd), server(serverFd);
  LinkMessage m;
  std::string uid, why;
  LinkResolveAnswer answer;
  LinkBytes out;
  // Any failed read, send or parse returns at once, and both connections are dropped.
  if (client.Read(&m, 5000) != LinkConnection::ReadResult::Message || !ParseResolveReq(m, &uid, &why))
    return;
  EncodeResolveReq(uid, out);
  if (!server.Send(out) || server.Read(&m, 5000) != LinkConnection::ReadResult::Message ||
      !ParseResolveAnswer(m, &answer, &why))
    return;
  // The host and port now name this relay, so the client's next connection comes back here and is
  // pumped. Resolve traffic itself never enters captured_.
  answer.host = "127.0.0.1";
  answer.port = port_;
  out.clear();
  EncodeResolveAnswer(answer, out);
  client.Send(out);
  // Waits up to 2000 ms so the client reads the answer before the sockets close.
  client.Read(&m, 2000);  // until the client closes
}

void ByteRelay::Pump(int clientFd, int serverFd) {
  uint8_t buffer[65536];
  for (;;) {
    pollfd fds[3] = {{clientFd, POLLIN, 0}, {serverFd, POLLIN, 0}, {stop_.Fd(), POLLIN, 0}};
    if (poll(fds, 3, -1) < 0 || fds[2].revents) break;
    bool ended = false;
    for (int i = 0; i < 2 && !ended; ++i) {
      if (!fds[i].revents) continue;
      // MSG_DONTWAIT keeps a spurious readiness from blocking. A return of 0 means the peer
      // closed; EAGAIN and EINTR just wait for the next poll.
      const ssize_t n = recv(fds[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) {
        ended = n == 0 || (errno != EAGAIN && errno != EINTR);
        continue;
      }
      {
        std::lock_guard<std::mutex> guard(lock_);
        // Bytes are recorded before they are forwarded and under lock_, so Captured sees both
        // directions in arrival order.
        captured_.insert(captured_.end(), buffer, buffer + n);
      }
      const int to = i == 0 ? serverFd : clientFd;
      ssize_t sent = 0;
      // Sends are repeated until all n bytes are out. On EAGAIN, it waits up to 100 ms for room.
      // MSG_NOSIGNAL turns a closed peer into an error instead of a signal.
      while (sent < n) {
        const ssize_t w = send(to, buffer + sent, size_t(n - sent), MSG_NOSIGNAL);
        if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
          pollfd room{to, POLLOUT, 0};
          poll(&room, 1, 100);
          continue;
        }
        if (w <= 0) {
          ended = true;
          break;
        }
        sent += w;
      }
    }
    if (ended) break;
  }
  // Both sockets close whichever side ended or failed.
  close(clientFd);
  close(serverFd);
}

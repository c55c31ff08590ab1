#pragma once
// The simulator's link server: one TCP port that both resolves UIDs (as the
// deployment's link server does) and serves every simulated camera behind
// it.  The first byte of a connection decides: a TLS record starts a camera
// link (the camera named by the TLS server name shows its own certificate,
// then Hello starts the sign-in inside TLS); a plain frame may be ResolveReq,
// which gets one answer, or the Hello of a camera switched to plain.  One thread per connection; the acceptor
// reaps finished ones.  Stop() (or the destructor) ends every link and joins
// every thread.
#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "SimCamera.h"
#include "link/LinkConnection.h"

class SimLinkServer {
 public:
  SimLinkServer(std::map<std::string, std::shared_ptr<SimCamera>> cameras, int handshakeTimeoutMs = 5000);
  ~SimLinkServer();

  // Listens on host:port (port 0 picks a free port; Port() tells which).
  bool Start(const std::string& host, uint16_t port, std::string* why);
  void Stop();
  uint16_t Port() const { return port_; }

 private:
  struct Worker {
    std::thread thread;
    std::atomic<bool> done{false};
    std::mutex lock;                       // guards link while the worker runs the handshake
    LinkConnection* link = nullptr;        // for Stop(): aborts a handshake in progress
    std::shared_ptr<class SimCameraSession> session;
  };

  void AcceptLoop();
  void Serve(Worker* worker, int fd);
  // Takes the link into a session once signed in; until then `link` stays
  // with Serve, which unpublishes it before it is destroyed.  `tlsCamera` is
  // the camera the TLS server name chose (null on a plain link).
  void ServeCamera(Worker* worker, std::unique_ptr<LinkConnection>& link, const LinkMessage& hello,
                   const std::shared_ptr<SimCamera>& tlsCamera);
  void Reap(bool all);
  // The TLS hello callback: picks the camera's certificate by server name.
  static int OnClientHello(SSL* ssl, int* alert, void* self);
  // The ALPN callback: the link's own (SelectLinkProtocol), except that a
  // camera playing version 2 agrees to no protocol.
  static int OnAlpn(SSL* ssl, const unsigned char** out, unsigned char* outSize,
                    const unsigned char* in, unsigned int inSize, void* arg);

  const std::map<std::string, std::shared_ptr<SimCamera>> cameras_;
  const int handshakeTimeoutMs_;
  LinkSslCtxPtr tls_;
  int listenFd_ = -1;
  uint16_t port_ = 0;
  LinkWaker stopWaker_;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;

  std::mutex workersLock_;  // guards workers_
  std::list<std::unique_ptr<Worker>> workers_;
};

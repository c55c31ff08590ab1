#pragma once
// A TCP relay between a link client and the link server for the tests, which
// keeps every byte of the camera links that cross it (both directions).  The
// link server's plain resolve answer is rewritten to name the relay, so the
// camera connection that follows passes through it too.
//
// Threads: its own acceptor and one thread per connection; Captured from any
// thread; the destructor ends and joins them all.
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/LinkSocket.h"

class ByteRelay {
 public:
  explicit ByteRelay(uint16_t linkServerPort);
  ~ByteRelay();
  ByteRelay(const ByteRelay&) = delete;
  ByteRelay& operator=(const ByteRelay&) = delete;

  std::string Server() const { return "127.0.0.1:" + std::to_string(port_); }
  std::vector<uint8_t> Captured() const;

 private:
  void AcceptLoop();
  void Serve(int clientFd);
  void Resolve(int clientFd, int serverFd);
  void Pump(int clientFd, int serverFd);

  const uint16_t target_;
  uint16_t port_ = 0;
  int listenFd_ = -1;
  LinkWaker stop_;
  std::thread acceptor_;
  mutable std::mutex lock_;  // guards threads_ and captured_
  std::list<std::thread> threads_;
  std::vector<uint8_t> captured_;
};

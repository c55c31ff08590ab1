#pragma once
// TCP plumbing for the link: an abortable connect and a listening socket.
// Every blocking wait also watches a LinkWaker so that another thread can
// end it at once (teardown never waits for a network time-out).
#include <cstdint>
#include <string>

// An eventfd that stays readable once woken.  Thread-safe.
class LinkWaker {
 public:
  LinkWaker();
  ~LinkWaker();
  LinkWaker(const LinkWaker&) = delete;
  LinkWaker& operator=(const LinkWaker&) = delete;
  void Wake();
  bool Woken() const;
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

enum class LinkTcpError { None, Refused, TimedOut, Aborted, Failed };

// Connects with a time-out; returns the connected (blocking-mode off, i.e.
// non-blocking) socket or -1 with *error and *why set.  A host name is looked
// up first (LinkResolver.h) within a time-out of its own; the waker ends the
// lookup's wait as it ends the connection's.
int ConnectLinkTcp(const std::string& host, uint16_t port, int timeoutMs, const LinkWaker& waker,
                   LinkTcpError* error, std::string* why);

// Listens on host:port (port 0 picks a free one, *boundPort tells which).
int ListenLinkTcp(const std::string& host, uint16_t port, uint16_t* boundPort, std::string* why);

// "host:port" with a port 1..65535; an IPv6 host is written in brackets.
bool ParseLinkHostPort(const std::string& text, std::string* host, uint16_t* port);

int64_t LinkNowMs();   // monotonic

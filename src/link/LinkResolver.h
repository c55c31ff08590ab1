#pragma once
// Name lookups for the link, kept off the stoppable path.  getaddrinfo cannot
// be interrupted, so a host name is looked up on a thread of its own while
// the caller waits for either the answer, its deadline or its waker: a stop
// returns at once and the lookup finishes unobserved.  Callers asking for the
// same host and port while a lookup runs share it (a retrying camera joins
// the lookup it gave up on), and at most kMaxLinkLookups run at a time.
// Numeric addresses need no lookup and never start a thread.
//
// Threads: any thread.
#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/LinkSocket.h"

struct LinkAddress {
  int family = 0;
  int socktype = 0;
  int protocol = 0;
  sockaddr_storage addr{};
  socklen_t length = 0;
};

inline constexpr int kMaxLinkLookups = 16;

// The addresses of host:port (TCP).  False with *error (Failed, TimedOut or
// Aborted) and *why set when there are none by deadlineMs (LinkNowMs() time)
// or the waker was woken.
bool ResolveLinkHost(const std::string& host, uint16_t port, int64_t deadlineMs,
                     const LinkWaker& waker, std::vector<LinkAddress>* out, LinkTcpError* error,
                     std::string* why);

// The blocking lookup behind it; tests install one that blocks on demand.
// Null restores getaddrinfo.  Returns false with *why set on failure.
using LinkLookup = std::function<bool(const std::string& host, uint16_t port,
                                      std::vector<LinkAddress>* out, std::string* why)>;
void SetLinkLookupForTests(LinkLookup lookup);
// Lookups whose thread has not finished yet.
int LinkLookupsInFlight();

/*
 * Resolves host:port for the link so that a caller never waits past its deadline or its stop. A
 * numeric address is parsed in place. Any other name goes through Join, which hands back the
 * Lookup already running for the same host and port, or registers a new one and starts a detached
 * thread running the installed LinkLookup (getaddrinfo by default). That thread stores the result
 * under the Lookup's mutex, drops the map entry, then wakes the Lookup. Each waiter polls that
 * waker beside its own and reads the result once woken.
 */
#include "link/LinkResolver.h"
#include "util/ThreadSignalStack.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct AddrInfoDeleter {
  void operator()(addrinfo* a) const { freeaddrinfo(a); }
};

// Copies every getaddrinfo entry into a LinkAddress. An entry longer than sockaddr_storage is
// skipped so the memcpy cannot run past addr. The result is false when no entry is left.
bool SystemLookup(const std::string& host, uint16_t port, std::vector<LinkAddress>* out,
                  std::string* why) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* raw = nullptr;
  const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &raw);
  if (rc != 0) {
    *why = "cannot resolve " + host + ": " + gai_strerror(rc);
    return false;
  }
  std::unique_ptr<addrinfo, AddrInfoDeleter> list(raw);
  for (addrinfo* a = list.get(); a; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    LinkAddress address;
    address.family = a->ai_family;
    address.socktype = a->ai_socktype;
    address.protocol = a->ai_protocol;
    std::memcpy(&address.addr, a->ai_addr, a->ai_addrlen);
    address.length = a->ai_addrlen;
    out->push_back(address);
  }
  if (out->empty()) *why = "no address for " + host;
  return !out->empty();
}

bool NumericAddress(const std::string& host, uint16_t port, LinkAddress* out) {
  sockaddr_in v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    out->family = AF_INET;
    std::memcpy(&out->addr, &v4, sizeof v4);
    out->length = sizeof v4;
  } else {
    sockaddr_in6 v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) != 1) return false;
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    out->family = AF_INET6;
    std::memcpy(&out->addr, &v6, sizeof v6);
    out->length = sizeof v6;
  }
  out->socktype = SOCK_STREAM;
  out->protocol = IPPROTO_TCP;
  return true;
}

// One lookup in flight; its thread and every waiter share it.
struct Lookup {
  // Nobody reads this eventfd, so once woken it stays readable, and every waiter that joined sees
  // the result, however many there are.
  LinkWaker done;  // woken when the result is in
  std::mutex lock;  // guards ok, addresses, why
  bool ok = false;
  std::vector<LinkAddress> addresses;
  std::string why;
};

// Shared with the lookup threads, which may outlive any caller and the
// process's static objects alike.
struct Lookups {
  std::mutex lock;  // guards running and lookup
  std::map<std::string, std::shared_ptr<Lookup>> running;
  LinkLookup lookup;
};

std::shared_ptr<Lookups> Shared() {
  // The static copy is only the first owner. Each lookup thread captures its own reference, so the
  // map and mutex outlive static destruction.
  static const std::shared_ptr<Lookups> shared = std::make_shared<Lookups>();
  return shared;
}

// The running lookup of key, or a new one; null when too many run.
std::shared_ptr<Lookup> Join(const std::string& host, uint16_t port) {
  std::shared_ptr<Lookups> shared = Shared();
  // Host "cam" on port 554 gives "cam|554", so the same host on another port starts a lookup of
  // its own.
  const std::string key = host + "|" + std::to_string(port);
  std::lock_guard<std::mutex> guard(shared->lock);
  auto it = shared->running.find(key);
  if (it != shared->running.end()) return it->second;
  // With 16 distinct keys running, a 17th returns null; joining a key that is already running
  // still works.
  if (shared->running.size() >= size_t(kMaxLinkLookups)) return nullptr;
  auto job = std::make_shared<Lookup>();
  shared->running[key] = job;
  LinkLookup lookup = shared->lookup ? shared->lookup : LinkLookup(&SystemLookup);
  std::thread([shared, job, key, host, port, lookup] {
    ThreadSignalStack signalStack;
    std::vector<LinkAddress> addresses;
    std::string why;
    const bool ok = lookup(host, port, &addresses, &why);
    {
      std::lock_guard<std::mutex> result(job->lock);
      job->ok = ok;
      job->addresses = std::move(addresses);
      job->why = std::move(why);
    }
    {
      std::lock_guard<std::mutex> guard(shared->lock);
      auto it = shared->running.find(key);
      // The entry is removed before the Wake, so a caller arriving after this point starts a new
      // lookup instead of reading this finished one.
      if (it != shared->running.end() && it->second == job) shared->running.erase(it);
    }
    job->done.Wake();
  }).detach();
  return job;
}

}  // namespace

void SetLinkLookupForTests(LinkLookup lookup) {
  std::shared_ptr<Lookups> shared = Shared();
  std::lock_guard<std::mutex> guard(shared->lock);
  shared->lookup = std::move(lookup);
}

int LinkLookupsInFlight() {
  std::shared_ptr<Lookups> shared = Shared();
  std::lock_guard<std::mutex> guard(shared->lock);
  return int(shared->running.size());
}

bool ResolveLinkHost(const std::string& host, uint16_t port, int64_t deadlineMs,
                     const LinkWaker& waker, std::vector<LinkAddress>* out, LinkTcpError* error,
                     std::string* why) {
  out->clear();
  *error = LinkTcpError::Failed;
  LinkAddress numeric;
  if (NumericAddress(host, port, &numeric)) {
    out->push_back(numeric);
    *error = LinkTcpError::None;
    return true;
  }
  std::shared_ptr<Lookup> job = Join(host, port);
  if (!job) {
    *why = "cannot resolve " + host + ": too many name lookups in progress";
    return false;
  }
  for (;;) {
    pollfd fds[2] = {{job->done.Fd(), POLLIN, 0}, {waker.Fd(), POLLIN, 0}};
    const int wait = int(std::max<int64_t>(0, deadlineMs - LinkNowMs()));
    const int n = poll(fds, 2, wait);
    if (n < 0 && errno == EINTR) continue;
    // The waker is tested before the result, so a stop wins even when the lookup finished within
    // the same poll.
    if (fds[1].revents) {
      *error = LinkTcpError::Aborted;
      *why = "aborted";
      return false;
    }
    if (n < 0) {
      *why = std::string("poll: ") + std::strerror(errno);
      return false;
    }
    if (n == 0) {
      *error = LinkTcpError::TimedOut;
      *why = "looking up " + host + " timed out";
      return false;
    }
    break;
  }
  std::lock_guard<std::mutex> result(job->lock);
  // A failed lookup leaves *error at Failed and passes on the thread's reason.
  if (!job->ok) {
    *why = job->why;
    return false;
  }
  *out = job->addresses;
  *error = LinkTcpError::None;
  return true;
}

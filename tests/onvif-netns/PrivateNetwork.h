#pragma once
// The private networks the search tests run in, so that no multicast ever
// leaves this machine: the test program moves itself into a network
// namespace of its own (loopback up, with multicast), and a peer namespace
// joined to it by a veth pair stands for a second link with a camera on it.
//
// Needs root (CI and the suite run as root).  Threads: the test's main
// thread.
#include <QProcess>
#include <QStringList>
#include <memory>
#include <string>

namespace netns_test {

// Moves this process into a new network namespace with loopback up, able
// to multicast and the route for groups on it; "" on success, else what
// failed.  Call first thing in main, before any thread starts (a namespace
// is per thread).
std::string EnterPrivateNetwork();

// Runs a command to its end (bounded), true on exit status 0; its output
// goes to the test's log when it fails.
bool Run(const QStringList& command);

// A second namespace holding one end of a veth pair; the other end is in
// ours.  Both ends have an IPv4 address on a /24 and multicast on; the
// peer's groups are routed over its end.  Ends (and the link with it) when
// deleted.
class PeerNetwork {
 public:
  PeerNetwork();
  ~PeerNetwork();
  bool ok() const { return ok_; }
  // Waits until both ends have their IPv6 link-local address in use (it is
  // tried for duplicates first); the peer's, "" when it never came.
  std::string WaitForPeerLinkLocal();
  // The command prefix that runs a program inside the peer namespace.
  QStringList Inside() const;
  static QString LocalInterface() { return QStringLiteral("rvk-near"); }
  static QString PeerInterface() { return QStringLiteral("rvk-far"); }
  static QString LocalAddress() { return QStringLiteral("10.77.0.1"); }
  static QString PeerAddress() { return QStringLiteral("10.77.0.2"); }

 private:
  QProcess holder_;  // a sleeping process whose namespace the peer is
  bool ok_ = false;
};

}  // namespace netns_test

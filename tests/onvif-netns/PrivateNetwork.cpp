#include "PrivateNetwork.h"

#include <sched.h>

#include <QDebug>
#include <cerrno>
#include <cstring>

#include "support/WaitUntil.h"

namespace netns_test {

std::string EnterPrivateNetwork() {
  if (unshare(CLONE_NEWNET) != 0) return std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
  if (!Run({"ip", "link", "set", "lo", "up", "multicast", "on"})) return "loopback could not be brought up";
  // A host's group traffic goes where its route points; a device that joins
  // the group without naming an interface (the simulator) needs one.
  if (!Run({"ip", "route", "add", "224.0.0.0/4", "dev", "lo"})) return "no multicast route on loopback";
  return {};
}

namespace {

// What a command prints, "" when it fails.
QString Output(const QStringList& command) {
  QProcess process;
  process.start(command.front(), command.mid(1));
  if (!process.waitForFinished(20000) || process.exitCode() != 0) return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The interface's link-local address once it is no longer tentative.
QString LinkLocal(const QStringList& prefix, const QString& interface) {
  const QString shown = Output(prefix + QStringList{"ip", "-6", "-o", "addr", "show", "dev", interface, "scope", "link"});
  if (shown.isEmpty() || shown.contains("tentative")) return {};
  const qsizetype at = shown.indexOf("inet6 ");
  return at < 0 ? QString() : shown.mid(at + 6).section('/', 0, 0);
}

}  // namespace

bool Run(const QStringList& command) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(command.front(), command.mid(1));
  if (!process.waitForFinished(20000)) {
    qWarning().noquote() << "did not finish in 20 s:" << command.join(' ');
    process.kill();
    process.waitForFinished(5000);
    return false;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    qWarning().noquote() << command.join(' ') << "failed:" << process.readAll();
    return false;
  }
  return true;
}

PeerNetwork::PeerNetwork() {
  // The namespace lives as long as this process sleeps in it; a test that
  // dies leaves nothing named behind.
  holder_.start("unshare", {"--net", "--", "sh", "-c", "echo inside; exec sleep 600"});
  // The word comes once unshare has entered the namespace.
  if (!holder_.waitForReadyRead(10000) || !holder_.readAll().startsWith("inside")) return;
  const QString pid = QString::number(holder_.processId());
  const QStringList inside = Inside();
  ok_ = Run({"ip", "link", "add", LocalInterface(), "type", "veth", "peer", "name", PeerInterface()}) &&
        Run({"ip", "link", "set", PeerInterface(), "netns", pid}) &&
        Run({"ip", "addr", "add", LocalAddress() + "/24", "dev", LocalInterface()}) &&
        Run({"ip", "link", "set", LocalInterface(), "up", "multicast", "on"}) &&
        Run(inside + QStringList{"ip", "link", "set", "lo", "up"}) &&
        Run(inside + QStringList{"ip", "addr", "add", PeerAddress() + "/24", "dev", PeerInterface()}) &&
        Run(inside + QStringList{"ip", "link", "set", PeerInterface(), "up", "multicast", "on"}) &&
        Run(inside + QStringList{"ip", "route", "add", "224.0.0.0/4", "dev", PeerInterface()});
}

PeerNetwork::~PeerNetwork() {
  // Deleting our end deletes the pair; the peer namespace ends with its sleeper.
  Run({"ip", "link", "del", LocalInterface()});
  holder_.kill();
  holder_.waitForFinished(5000);
}

std::string PeerNetwork::WaitForPeerLinkLocal() {
  QString peer;
  const bool ready = WaitUntil([&] {
    peer = LinkLocal(Inside(), PeerInterface());
    return !peer.isEmpty() && !LinkLocal({}, LocalInterface()).isEmpty();
  }, 20s, 100ms);
  return ready ? peer.toStdString() : std::string();
}

QStringList PeerNetwork::Inside() const {
  return {"nsenter", "--net=/proc/" + QString::number(holder_.processId()) + "/ns/net", "--"};
}

}  // namespace netns_test

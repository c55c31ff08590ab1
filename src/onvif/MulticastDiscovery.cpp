#include "onvif/MulticastDiscovery.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>
#include <QVariant>

#include "onvif/DiscoveryAnswer.h"
#include "onvif/DiscoveryProbe.h"

namespace onvif {
namespace {

const QHostAddress kGroupV4(QStringLiteral("239.255.255.250"));
const QHostAddress kGroupV6(QStringLiteral("ff02::c"));

bool HasAddressOf(const QNetworkInterface& interface, QAbstractSocket::NetworkLayerProtocol family) {
  for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
    if (entry.ip().protocol() == family) return true;
  }
  return false;
}

// The interfaces a search goes out on: up and able to multicast (a desktop's
// loopback usually is not), all of them or the one named.
QList<QNetworkInterface> SearchInterfaces(const std::string& name) {
  QList<QNetworkInterface> chosen;
  for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
    const auto flags = interface.flags();
    if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::CanMulticast)) continue;
    if (!name.empty() && interface.name().toStdString() != name) continue;
    chosen.push_back(interface);
  }
  return chosen;
}

// An IPv4 address that came in mapped into IPv6 reads as the IPv4 one.  A
// datagram sent on loopback to a group may carry no source address at all
// (0.0.0.0): then the device's own address stands.
std::string SenderText(const QHostAddress& sender) {
  if (sender.isNull() || sender == QHostAddress::AnyIPv4 || sender == QHostAddress::AnyIPv6) return {};
  bool mapped = false;
  const QHostAddress v4(sender.toIPv4Address(&mapped));
  return (mapped ? v4 : sender).toString().toStdString();
}

}  // namespace

// One open search: a socket per interface and family that sends the Probe
// and receives the answers (they come back unicast to it), and one socket
// per family on the discovery port, in the group on every chosen
// interface, that hears Hello and Bye.  Deleting it closes them all.
struct MulticastDiscovery::Search : QObject {
  struct ProbeSocket {
    QUdpSocket* socket;
    QHostAddress group;
  };

  MulticastDiscovery* owner = nullptr;
  std::vector<ProbeSocket> probeSockets;
  std::string messageId;
  QByteArray probe;
  int datagrams = 0;
  DiscoveredCameraList cameras;
  std::function<void(DiscoveryResult)> done;

  // Sends the Probe on every socket; false when it went out on none.
  bool SendProbe() {
    bool sent = false;
    for (const ProbeSocket& probeSocket : probeSockets) {
      sent = probeSocket.socket->writeDatagram(probe, probeSocket.group, kDiscoveryPort) == probe.size() || sent;
    }
    return sent;
  }

  void OpenProbeSocket(const QNetworkInterface& interface, const QHostAddress& any, const QHostAddress& group) {
    auto* socket = new QUdpSocket(this);
    if (!socket->bind(any, 0)) {
      delete socket;
      return;
    }
    socket->setMulticastInterface(interface);
    // One hop: a search is for this link, as the group's scope says.
    socket->setSocketOption(QAbstractSocket::MulticastTtlOption, QVariant(1));
    connect(socket, &QUdpSocket::readyRead, this, [this, socket] { Read(socket, /*announcements=*/false); });
    probeSockets.push_back({socket, group});
  }

  // A device already running says Hello when it starts and Bye when it
  // stops; without this socket the search would only see what answers the
  // Probe.  Another program on this host may hold the port as well (it is
  // shared); when it cannot be had, the search goes on without.
  void OpenAnnouncementSocket(const QList<QNetworkInterface>& interfaces, const QHostAddress& any,
                              const QHostAddress& group, QAbstractSocket::NetworkLayerProtocol family) {
    auto* socket = new QUdpSocket(this);
    if (!socket->bind(any, kDiscoveryPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
      delete socket;
      return;
    }
    bool joined = false;
    for (const QNetworkInterface& interface : interfaces) {
      if (HasAddressOf(interface, family)) joined = socket->joinMulticastGroup(group, interface) || joined;
    }
    if (!joined) {
      delete socket;
      return;
    }
    connect(socket, &QUdpSocket::readyRead, this, [this, socket] { Read(socket, /*announcements=*/true); });
  }

  void Read(QUdpSocket* socket, bool announcements) {
    while (socket->hasPendingDatagrams()) {
      if (datagrams >= kMaxDiscoveryDatagrams) {
        socket->receiveDatagram(0);  // dropped unread
        continue;
      }
      ++datagrams;
      // One byte over the bound is enough to tell an oversize datagram; the rest is cut by the socket.
      const QNetworkDatagram datagram = socket->receiveDatagram(static_cast<qint64>(kMaxDiscoveryDatagramBytes) + 1);
      const QByteArray& data = datagram.data();
      const std::optional<DiscoveryAnswer> answer =
          ParseDiscoveryAnswer(std::string_view(data.constData(), static_cast<size_t>(data.size())));
      if (!owner || !answer || !Expected(*answer, announcements)) continue;
      if (cameras.Apply(*answer, SenderText(datagram.senderAddress())) && owner->onChange_) {
        // The caller may end or restart the search from its callback.
        const QPointer<QObject> alive(this);
        owner->onChange_(cameras.cameras());
        if (!alive || !owner) return;
      }
    }
  }

  // Answers come to the Probe's socket and name this Probe (or none: another
  // client's search on the same network is not ours to list); Hello and Bye
  // come to the group's.
  bool Expected(const DiscoveryAnswer& answer, bool announcements) const {
    if (announcements) return answer.kind == DiscoveryKind::kHello || answer.kind == DiscoveryKind::kBye;
    return answer.kind == DiscoveryKind::kProbeMatches && (answer.relatesTo.empty() || answer.relatesTo == messageId);
  }
};

MulticastDiscovery::MulticastDiscovery(QObject* parent) : QObject(parent) {}
MulticastDiscovery::~MulticastDiscovery() = default;  // the search is a child: deleted along

void MulticastDiscovery::SetOnChange(std::function<void(const std::vector<DiscoveredCamera>&)> onChange) {
  onChange_ = std::move(onChange);
}

void MulticastDiscovery::Start(std::chrono::milliseconds window, std::function<void(DiscoveryResult)> done,
                               const std::string& interfaceName) {
  if (search_) {
    // Its sockets may be delivering right now: it goes from the event loop.
    search_->owner = nullptr;
    search_->deleteLater();
  }
  search_ = new Search;
  search_->setParent(this);
  search_->owner = this;
  search_->done = std::move(done);
  search_->messageId = NewDiscoveryMessageId();
  search_->probe = QByteArray::fromStdString(BuildProbe(search_->messageId));

  const QList<QNetworkInterface> interfaces = SearchInterfaces(interfaceName);
  for (const QNetworkInterface& interface : interfaces) {
    if (HasAddressOf(interface, QAbstractSocket::IPv4Protocol)) {
      search_->OpenProbeSocket(interface, QHostAddress(QHostAddress::AnyIPv4), kGroupV4);
    }
    if (HasAddressOf(interface, QAbstractSocket::IPv6Protocol)) {
      search_->OpenProbeSocket(interface, QHostAddress(QHostAddress::AnyIPv6), kGroupV6);
    }
  }
  Search* const search = search_;
  // Called from the event loop, never from within Start, whatever the outcome.
  if (!search->SendProbe()) {
    QTimer::singleShot(0, search, [this, search] { Finish(search, DiscoveryError::kSocket); });
    return;
  }
  search->OpenAnnouncementSocket(interfaces, QHostAddress(QHostAddress::AnyIPv4), kGroupV4,
                                 QAbstractSocket::IPv4Protocol);
  search->OpenAnnouncementSocket(interfaces, QHostAddress(QHostAddress::AnyIPv6), kGroupV6,
                                 QAbstractSocket::IPv6Protocol);
  // UDP may lose the Probe or an answer; it goes twice more early in the
  // window, and a camera answering each time is listed once.
  QTimer::singleShot(window / 6, search, [search] { search->SendProbe(); });
  QTimer::singleShot(window / 3, search, [search] { search->SendProbe(); });
  QTimer::singleShot(window, search, [this, search] { Finish(search, DiscoveryError::kNone); });
}

void MulticastDiscovery::Finish(Search* search, DiscoveryError error) {
  if (search != search_) return;  // a search replaced by a newer one ends silently
  search_ = nullptr;
  search->owner = nullptr;
  auto done = std::move(search->done);
  DiscoveryResult result{error, search->cameras.cameras()};
  search->deleteLater();  // its sockets close; called from one of its timers
  if (done) done(std::move(result));
}

}  // namespace onvif

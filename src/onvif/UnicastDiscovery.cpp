#include "onvif/UnicastDiscovery.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <charconv>

#include "onvif/DiscoveryAnswer.h"
#include "onvif/DiscoveryProbe.h"

namespace onvif {
namespace {

constexpr std::chrono::milliseconds kMaxNameLookup{10000};

std::optional<uint16_t> Port(std::string_view text) {
  unsigned value = 0;
  const auto end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (text.empty() || result.ec != std::errc() || result.ptr != end || value < 1 || value > 65535) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<DiscoveryTarget> ParseDiscoveryTarget(std::string_view typed) {
  typed = Trim(typed);
  DiscoveryTarget target;
  if (!typed.empty() && typed.front() == '[') {
    const size_t close = typed.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    target.host = std::string(typed.substr(1, close - 1));
    const std::string_view rest = typed.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      const std::optional<uint16_t> port = Port(rest.substr(1));
      if (!port) return std::nullopt;
      target.port = *port;
    }
  } else if (std::count(typed.begin(), typed.end(), ':') > 1) {
    target.host = std::string(typed);  // a bare IPv6 address: no port can follow
  } else if (const size_t colon = typed.find(':'); colon != std::string_view::npos) {
    target.host = std::string(typed.substr(0, colon));
    const std::optional<uint16_t> port = Port(typed.substr(colon + 1));
    if (!port) return std::nullopt;
    target.port = *port;
  } else {
    target.host = std::string(typed);
  }
  if (target.host.empty() || target.host.find_first_of(" \t/") != std::string::npos) return std::nullopt;
  return target;
}

UnicastDiscovery::UnicastDiscovery(QObject* parent) : QObject(parent) {}

void UnicastDiscovery::Start(std::string_view typed, std::chrono::milliseconds window,
                             std::function<void(DiscoveryResult)> done) {
  done_ = std::move(done);
  window_ = window;
  cameras_ = {};
  datagrams_ = 0;
  const std::optional<DiscoveryTarget> target = ParseDiscoveryTarget(typed);
  if (!target) {
    // Called from the event loop, not from within Start: the caller's
    // code after Start runs first, as it does for every other outcome.
    QTimer::singleShot(0, this, [this] { Finish(DiscoveryError::kBadAddress); });
    return;
  }
  target_ = *target;
  // A name lookup may hang on an unanswering server; the search does not.
  delete end_;
  end_ = new QTimer(this);
  end_->setSingleShot(true);
  connect(end_, &QTimer::timeout, this,
          [this] { Finish(socket_ ? DiscoveryError::kNone : DiscoveryError::kNameNotFound); });
  end_->start(kMaxNameLookup);
  const QHostAddress literal(QString::fromStdString(target_.host));
  if (!literal.isNull()) {
    QTimer::singleShot(0, this, [this, literal] { SendTo(literal); });
    return;
  }
  QHostInfo::lookupHost(QString::fromStdString(target_.host), this, [this](const QHostInfo& info) {
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) return Finish(DiscoveryError::kNameNotFound);
    SendTo(info.addresses().front());
  });
}

void UnicastDiscovery::SendTo(const QHostAddress& address) {
  if (!done_) return;  // a lookup that answered after the search had given up
  address_ = address;
  delete socket_;
  socket_ = new QUdpSocket(this);
  const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
  if (!socket_->bind(v6 ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4, 0)) return Finish(DiscoveryError::kSocket);
  connect(socket_, &QUdpSocket::readyRead, this, &UnicastDiscovery::ReadDatagrams);
  messageId_ = NewDiscoveryMessageId();
  const QByteArray probe = QByteArray::fromStdString(BuildProbe(messageId_));
  if (socket_->writeDatagram(probe, address_, target_.port) != probe.size()) return Finish(DiscoveryError::kSocket);
  // UDP may lose the Probe; it goes once more a third into the window.
  delete repeat_;
  repeat_ = new QTimer(this);
  repeat_->setSingleShot(true);
  connect(repeat_, &QTimer::timeout, this, [this, probe] { socket_->writeDatagram(probe, address_, target_.port); });
  repeat_->start(window_ / 3);
  end_->start(window_);
}

void UnicastDiscovery::ReadDatagrams() {
  while (socket_ && socket_->hasPendingDatagrams()) {
    if (datagrams_ >= kMaxDiscoveryDatagrams) {
      socket_->receiveDatagram(0);  // dropped unread
      continue;
    }
    ++datagrams_;
    // One byte over the bound is enough to tell an oversize datagram; the rest is cut by the socket.
    const QNetworkDatagram datagram = socket_->receiveDatagram(static_cast<qint64>(kMaxDiscoveryDatagramBytes) + 1);
    const QByteArray& data = datagram.data();
    const std::optional<DiscoveryAnswer> answer =
        ParseDiscoveryAnswer(std::string_view(data.constData(), static_cast<size_t>(data.size())));
    // Only answers to this Probe (or ones that name none) count: another
    // client's search on the same network is not ours to list.
    if (!answer || answer->kind != DiscoveryKind::kProbeMatches ||
        (!answer->relatesTo.empty() && answer->relatesTo != messageId_)) {
      continue;
    }
    QHostAddress sender = datagram.senderAddress();
    bool mapped = false;
    const QHostAddress v4(sender.toIPv4Address(&mapped));
    if (mapped) sender = v4;
    cameras_.Apply(*answer, sender.toString().toStdString());
  }
}

void UnicastDiscovery::Finish(DiscoveryError error) {
  if (repeat_) repeat_->stop();
  if (end_) end_->stop();
  if (socket_) {
    socket_->deleteLater();
    socket_ = nullptr;
  }
  if (!done_) return;
  auto done = std::move(done_);
  done_ = nullptr;
  done({error, cameras_.cameras()});
}

}  // namespace onvif

// The unicast probe against a UDP responder on loopback that answers as a
// camera, as a printer and as another client's search would.
#include <gtest/gtest.h>

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <optional>
#include <regex>

#include "onvif/UnicastDiscovery.h"
#include "support/QtWaitUntil.h"

namespace {

using namespace std::chrono_literals;

// Builds a ProbeMatches answer with prefixes unlike the client's own; the caller picks the
// RelatesTo id, endpoint, types and XAddrs, while the scopes carry a fixed maker with an escaped
// space and a fixed hardware name.
std::string Match(const std::string& relatesTo, const std::string& reference, const std::string& types,
                  const std::string& xaddrs) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<e:Envelope xmlns:e="http://www.w3.org/2003/05/soap-envelope" xmlns:w="http://schemas.xmlsoap.org/ws/2004/08/addressing"
 xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery" xmlns:dn="http://www.onvif.org/ver10/network/wsdl"
 xmlns:pr="http://example.org/printer"><e:Header><w:RelatesTo>)" +
         relatesTo + R"(</w:RelatesTo></e:Header><e:Body><d:ProbeMatches><d:ProbeMatch>
 <w:EndpointReference><w:Address>)" +
         reference + "</w:Address></w:EndpointReference><d:Types>" + types +
         "</d:Types><d:Scopes>onvif://www.onvif.org/mfr/Loop%20Cam onvif://www.onvif.org/hardware/UDP-7</d:Scopes>"
         "<d:XAddrs>" +
         xaddrs + "</d:XAddrs></d:ProbeMatch></d:ProbeMatches></e:Body></e:Envelope>";
}

// Answers every Probe with what `answers` makes of its message id.
class UdpResponder {
 public:
  // Binds loopback port 0 so the system picks a free port, which Address then reports.
  explicit UdpResponder(std::function<std::vector<std::string>(const std::string&)> answers)
      : answers_(std::move(answers)) {
    EXPECT_TRUE(socket_.bind(QHostAddress::LocalHost, 0));
    // Drains every pending datagram on each readyRead, since one signal may stand for several
    // datagrams.
    QObject::connect(&socket_, &QUdpSocket::readyRead, [this] {
      while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram probe = socket_.receiveDatagram(65536);
        // Every datagram is counted, even one that has no MessageID and gets no answer.
        ++probes_;
        std::smatch id;
        const std::string text = probe.data().toStdString();
        if (!std::regex_search(text, id, std::regex(R"(MessageID>([^<]*)<)"))) continue;
        for (const std::string& answer : answers_(id[1].str())) {
          // Answers go back to the datagram's source address and port, as a camera answers a
          // unicast probe.
          socket_.writeDatagram(QByteArray::fromStdString(answer), probe.senderAddress(), probe.senderPort());
        }
      }
    });
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(socket_.localPort()); }
  int probes() const { return probes_; }

 private:
  std::function<std::vector<std::string>(const std::string&)> answers_;
  QUdpSocket socket_;
  int probes_ = 0;
};

// Runs one discovery and spins events until its callback fires; if it never does, a kSocket result
// with no cameras stands in so the test's checks still run.
onvif::DiscoveryResult Search(const std::string& typed, std::chrono::milliseconds window = 600ms) {
  onvif::UnicastDiscovery discovery;
  std::optional<onvif::DiscoveryResult> result;
  discovery.Start(typed, window, [&](onvif::DiscoveryResult found) { result = std::move(found); });
  EXPECT_TRUE(WaitUntilWithEvents([&] { return result.has_value(); }));
  return result.value_or(onvif::DiscoveryResult{onvif::DiscoveryError::kSocket, {}});
}

TEST(UnicastDiscovery, FindsTheCameraAtTheTypedAddressAndIgnoresTheRest) {
  // Of these answers only the first may count: the printer has the wrong type, the third relates
  // to another id, the fourth has a 9000-character XAddrs, and the last is not XML.
  UdpResponder responder([](const std::string& id) {
    return std::vector<std::string>{
        // A camera that reports 0.0.0.0: reached where its answer came from.
        Match(id, "urn:uuid:AAAA-1", "dn:NetworkVideoTransmitter", "http://0.0.0.0:8080/onvif/device_service"),
        Match(id, "urn:uuid:bbbb-2", "pr:Printer", "http://127.0.0.1:631/"),
        Match("uuid:someone-else", "urn:uuid:cccc-3", "dn:NetworkVideoTransmitter", "http://127.0.0.1/onvif"),
        Match(id, "urn:uuid:dddd-4", "dn:NetworkVideoTransmitter", "http://127.0.0.1/" + std::string(9000, 'x')),
        "not xml at all",
    };
  });
  const onvif::DiscoveryResult result = Search(responder.Address());
  EXPECT_EQ(result.error, onvif::DiscoveryError::kNone);
  ASSERT_EQ(result.cameras.size(), 1u);
  EXPECT_EQ(result.cameras[0].deviceServiceUrl, "http://127.0.0.1:8080/onvif/device_service");
  // Maker and model come from the scopes, with %20 decoded into a space.
  EXPECT_EQ(result.cameras[0].maker, "Loop Cam");
  EXPECT_EQ(result.cameras[0].model, "UDP-7");
  // probes counts datagrams received, so it counts the Probe's sends, not the answers.
  EXPECT_EQ(responder.probes(), 2) << "the Probe goes twice, once lost or not; answers to both count once";
}

TEST(UnicastDiscovery, NamesAndSilence) {
  UdpResponder silent([](const std::string&) { return std::vector<std::string>{}; });
  // The substring keeps its leading colon, so "localhost" + port is a whole host:port.
  const std::string port = silent.Address().substr(silent.Address().find(':'));
  struct Case {
    std::string typed;
    onvif::DiscoveryError error;
  };
  // A silent target yields kNone and no cameras, and a host name is resolved like an address; port
  // 99999 does not fit 16 bits and an empty entry has no host, so both give kBadAddress.
  const Case cases[] = {
      {silent.Address(), onvif::DiscoveryError::kNone},
      {"localhost" + port, onvif::DiscoveryError::kNone},
      {"127.0.0.1:99999", onvif::DiscoveryError::kBadAddress},
      {"", onvif::DiscoveryError::kBadAddress},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The shorter window keeps each case that waits out its silence brief.
    const onvif::DiscoveryResult result = Search(c.typed, 200ms);
    EXPECT_EQ(result.error, c.error);
    EXPECT_TRUE(result.cameras.empty());
  }
}

TEST(ParseDiscoveryTarget, TypedForms) {
  struct Case {
    const char* typed;
    std::optional<std::pair<std::string, uint16_t>> expected;
  };
  // Without a port 3702 is used; spaces around the text are trimmed; IPv6 may be bracketed with or
  // without a port, and a bare IPv6 address takes the default port.
  const Case cases[] = {
      {"192.168.2.10", std::pair<std::string, uint16_t>{"192.168.2.10", 3702}},
      {" cam.local:4000 ", std::pair<std::string, uint16_t>{"cam.local", 4000}},
      {"[fd00::5]:3703", std::pair<std::string, uint16_t>{"fd00::5", 3703}},
      {"[fd00::5]", std::pair<std::string, uint16_t>{"fd00::5", 3702}},
      {"fd00::5", std::pair<std::string, uint16_t>{"fd00::5", 3702}},
      {"host:0", std::nullopt},
      {"host:", std::nullopt},
      {"host:12x", std::nullopt},
      {"[fd00::5", std::nullopt},
      {":3702", std::nullopt},
      {"http://cam/", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<onvif::DiscoveryTarget> target = onvif::ParseDiscoveryTarget(c.typed);
    // ASSERT ends the test on a mismatch, so the dereferences below only run when both sides hold
    // a value.
    ASSERT_EQ(target.has_value(), c.expected.has_value()) << c.typed;
    if (!target) continue;
    EXPECT_EQ(target->host, c.expected->first) << c.typed;
    EXPECT_EQ(target->port, c.expected->second) << c.typed;
  }
}

}  // namespace

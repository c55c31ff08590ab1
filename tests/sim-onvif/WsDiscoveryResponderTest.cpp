// The simulator's discovery responder on a loopback port: which datagrams
// it answers, with one ProbeMatch per camera naming the probe it answers.
// Each case is followed by a good probe, so "no answer" is known once the
// good probe's answers are in, without waiting out a silence.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "WsDiscoveryResponder.h"
#include "onvif/DiscoveryProbe.h"

namespace {

// Starts a responder for two cameras on a loopback port and sends it datagrams from a plain UDP
// socket, counting the replies by the message id they relate to. Each case's datagram is the
// client's own probe altered by text replacement. Every case is followed by a good probe whose two
// answers show the responder has caught up. Endpoint references are checked separately: stable per
// name, distinct across names, and shaped as UUID URNs.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class Asker {
 public:
  // The socket is not bound, so on the first send the system assigns the local address that
  // replies return to.
  explicit Asker(int port) : socket_(::socket(AF_INET, SOCK_DGRAM, 0)) {
    to_.sin_family = AF_INET;
    to_.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to_.sin_addr);
  }
  ~Asker() { ::close(socket_); }
  void Send(const std::string& datagram) {
    ::sendto(socket_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to_), sizeof to_);
  }
  // Answers naming `id` until `sentinel` has been named `expected` times
  // (at most 5 s).
  int AnswersFor(const std::string& id, const std::string& sentinel, int expected) {
    int answers = 0, sentinels = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Reads until both answers to the sentinel are in or 5 s pass; each poll waits 100 ms so the
    // deadline is checked often.
    while (sentinels < expected && std::chrono::steady_clock::now() < deadline) {
      pollfd waiting{socket_, POLLIN, 0};
      if (::poll(&waiting, 1, 100) <= 0) continue;
      // 65536 bytes is enough to hold any UDP datagram.
      std::string buffer(65536, '\0');
      const ssize_t got = ::recv(socket_, buffer.data(), buffer.size(), 0);
      if (got <= 0) continue;
      buffer.resize(static_cast<size_t>(got));
      // The closing < is matched too, so sentinel-1 does not count replies that relate to
      // sentinel-10.
      if (buffer.find("<wsa:RelatesTo>" + sentinel + "<") != std::string::npos) ++sentinels;
      if (buffer.find("<wsa:RelatesTo>" + id + "<") != std::string::npos) {
        ++answers;
        EXPECT_NE(buffer.find("ProbeMatches"), std::string::npos);
      }
    }
    // Fewer sentinel answers would mean the responder stopped answering, which would make a count
    // of zero meaningless.
    EXPECT_EQ(sentinels, expected) << "the good probe after the case was not answered";
    return answers;
  }

 private:
  int socket_;
  sockaddr_in to_{};
};

TEST(WsDiscoveryResponder, AnswersProbesForCamerasOnly) {
  WsDiscoveryResponder responder;
  std::string error;
  ASSERT_TRUE(responder.Start(
      {{EndpointOf("a"), "a", "Ravik Sim", "RS-1", 8081}, {EndpointOf("b"), "b", "Ravik Sim", "RS-2", 8082}},
      "127.0.0.1", 0, false, &error))
      << error;
  // The responder's actual port is read back after it starts.
  Asker asker(responder.Port());
  struct Case {
    const char* what;
    std::string datagram;  // "@ID@" stands for the case's message id
    int answers;
  };
  const std::string probe = onvif::BuildProbe("@ID@");
  // Each case expects either both cameras' ProbeMatches or none. A probe with no Types, or one
  // typed tds:Device with its namespace declared, is answered. Another type, an undeclared prefix,
  // non-XML text, a Hello and a datagram over 8 KiB are not.
  const Case cases[] = {
      {"a probe for video transmitters", probe, 2},
      {"a probe for anything", Replace(probe, "<d:Types>dn:NetworkVideoTransmitter</d:Types>", ""), 2},
      {"a probe for devices",
       Replace(Replace(probe, "dn:NetworkVideoTransmitter", "tds:Device"), "<s:Envelope",
               "<s:Envelope xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\""),
       2},
      {"a probe for printers",
       Replace(Replace(probe, "dn:NetworkVideoTransmitter", "p:PrintDeviceType"), "<s:Envelope",
               "<s:Envelope xmlns:p=\"http://schemas.microsoft.com/windows/2006/08/wdp/print\""),
       0},
      {"a type with an undeclared prefix", Replace(probe, "dn:NetworkVideoTransmitter", "zz:NetworkVideoTransmitter"),
       0},
      {"not XML", "@ID@ is no probe", 0},
      {"a Hello, not a probe", Replace(Replace(probe, "<d:Probe>", "<d:Hello>"), "</d:Probe>", "</d:Hello>"), 0},
      {"over 8 KiB", Replace(probe, "</s:Body>", "</s:Body><!--" + std::string(9000, 'x') + "-->"), 0},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Ids are numbered per case, so late answers to one case cannot count toward the next.
    const std::string id = "urn:uuid:case-" + std::to_string(++number);
    const std::string sentinel = "urn:uuid:sentinel-" + std::to_string(number);
    asker.Send(Replace(c.datagram, "@ID@", id));
    asker.Send(onvif::BuildProbe(sentinel));
    // Two sentinel answers are awaited, one per configured camera.
    EXPECT_EQ(asker.AnswersFor(id, sentinel, 2), c.answers);
  }
}

TEST(WsDiscoveryResponder, EndpointReferencesAreStablePerName) {
  EXPECT_EQ(EndpointOf("porch"), EndpointOf("porch"));
  EXPECT_NE(EndpointOf("porch"), EndpointOf("garage"));
  EXPECT_EQ(EndpointOf("porch").rfind("urn:uuid:", 0), 0u);
  // urn:uuid: plus 36 characters, the length of a UUID's hyphenated text form.
  EXPECT_EQ(EndpointOf("porch").size(), std::string("urn:uuid:").size() + 36);
}

}  // namespace

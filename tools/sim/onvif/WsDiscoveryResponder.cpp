/*
 * Answers WS-Discovery Probes over UDP for a fixed list of simulated cameras, replying to each
 * matching Probe with one ProbeMatches message per camera. In multicast mode it binds port 3702,
 * joins the discovery group, multicasts a Hello per camera when started and a Bye when stopped;
 * otherwise it binds the given IPv4 address and port. A background thread polls the socket every
 * 200 ms so Stop can end it. messageNumber_ is shared between the Hello sent before the thread
 * starts, the answers sent on it, and the Bye sent after it is joined, so these never overlap.
 */
#include "WsDiscoveryResponder.h"

#include <arpa/inet.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "onvif/Namespaces.h"
#include "onvif/XmlEscape.h"
#include "onvif/XmlTree.h"

namespace {

namespace ns = onvif::ns;

constexpr char kGroup[] = "239.255.255.250";
constexpr int kMulticastPort = 3702;
// A Probe is a few hundred bytes; anything beyond this is not read.
constexpr size_t kMaxDatagram = 8192;
constexpr onvif::XmlLimits kProbeLimits{kMaxDatagram, 16, 256};

// Random bytes are formatted as a UUID with the version nibble set to 4 and the variant bits set,
// so each message gets a fresh id.
std::string NewMessageId() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) std::memset(bytes, 0x42, sizeof bytes);
  char text[64];
  std::snprintf(text, sizeof text, "urn:uuid:%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], (bytes[6] & 0x0f) | 0x40, bytes[7],
                (bytes[8] & 0x3f) | 0x80, bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

// The probe's message id, or nullopt when it is no Probe we answer.
std::optional<std::string> ReadProbe(const std::string& datagram) {
  onvif::XmlTree tree;
  if (tree.Read(datagram, kProbeLimits) != onvif::XmlRefusal::kNone) return std::nullopt;
  const onvif::XmlElement& envelope = tree.Root();
  if (envelope.ns != ns::kSoap12 || envelope.name != "Envelope") return std::nullopt;
  const onvif::XmlElement* body = tree.Child(envelope, ns::kSoap12, "Body");
  const onvif::XmlElement* header = tree.Child(envelope, ns::kSoap12, "Header");
  const onvif::XmlElement* probe = body ? tree.Child(*body, ns::kDiscovery, "Probe") : nullptr;
  if (!probe || !header) return std::nullopt;
  const onvif::XmlElement* id = tree.Child(*header, ns::kAddressing, "MessageID");
  if (!id || id->text.empty() || id->text.size() > 256) return std::nullopt;
  if (const onvif::XmlElement* types = tree.Child(*probe, ns::kDiscovery, "Types")) {
    // An empty Types list asks for everything. Otherwise one listed type must resolve to
    // NetworkVideoTransmitter or Device in the expected namespace; prefixes that cannot be
    // resolved are skipped.
    bool wanted = onvif::SplitList(types->text).empty();
    for (const std::string& type : onvif::SplitList(types->text)) {
      const std::optional<onvif::QualifiedName> name = tree.ResolveQName(*types, type);
      if (!name) continue;
      if ((name->ns == ns::kNetwork && name->name == "NetworkVideoTransmitter") ||
          (name->ns == ns::kDevice && name->name == "Device")) {
        wanted = true;
      }
    }
    if (!wanted) return std::nullopt;
  }
  return id->text;
}

// Declares each prefix that the headers and Description use, so callers pass fragments without
// namespace declarations.
std::string Envelope(const std::string& header, const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
         "xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
         "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
         "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\" "
         "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"><SOAP-ENV:Header>" +
         header + "</SOAP-ENV:Header><SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Keeps unreserved URI characters and writes every other byte as %XX in upper case, so "Cam 1"
// becomes "Cam%201" inside a scope URI.
std::string PercentEncoded(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// Name, maker and model are percent-encoded first and then XML-escaped, because they end up inside
// a space-separated list of scope URIs.
std::string Description(const DiscoveredSimCamera& camera, const std::string& host) {
  using onvif::EscapeXml;
  return "<wsa:EndpointReference><wsa:Address>" + camera.endpoint +
         "</wsa:Address></wsa:EndpointReference><d:Types>dn:NetworkVideoTransmitter tds:Device</d:Types>"
         "<d:Scopes>onvif://www.onvif.org/type/video_encoder onvif://www.onvif.org/Profile/Streaming "
         "onvif://www.onvif.org/name/" +
         EscapeXml(PercentEncoded(camera.name)) + " onvif://www.onvif.org/mfr/" +
         EscapeXml(PercentEncoded(camera.maker)) + " onvif://www.onvif.org/hardware/" +
         EscapeXml(PercentEncoded(camera.model)) + "</d:Scopes><d:XAddrs>http://" + host + ":" +
         std::to_string(camera.port) + "/onvif/device_service</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion>";
}

}  // namespace

// Hashes a fixed prefix plus the camera name and formats the digest as a UUID with version 5 set,
// so the same name always yields the same endpoint across runs.
std::string EndpointOf(const std::string& cameraName) {
  const std::string seed = "ravik-sim onvif camera " + cameraName;
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(seed.data()), seed.size(), digest);
  char text[64];
  std::snprintf(text, sizeof text, "urn:uuid:%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                digest[0], digest[1], digest[2], digest[3], digest[4], digest[5], (digest[6] & 0x0f) | 0x50, digest[7],
                (digest[8] & 0x3f) | 0x80, digest[9], digest[10], digest[11], digest[12], digest[13], digest[14],
                digest[15]);
  return text;
}

WsDiscoveryResponder::~WsDiscoveryResponder() { Stop(); }

bool WsDiscoveryResponder::Start(std::vector<DiscoveredSimCamera> cameras, const std::string& listenHost, int port,
                                 bool multicast, std::string* error) {
  // Failure paths below leave socket_ open; Stop, also run by the destructor, closes it.
  cameras_ = std::move(cameras);
  listenHost_ = listenHost;
  multicast_ = multicast;
  socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) {
    *error = "discovery: no socket";
    return false;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Multicast mode ignores `port` and always uses the discovery port.
  address.sin_port = htons(static_cast<uint16_t>(multicast ? kMulticastPort : port));
  if (multicast) {
    const int yes = 1;
    ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
  } else if (::inet_pton(AF_INET, listenHost == "0.0.0.0" ? "0.0.0.0" : listenHost.c_str(), &address.sin_addr) != 1) {
    *error = "discovery: the listen address is not IPv4: " + listenHost;
    return false;
  }
  if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    *error = "discovery: cannot listen on UDP port " + std::to_string(ntohs(address.sin_port));
    return false;
  }
  if (multicast) {
    ip_mreq group{};
    ::inet_pton(AF_INET, kGroup, &group.imr_multiaddr);
    group.imr_interface.s_addr = htonl(INADDR_ANY);
    // A TTL of 1 keeps the Hello and Bye on the local network segment.
    const unsigned char ttl = 1;
    ::setsockopt(socket_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
#ifdef IP_MULTICAST_ALL
    // Only the group traffic of the interfaces this socket joined on: a
    // probe sent on another interface of the same host is not ours to answer.
    const int none = 0;
    ::setsockopt(socket_, IPPROTO_IP, IP_MULTICAST_ALL, &none, sizeof none);
#endif
    if (::setsockopt(socket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) != 0) {
      *error = "discovery: cannot join the multicast group";
      return false;
    }
  }
  // Reads back the bound port, which the kernel picked when `port` was 0.
  socklen_t length = sizeof address;
  ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  if (multicast_) Announce(true);
  thread_ = std::thread([this] { Run(); });
  return true;
}

void WsDiscoveryResponder::Stop() {
  // Run sees the flag within one 200 ms poll, so the join waits at most about that long.
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  if (socket_ >= 0) {
    // Bye is sent only when Start got as far as reading the port; setting socket_ to -1 makes a
    // second Stop do nothing.
    if (multicast_ && port_ > 0) Announce(false);
    ::close(socket_);
  }
  socket_ = -1;
}

void WsDiscoveryResponder::Run() {
  std::string buffer(kMaxDatagram, '\0');
  while (!stopping_) {
    pollfd waiting{socket_, POLLIN, 0};
    // The timeout lets the loop check stopping_ even when no datagrams arrive.
    if (::poll(&waiting, 1, 200) <= 0) continue;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    // MSG_TRUNC makes recvfrom return the datagram's real length, so an oversize one shows up as
    // larger than the buffer.
    const ssize_t got =
        ::recvfrom(socket_, buffer.data(), buffer.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &length);
    // An oversize datagram is dropped unread.
    if (got <= 0 || static_cast<size_t>(got) > buffer.size() || from.sin_family != AF_INET) continue;
    Answer(buffer.substr(0, static_cast<size_t>(got)), from);
  }
}

std::string WsDiscoveryResponder::HostToward(const sockaddr_in& peer) const {
  if (listenHost_ != "0.0.0.0") return listenHost_;
  // The local address the kernel would send from to reach the asker.
  int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  char text[INET_ADDRSTRLEN] = "127.0.0.1";
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (probe >= 0 && ::connect(probe, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0 &&
      ::getsockname(probe, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
    ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
  }
  if (probe >= 0) ::close(probe);
  return text;
}

void WsDiscoveryResponder::Answer(const std::string& datagram, const sockaddr_in& from) {
  const std::optional<std::string> relatesTo = ReadProbe(datagram);
  if (!relatesTo) return;
  const std::string host = HostToward(from);
  // Each camera gets its own message with a fresh MessageID and the next MessageNumber, sent
  // unicast back to the asker.
  for (const DiscoveredSimCamera& camera : cameras_) {
    const std::string header =
        "<wsa:MessageID>" + NewMessageId() + "</wsa:MessageID><wsa:RelatesTo>" + onvif::EscapeXml(*relatesTo) +
        "</wsa:RelatesTo><wsa:To>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</wsa:To>"
        "<wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</wsa:Action>"
        "<d:AppSequence InstanceId=\"1\" MessageNumber=\"" +
        std::to_string(++messageNumber_) + "\"/>";
    const std::string message = Envelope(
        header, "<d:ProbeMatches><d:ProbeMatch>" + Description(camera, host) + "</d:ProbeMatch></d:ProbeMatches>");
    ::sendto(socket_, message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
  }
  // Counts Probes answered, not messages sent.
  ++answered_;
}

void WsDiscoveryResponder::Announce(bool hello) {
  sockaddr_in group{};
  group.sin_family = AF_INET;
  group.sin_port = htons(kMulticastPort);
  ::inet_pton(AF_INET, kGroup, &group.sin_addr);
  // With a wildcard listen address, the host named is the local address that would be used to
  // reach the multicast group.
  const std::string host = listenHost_ == "0.0.0.0" ? HostToward(group) : listenHost_;
  for (const DiscoveredSimCamera& camera : cameras_) {
    const std::string action = hello ? "Hello" : "Bye";
    const std::string header = "<wsa:MessageID>" + NewMessageId() +
                               "</wsa:MessageID>"
                               "<wsa:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery</wsa:To>"
                               "<wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/" +
                               action +
                               "</wsa:Action>"
                               "<d:AppSequence InstanceId=\"1\" MessageNumber=\"" +
                               std::to_string(++messageNumber_) + "\"/>";
    // A Hello carries the full description with scopes and XAddrs; a Bye carries only the endpoint
    // reference.
    const std::string body = hello ? "<d:Hello>" + Description(camera, host) + "</d:Hello>"
                                   : "<d:Bye><wsa:EndpointReference><wsa:Address>" + camera.endpoint +
                                         "</wsa:Address></wsa:EndpointReference></d:Bye>";
    const std::string message = Envelope(header, body);
    ::sendto(socket_, message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&group), sizeof group);
  }
}

/*
 * Reads one WS-Discovery datagram. It is parsed into an XmlTree within the size, depth and element
 * limits, and the root must be a SOAP 1.2 Envelope. Only the Body's first child is examined. The
 * first dialect whose discovery namespace matches that element decides which namespaces the header
 * and entries are read with. ReadEndpoint turns each ProbeMatch, or the Hello or Bye itself, into
 * an endpoint.
 */
#include "onvif/DiscoveryAnswer.h"

#include "onvif/Namespaces.h"

namespace onvif {
namespace {

struct Dialect {
  std::string_view discovery;
  std::string_view addressing;
};
// Each entry pairs a discovery namespace with the addressing namespace read alongside it. They are
// tried in this order.
constexpr Dialect kDialects[] = {{ns::kDiscovery, ns::kAddressing}, {ns::kDiscovery11, ns::kAddressing10}};

std::optional<DiscoveredEndpoint> ReadEndpoint(const XmlTree& tree, const XmlElement& entry, const Dialect& dialect) {
  DiscoveredEndpoint endpoint;
  endpoint.endpointReference = tree.PathText(entry, dialect.addressing, {"EndpointReference", "Address"});
  // Without an endpoint reference, an entry cannot be matched to a device, so it is dropped.
  if (endpoint.endpointReference.empty()) return std::nullopt;
  if (const XmlElement* types = tree.Child(entry, dialect.discovery, "Types")) {
    for (const std::string& item : SplitList(types->text)) {
      // Prefixes resolve against the declarations in scope at Types. An item whose prefix cannot
      // be resolved is skipped.
      if (std::optional<QualifiedName> type = tree.ResolveQName(*types, item)) endpoint.types.push_back(*type);
    }
  }
  endpoint.xaddrs = SplitList(tree.PathText(entry, dialect.discovery, {"XAddrs"}));
  endpoint.scopes = SplitList(tree.PathText(entry, dialect.discovery, {"Scopes"}));
  return endpoint;
}

}  // namespace

std::optional<DiscoveryAnswer> ParseDiscoveryAnswer(std::string_view datagram) {
  XmlTree tree;
  if (tree.Read(datagram, {kMaxDiscoveryDatagramBytes, kMaxDiscoveryDepth, kMaxDiscoveryElements}) !=
      XmlRefusal::kNone) {
    return std::nullopt;
  }
  const XmlElement& envelope = tree.Root();
  if (envelope.ns != ns::kSoap12 || envelope.name != "Envelope") return std::nullopt;
  const XmlElement* header = tree.Child(envelope, ns::kSoap12, "Header");
  const XmlElement* body = tree.Child(envelope, ns::kSoap12, "Body");
  // Only the Body's first element counts. A Body with no element, or a missing Body, gives
  // nullopt.
  const XmlElement* message = body ? tree.FirstChild(*body) : nullptr;
  if (!message) return std::nullopt;
  for (const Dialect& dialect : kDialects) {
    if (message->ns != dialect.discovery) continue;
    DiscoveryAnswer answer;
    // A missing header leaves relatesTo empty.
    if (header) answer.relatesTo = tree.PathText(*header, dialect.addressing, {"RelatesTo"});
    std::vector<const XmlElement*> entries;
    if (message->name == "ProbeMatches") {
      answer.kind = DiscoveryKind::kProbeMatches;
      entries = tree.Children(*message, dialect.discovery, "ProbeMatch");
    } else if (message->name == "Hello" || message->name == "Bye") {
      answer.kind = message->name == "Hello" ? DiscoveryKind::kHello : DiscoveryKind::kBye;
      // A Hello or Bye describes its one device in the message element itself.
      entries = {message};
    } else {
      // A message in a known namespace that is none of the three, such as another client's Probe,
      // gives nullopt without trying the other dialect.
      return std::nullopt;
    }
    for (const XmlElement* entry : entries) {
      if (std::optional<DiscoveredEndpoint> endpoint = ReadEndpoint(tree, *entry, dialect)) {
        answer.endpoints.push_back(std::move(*endpoint));
      }
    }
    // An answer whose entries all lacked a reference still returns, with no endpoints.
    return answer;
  }
  return std::nullopt;
}

}  // namespace onvif

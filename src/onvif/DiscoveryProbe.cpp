/*
 * Composes the Probe datagram as one string: a SOAP 1.2 envelope declaring its namespaces; an
 * addressing header with the Probe action, the caller's message id, an anonymous reply address and
 * the fixed discovery To; and a body asking for dn:NetworkVideoTransmitter. NewDiscoveryMessageId
 * supplies ids from random UUIDs.
 */
#include "onvif/DiscoveryProbe.h"

#include <QUuid>

#include "onvif/Namespaces.h"
#include "onvif/XmlEscape.h"

namespace onvif {

std::string NewDiscoveryMessageId() {
  return "uuid:" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

std::string BuildProbe(std::string_view messageId) {
  std::string probe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<s:Envelope xmlns:s=\"";
  probe += ns::kSoap12;
  probe += "\" xmlns:a=\"";
  probe += ns::kAddressing;
  probe += "\" xmlns:d=\"";
  probe += ns::kDiscovery;
  probe += "\" xmlns:dn=\"";
  probe += ns::kNetwork;
  probe += "\"><s:Header><a:Action s:mustUnderstand=\"1\">";
  probe += ns::kDiscovery;
  probe += "/Probe</a:Action><a:MessageID>";
  // The id is escaped so that text passed in cannot break the markup. Answers echo it back in
  // RelatesTo.
  probe += EscapeXml(messageId);
  probe += "</a:MessageID><a:ReplyTo><a:Address>";
  probe += ns::kAddressing;
  probe +=
      "/role/anonymous</a:Address></a:ReplyTo>"
      "<a:To s:mustUnderstand=\"1\">urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To></s:Header>"
      "<s:Body><d:Probe><d:Types>dn:NetworkVideoTransmitter</d:Types></d:Probe></s:Body></s:Envelope>";
  return probe;
}

}  // namespace onvif

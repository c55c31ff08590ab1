// Discovery: the Probe as a camera reads it, answers as cameras (and other
// devices) send them, and the rules that turn answers into the search's list.
#include <gtest/gtest.h>

#include "onvif/DiscoveredCameras.h"
#include "onvif/DiscoveryAnswer.h"
#include "onvif/DiscoveryProbe.h"
#include "onvif/Namespaces.h"
#include "onvif/XmlTree.h"

namespace {

// The message ID must be "uuid:" followed by the 36-character text form of a UUID, and it must
// differ from one call to the next.
TEST(Probe, AsksForVideoTransmittersUnderAFreshId) {
  const std::string id = onvif::NewDiscoveryMessageId();
  EXPECT_EQ(id.rfind("uuid:", 0), 0u);
  EXPECT_EQ(id.size(), 5u + 36u);
  EXPECT_NE(id, onvif::NewDiscoveryMessageId());

  onvif::XmlTree tree;
  // The probe is read back by the same XmlTree reader, with the discovery datagram byte limit as
  // its first bound. It must be accepted without refusal.
  ASSERT_EQ(tree.Read(onvif::BuildProbe(id), {onvif::kMaxDiscoveryDatagramBytes, 32, 100}), onvif::XmlRefusal::kNone);
  const onvif::XmlElement* header = tree.Child(tree.Root(), onvif::ns::kSoap12, "Header");
  const onvif::XmlElement* body = tree.Child(tree.Root(), onvif::ns::kSoap12, "Body");
  ASSERT_TRUE(header && body);
  EXPECT_EQ(tree.PathText(*header, onvif::ns::kAddressing, {"MessageID"}), id);
  EXPECT_EQ(tree.PathText(*header, onvif::ns::kAddressing, {"Action"}), std::string(onvif::ns::kDiscovery) + "/Probe");
  const onvif::XmlElement* probe = tree.Child(*body, onvif::ns::kDiscovery, "Probe");
  ASSERT_TRUE(probe);
  const onvif::XmlElement* types = tree.Child(*probe, onvif::ns::kDiscovery, "Types");
  ASSERT_TRUE(types);
  // Types holds a prefixed name. It is resolved against the namespaces declared in scope, so the
  // check compares the namespace URI and not the prefix used.
  const auto type = tree.ResolveQName(*types, types->text);
  ASSERT_TRUE(type);
  EXPECT_EQ(*type, (onvif::QualifiedName{std::string(onvif::ns::kNetwork), "NetworkVideoTransmitter"}));
}

// A camera's answer to our Probe: two device types, scopes with encoded
// text, an address on an interface the answer did not come from.
const char kProbeMatches[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://www.w3.org/2003/05/soap-envelope"
    xmlns:wsa="http://schemas.xmlsoap.org/ws/2004/08/addressing" xmlns:wsdd="http://schemas.xmlsoap.org/ws/2005/04/discovery"
    xmlns:tdn="http://www.onvif.org/ver10/network/wsdl" xmlns:tds="http://www.onvif.org/ver10/device/wsdl">
<SOAP-ENV:Header>
  <wsa:MessageID>uuid:9a6f4b6e-0000-4000-8000-000000000001</wsa:MessageID>
  <wsa:RelatesTo>uuid:probe-1</wsa:RelatesTo>
  <wsa:To SOAP-ENV:mustUnderstand="true">http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</wsa:To>
  <wsa:Action SOAP-ENV:mustUnderstand="true">http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</wsa:Action>
</SOAP-ENV:Header>
<SOAP-ENV:Body><wsdd:ProbeMatches><wsdd:ProbeMatch>
  <wsa:EndpointReference><wsa:Address>urn:uuid:4419D1B6-0000-4000-8000-AABBCCDDEEFF</wsa:Address></wsa:EndpointReference>
  <wsdd:Types>tdn:NetworkVideoTransmitter tds:Device</wsdd:Types>
  <wsdd:Scopes>onvif://www.onvif.org/type/video_encoder onvif://www.onvif.org/Profile/Streaming
    onvif://www.onvif.org/MAC/aa:bb:cc:dd:ee:ff onvif://www.onvif.org/hardware/DS-2DE4425IW
    onvif://www.onvif.org/name/Front%20Door%0A%C3%A4 onvif://www.onvif.org/location/city/hangzhou
    onvif://www.onvif.org/mfr/Acme%26Co http:123</wsdd:Scopes>
  <wsdd:XAddrs>http://192.168.7.20/onvif/device_service http://[fe80::1]/onvif/device_service</wsdd:XAddrs>
  <wsdd:MetadataVersion>10</wsdd:MetadataVersion>
</wsdd:ProbeMatch></wsdd:ProbeMatches></SOAP-ENV:Body></SOAP-ENV:Envelope>)";

// The answer's one ProbeMatch must yield its reference, two types, two XAddrs and eight scopes.
// The scope text splits on whitespace, line breaks included, into eight entries, and the odd
// "http:123" is still counted.
TEST(DiscoveryAnswer, ProbeMatch) {
  const auto answer = onvif::ParseDiscoveryAnswer(kProbeMatches);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->kind, onvif::DiscoveryKind::kProbeMatches);
  EXPECT_EQ(answer->relatesTo, "uuid:probe-1");
  ASSERT_EQ(answer->endpoints.size(), 1u);
  const onvif::DiscoveredEndpoint& endpoint = answer->endpoints[0];
  EXPECT_EQ(endpoint.endpointReference, "urn:uuid:4419D1B6-0000-4000-8000-AABBCCDDEEFF");
  EXPECT_EQ(endpoint.types.size(), 2u);
  EXPECT_TRUE(onvif::IsVideoTransmitter(endpoint));
  EXPECT_EQ(endpoint.xaddrs.size(), 2u);
  EXPECT_EQ(endpoint.scopes.size(), 8u);

  const onvif::CameraScopes scopes = onvif::ReadCameraScopes(endpoint.scopes);
  // The mfr scope gives the maker, with %26 decoded. The hardware scope gives the model.
  EXPECT_EQ(scopes.maker, "Acme&Co");
  EXPECT_EQ(scopes.model, "DS-2DE4425IW");
  // %20 becomes a space and the two trailing escapes stay as raw UTF-8 bytes, while the %0A line
  // break does not appear in the name.
  EXPECT_EQ(scopes.name, "Front Door\xC3\xA4");

  const auto camera = onvif::CameraFromEndpoint(endpoint, "10.1.2.3");
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->deviceServiceUrl, "http://10.1.2.3/onvif/device_service");
  EXPECT_EQ(camera->senderAddress, "10.1.2.3");
  EXPECT_EQ(camera->maker, "Acme&Co");
}

// A Hello and a Bye in the later OASIS dialect, the type under a default
// namespace.
TEST(DiscoveryAnswer, HelloAndByeInTheLaterDialect) {
  const char hello[] = R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"
    xmlns:a="http://www.w3.org/2005/08/addressing" xmlns:d="http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01">
<s:Header><a:Action>http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01/Hello</a:Action></s:Header>
<s:Body><d:Hello><a:EndpointReference><a:Address>urn:uuid:cam-2</a:Address></a:EndpointReference>
<d:Types xmlns="http://www.onvif.org/ver10/network/wsdl">NetworkVideoTransmitter</d:Types>
<d:XAddrs>http://0.0.0.0:8000/onvif/device_service</d:XAddrs></d:Hello></s:Body></s:Envelope>)";
  const auto greeting = onvif::ParseDiscoveryAnswer(hello);
  ASSERT_TRUE(greeting);
  EXPECT_EQ(greeting->kind, onvif::DiscoveryKind::kHello);
  ASSERT_EQ(greeting->endpoints.size(), 1u);
  EXPECT_TRUE(onvif::IsVideoTransmitter(greeting->endpoints[0]));

  const char bye[] = R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"
    xmlns:a="http://www.w3.org/2005/08/addressing" xmlns:d="http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01">
<s:Body><d:Bye><a:EndpointReference><a:Address>urn:uuid:cam-2</a:Address></a:EndpointReference></d:Bye></s:Body></s:Envelope>)";
  const auto farewell = onvif::ParseDiscoveryAnswer(bye);
  ASSERT_TRUE(farewell);
  EXPECT_EQ(farewell->kind, onvif::DiscoveryKind::kBye);
  ASSERT_EQ(farewell->endpoints.size(), 1u);
  EXPECT_EQ(farewell->endpoints[0].endpointReference, "urn:uuid:cam-2");
}

// Every datagram here must be refused: empty text, text that is not XML, a Probe rather than an
// answer, a SOAP 1.1 envelope, and discovery element names under a foreign namespace.
TEST(DiscoveryAnswer, NotAnAnswer) {
  const char* datagrams[] = {
      "",
      "not xml",
      // Another client's Probe.
      R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery">
<s:Body><d:Probe><d:Types>x</d:Types></d:Probe></s:Body></s:Envelope>)",
      // The right body in a SOAP 1.1 envelope, which discovery never uses.
      R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery">
<s:Body><d:Hello/></s:Body></s:Envelope>)",
      // Discovery names in a namespace that is not discovery's.
      R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" xmlns:d="urn:not-discovery">
<s:Body><d:Hello/></s:Body></s:Envelope>)",
  };
  for (const char* datagram : datagrams) EXPECT_FALSE(onvif::ParseDiscoveryAnswer(datagram)) << datagram;
}

// The arguments follow DiscoveredEndpoint's field order: reference, types, XAddrs, scopes.
onvif::DiscoveredEndpoint Endpoint(std::string reference, std::vector<onvif::QualifiedName> types,
                                   std::vector<std::string> xaddrs, std::vector<std::string> scopes = {}) {
  return {std::move(reference), std::move(types), std::move(xaddrs), std::move(scopes)};
}

const onvif::QualifiedName kTransmitter{std::string(onvif::ns::kNetwork), "NetworkVideoTransmitter"};
// The device type alone does not make a camera: the Windows host case below carries it and is
// still refused.
const onvif::QualifiedName kDevice{std::string(onvif::ns::kDevice), "Device"};
const onvif::QualifiedName kPrinter{"http://schemas.microsoft.com/windows/2006/08/wdp/print", "PrintDeviceType"};
const onvif::QualifiedName kComputer{"http://schemas.microsoft.com/windows/2006/08/wdp", "Computer"};

// "Not a camera is ignored": no video-transmitter type, or no device-service address.
TEST(DiscoveryRules, OnlyCamerasCount) {
  struct Case {
    const char* name;
    onvif::DiscoveredEndpoint endpoint;
    bool camera;
  } cases[] = {
      {"camera", Endpoint("urn:uuid:a", {kTransmitter}, {"http://10.0.0.5/onvif/device_service"}), true},
      {"printer", Endpoint("urn:uuid:b", {kPrinter}, {"http://10.0.0.6:80/wsd"}), false},
      {"Windows host", Endpoint("urn:uuid:c", {kDevice, kComputer}, {"http://10.0.0.7:5357/x"}), false},
      {"transmitter name in the wrong namespace",
       Endpoint("urn:uuid:d", {{"urn:other", "NetworkVideoTransmitter"}}, {"http://10.0.0.8/"}), false},
      {"camera without addresses", Endpoint("urn:uuid:e", {kTransmitter}, {}), false},
      {"camera with no web address", Endpoint("urn:uuid:f", {kTransmitter}, {"soap.udp://10.0.0.9:3702", "x"}), false},
  };
  // Every case is checked against the same sender address, so only the endpoint itself decides the
  // outcome.
  for (const Case& c : cases) {
    EXPECT_EQ(onvif::CameraFromEndpoint(c.endpoint, "10.0.0.5").has_value(), c.camera) << c.name;
  }
}

// Where a camera is reached: at an address naming the sender as it is; at
// the sender's address otherwise.
TEST(DiscoveryRules, ReachableAddress) {
  struct Case {
    std::vector<std::string> xaddrs;
    const char* sender;
    const char* url;
  } cases[] = {
      {{"http://10.0.0.5/onvif/device_service"}, "10.0.0.5", "http://10.0.0.5/onvif/device_service"},
      {{"http://0.0.0.0:8080/onvif/device_service"}, "10.0.0.5", "http://10.0.0.5:8080/onvif/device_service"},
      {{"http://192.168.2.5/onvif/device_service"}, "10.0.0.5", "http://10.0.0.5/onvif/device_service"},
      {{"http://192.168.2.5/a", "http://10.0.0.5:81/b"}, "10.0.0.5", "http://10.0.0.5:81/b"},
      {{"http://[fe80::1]/a", "http://10.0.0.5/b"}, "::ffff:10.0.0.5", "http://10.0.0.5/b"},
      {{"https://cam.local:8443/onvif/device_service?x=1"},
       "10.0.0.5",
       "https://10.0.0.5:8443/onvif/device_service?x=1"},
      {{"http://10.0.0.9/a"}, "fd00::5", "http://[fd00::5]/a"},
      {{"http://[FD00:0:0::5]:8000/a"}, "fd00::5", "http://[FD00:0:0::5]:8000/a"},
      {{"http://[fe80::1]/a"}, "fe80::1%eth0", "http://[fe80::1%25eth0]/a"},
      {{"http://192.168.1.2/a"}, "not an address", "http://192.168.1.2/a"},
      {{"urn:x", "http://0.0.0.0/a"}, "127.0.0.1", "http://127.0.0.1/a"},
      {{"soap.udp://10.0.0.5:3702"}, "10.0.0.5", ""},
      {{"http:///nohost"}, "10.0.0.5", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(onvif::ReachableDeviceUrl(c.xaddrs, c.sender), c.url) << c.xaddrs.front() << " from " << c.sender;
  }
}

TEST(DiscoveryRules, ScopesAreMatchedWithoutCaseAndDecoded) {
  // The scheme and keyword match in any case, and "Manufacturer" is read like "mfr". The first
  // name wins and %00 is dropped. An http scheme is no scope, and a bare "hardware" with no value
  // gives nothing, so the model comes from "model/X1".
  const onvif::CameraScopes scopes = onvif::ReadCameraScopes({
      "ONVIF://www.onvif.org/Name/Yard%2FGate",
      "onvif://www.onvif.org/name/second-name-ignored",
      "onvif://www.onvif.org/Manufacturer/Maker%00One",
      "onvif://www.onvif.org/model/X1",
      "http://www.onvif.org/hardware/not-a-scope",
      "onvif://www.onvif.org/hardware",
  });
  EXPECT_EQ(scopes.name, "Yard/Gate");
  EXPECT_EQ(scopes.maker, "MakerOne");
  EXPECT_EQ(scopes.model, "X1");
}

// Test answers carry an empty RelatesTo, so the list's rules cannot depend on which probe an
// answer relates to.
onvif::DiscoveryAnswer Answer(onvif::DiscoveryKind kind, std::vector<onvif::DiscoveredEndpoint> endpoints) {
  return {kind, "", std::move(endpoints)};
}

// One entry per device, whichever way and however often it answers.
TEST(DiscoveredCameraList, OneEntryPerDevice) {
  using K = onvif::DiscoveryKind;
  onvif::DiscoveredCameraList list;
  // Each test camera advertises only its device service on the given address.
  const auto camera = [](const char* reference, const char* address) {
    return Endpoint(reference, {kTransmitter}, {std::string("http://") + address + "/onvif/device_service"});
  };
  // Apply returns true only when the list changed. Two references from one sender give two
  // entries, so devices are told apart by reference and not by address.
  EXPECT_TRUE(list.Apply(
      Answer(K::kProbeMatches, {camera("urn:uuid:aa", "10.0.0.5"), camera("urn:uuid:bb", "10.0.0.5")}), "10.0.0.5"));
  EXPECT_EQ(list.cameras().size(), 2u);
  // The same answer again (one per interface the probe went out on), and
  // the same uuid in capitals: nothing new.
  EXPECT_FALSE(list.Apply(Answer(K::kProbeMatches, {camera("urn:uuid:aa", "10.0.0.5")}), "10.0.0.5"));
  // A reference that differs only in letter case is the same device, whether it arrives in a
  // ProbeMatch or a Hello.
  EXPECT_FALSE(list.Apply(Answer(K::kHello, {camera("urn:uuid:AA", "10.0.0.5")}), "10.0.0.5"));
  // A printer's answer: ignored.
  EXPECT_FALSE(
      list.Apply(Answer(K::kProbeMatches, {Endpoint("urn:uuid:cc", {kPrinter}, {"http://10.0.0.6/"})}), "10.0.0.6"));
  // A camera that moved says Hello from its new address: same entry, new address.
  EXPECT_TRUE(list.Apply(Answer(K::kHello, {camera("urn:uuid:bb", "10.0.0.7")}), "10.0.0.7"));
  ASSERT_EQ(list.cameras().size(), 2u);
  // The moved camera keeps its place at index 1; only its URL changes.
  EXPECT_EQ(list.cameras()[1].deviceServiceUrl, "http://10.0.0.7/onvif/device_service");
  // Bye removes, once.
  EXPECT_TRUE(list.Apply(Answer(K::kBye, {Endpoint("urn:uuid:AA", {}, {})}), "10.0.0.5"));
  EXPECT_FALSE(list.Apply(Answer(K::kBye, {Endpoint("urn:uuid:aa", {}, {})}), "10.0.0.5"));
  ASSERT_EQ(list.cameras().size(), 1u);
  EXPECT_EQ(list.cameras()[0].endpointReference, "urn:uuid:bb");
}

TEST(DiscoveredCameraList, BoundedAgainstAFlood) {
  onvif::DiscoveredCameraList list;
  // Ten more distinct references than the cap arrive, all from one address. The list must stop at
  // kMaxDiscoveredCameras, with Apply's result ignored.
  for (size_t i = 0; i < onvif::kMaxDiscoveredCameras + 10; ++i) {
    list.Apply(Answer(onvif::DiscoveryKind::kHello,
                      {Endpoint("urn:uuid:" + std::to_string(i), {kTransmitter}, {"http://10.0.0.5/"})}),
               "10.0.0.5");
  }
  EXPECT_EQ(list.cameras().size(), onvif::kMaxDiscoveredCameras);
}

}  // namespace

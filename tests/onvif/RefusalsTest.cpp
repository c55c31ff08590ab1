// What a hostile or broken camera sends is refused before it costs more
// than the bounds: size, depth, element count, document types (and with
// them every entity trick), and whatever is not a SOAP answer.
#include <gtest/gtest.h>

#include "onvif/DeviceReplies.h"
#include "onvif/DiscoveryAnswer.h"
#include "onvif/XmlTree.h"

namespace {

// kOpen and kClose wrap a payload in a SOAP 1.2 envelope and a device information answer, three
// elements deep. Each case sizes its padding or nesting against the limits from these two strings.
const std::string kOpen = R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body>)"
                          R"(<GetDeviceInformationResponse xmlns="http://www.onvif.org/ver10/device/wsdl">)";
const std::string kClose = "</GetDeviceInformationResponse></s:Body></s:Envelope>";

// Builds depth nested empty elements. For example, Nested(2) gives "<a><a></a></a>" and Nested(0)
// gives an empty string.
std::string Nested(size_t depth) {
  std::string text;
  for (size_t i = 0; i < depth; ++i) text += "<a>";
  for (size_t i = 0; i < depth; ++i) text += "</a>";
  return text;
}

// Concatenates count copies of part; it is used here to push the element count past a limit.
std::string Repeated(const std::string& part, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += part;
  return text;
}

// The padding is computed as the limit minus the wrapper sizes, so the "at" case totals exactly
// kMaxReplyBytes and the "over" case totals one byte more. Nesting likewise reaches exactly
// kMaxReplyDepth and then one level beyond it, which shows that both limits are inclusive.
TEST(Refusals, RepliesOutsideTheBounds) {
  // The envelope, body and answer are three levels already.
  const size_t answerDepth = 3;
  // Each case pairs the reply-level error with the XML-level refusal. The kNotSoap cases keep
  // refusal kNone because the XML itself was read without complaint and only the SOAP shape is
  // rejected.
  struct Case {
    const char* name;
    std::string reply;
    // Any document type is refused as kDocumentType, whether it declares internal entities that
    // expand tenfold per level, an external entity or an external DTD. By contrast, an entity
    // reference with no declaration at all is kMalformed.
    onvif::ReplyError error;
    // The element case adds kMaxReplyElements children to the three wrapping elements, so the
    // total lies above the limit.
    onvif::XmlRefusal refusal;
  } cases[] = {
      {"at the size limit", kOpen + std::string(onvif::kMaxReplyBytes - kOpen.size() - kClose.size(), ' ') + kClose,
       onvif::ReplyError::kNone, onvif::XmlRefusal::kNone},
      {"one byte over", kOpen + std::string(onvif::kMaxReplyBytes + 1 - kOpen.size() - kClose.size(), ' ') + kClose,
       onvif::ReplyError::kRefused, onvif::XmlRefusal::kTooLarge},
      {"at the depth limit", kOpen + Nested(onvif::kMaxReplyDepth - answerDepth) + kClose, onvif::ReplyError::kNone,
       onvif::XmlRefusal::kNone},
      {"one level deeper", kOpen + Nested(onvif::kMaxReplyDepth - answerDepth + 1) + kClose,
       onvif::ReplyError::kRefused, onvif::XmlRefusal::kTooDeep},
      {"too many elements", kOpen + Repeated("<a/>", onvif::kMaxReplyElements) + kClose, onvif::ReplyError::kRefused,
       onvif::XmlRefusal::kTooManyElements},
      {"internal entities",
       R"(<?xml version="1.0"?><!DOCTYPE s:Envelope [<!ENTITY a "aaaaaaaaaa">
<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]>)" +
           kOpen + "<Model>&c;</Model>" + kClose,
       onvif::ReplyError::kRefused, onvif::XmlRefusal::kDocumentType},
      {"external entity",
       R"(<?xml version="1.0"?><!DOCTYPE x [<!ENTITY e SYSTEM "file:///etc/passwd">]>)" + kOpen + "<Model>&e;</Model>" +
           kClose,
       onvif::ReplyError::kRefused, onvif::XmlRefusal::kDocumentType},
      {"external document type", R"(<!DOCTYPE html SYSTEM "http://127.0.0.1:9/x.dtd">)" + kOpen + kClose,
       onvif::ReplyError::kRefused, onvif::XmlRefusal::kDocumentType},
      {"undeclared entity", kOpen + "<Model>&nbsp;</Model>" + kClose, onvif::ReplyError::kRefused,
       onvif::XmlRefusal::kMalformed},
      {"cut short", kOpen + "<Model>M</Mod", onvif::ReplyError::kRefused, onvif::XmlRefusal::kMalformed},
      {"empty", "", onvif::ReplyError::kRefused, onvif::XmlRefusal::kMalformed},
      {"two roots", kOpen + kClose + "<x/>", onvif::ReplyError::kRefused, onvif::XmlRefusal::kMalformed},
      {"unbound prefix", "<s:Envelope><s:Body/></s:Envelope>", onvif::ReplyError::kRefused,
       onvif::XmlRefusal::kMalformed},
      {"a web page", "<html><body>401 Unauthorized</body></html>", onvif::ReplyError::kNotSoap,
       onvif::XmlRefusal::kNone},
      {"envelope without body", R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"/>)",
       onvif::ReplyError::kNotSoap, onvif::XmlRefusal::kNone},
      {"envelope of an unknown namespace", R"(<s:Envelope xmlns:s="urn:x"><s:Body/></s:Envelope>)",
       onvif::ReplyError::kNotSoap, onvif::XmlRefusal::kNone},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE labels any failure in this iteration with the case name.
    SCOPED_TRACE(c.name);
    // Every case goes through the device information parser, which shows that the refusals happen
    // before any answer-specific reading.
    const auto reply = onvif::ParseDeviceInformation(c.reply);
    // On a mismatch the failure description is printed, to show what was actually detected.
    EXPECT_EQ(reply.failure.error, c.error) << onvif::DescribeFailure(reply.failure);
    EXPECT_EQ(reply.failure.refusal, c.refusal);
  }
}

// A datagram is bounded far lower than a reply.
TEST(Refusals, DiscoveryDatagrams) {
  // hello opens the envelope, the body and the Hello element, and includes one complete
  // EndpointReference. end closes the three elements still open.
  const std::string hello =
      R"(<e:Envelope xmlns:e="http://www.w3.org/2003/05/soap-envelope" xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery")"
      R"( xmlns:a="http://schemas.xmlsoap.org/ws/2004/08/addressing"><e:Body><d:Hello>)"
      R"(<a:EndpointReference><a:Address>urn:uuid:1</a:Address></a:EndpointReference>)";
  const std::string end = "</d:Hello></e:Body></e:Envelope>";
  // A minimal Hello is accepted.
  EXPECT_TRUE(onvif::ParseDiscoveryAnswer(hello + end));
  // The padding makes the datagram exactly kMaxDiscoveryDatagramBytes long, which is accepted; one
  // byte more is refused on the next line.
  EXPECT_TRUE(onvif::ParseDiscoveryAnswer(
      hello + std::string(onvif::kMaxDiscoveryDatagramBytes - hello.size() - end.size(), ' ') + end));
  EXPECT_FALSE(onvif::ParseDiscoveryAnswer(
      hello + std::string(onvif::kMaxDiscoveryDatagramBytes + 1 - hello.size() - end.size(), ' ') + end));
  // kMaxDiscoveryElements extra children on top of the elements already present exceed the
  // discovery element limit.
  EXPECT_FALSE(onvif::ParseDiscoveryAnswer(hello + Repeated("<x/>", onvif::kMaxDiscoveryElements) + end));
  // Envelope, body, Hello: three levels before the nesting.
  EXPECT_TRUE(onvif::ParseDiscoveryAnswer(hello + Nested(onvif::kMaxDiscoveryDepth - 3) + end));
  // Three levels plus kMaxDiscoveryDepth - 2 nested levels land one level beyond the limit.
  EXPECT_FALSE(onvif::ParseDiscoveryAnswer(hello + Nested(onvif::kMaxDiscoveryDepth - 2) + end));
  // The document type is refused here too, even though it declares only a single short entity.
  EXPECT_FALSE(onvif::ParseDiscoveryAnswer("<!DOCTYPE e:Envelope [<!ENTITY x \"y\">]>" + hello + end));
}

}  // namespace

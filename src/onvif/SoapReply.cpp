/*
 * Turns a camera's raw answer into either the Body element asked for or a ReplyFailure.
 * ReadSoapAnswer reads the text into an XmlTree under size, depth and element limits and checks
 * for a SOAP 1.1 or 1.2 Envelope with a Body. A Fault is read according to the envelope's version;
 * otherwise the answer element is looked up. Fault codes are resolved to namespace and local name
 * and matched against a fixed table, and the reason text is cut and cleaned before it reaches a
 * log. ParseAcknowledgement and DescribeFailure build on this path.
 */
#include "onvif/SoapReply.h"

#include <initializer_list>
#include <optional>
#include <vector>

#include "onvif/Namespaces.h"

namespace onvif {
namespace {

// Both versions are accepted here; the Body and Fault are then looked up in whichever namespace
// the Envelope itself uses.
bool IsEnvelopeNamespace(std::string_view uri) { return uri == ns::kSoap12 || uri == ns::kSoap11; }

struct FaultCode {
  std::string_view ns;
  std::string_view name;
  FaultKind kind;
};

// The codes cameras use when they refuse a request's credentials or time.
constexpr FaultCode kFaultCodes[] = {
    {ns::kError, "NotAuthorized", FaultKind::kNotAuthorized},
    {ns::kSecurity, "FailedAuthentication", FaultKind::kNotAuthorized},
    {ns::kSecurity, "InvalidSecurity", FaultKind::kNotAuthorized},
    {ns::kSecurity, "InvalidSecurityToken", FaultKind::kNotAuthorized},
    {ns::kSecurity, "FailedCheck", FaultKind::kNotAuthorized},
    {ns::kSecurity, "SecurityTokenUnavailable", FaultKind::kNotAuthorized},
    {ns::kSecurityUtility, "MessageExpired", FaultKind::kExpired},
    {ns::kSecurity, "MessageExpired", FaultKind::kExpired},
};

// The code text is a prefixed name such as "ter:NotAuthorized". Its prefix is resolved against the
// namespace declarations in scope at `at`. An unknown prefix, or a pair not in kFaultCodes, gives
// kOther.
FaultKind KindOfCode(const XmlTree& tree, const XmlElement& at, std::string_view text) {
  const std::optional<QualifiedName> code = tree.ResolveQName(at, text);
  if (!code) return FaultKind::kOther;
  for (const FaultCode& known : kFaultCodes) {
    if (code->ns == known.ns && code->name == known.name) return known.kind;
  }
  return FaultKind::kOther;
}

// The reason goes into one log line and one label: control characters
// become spaces (no forged log lines), and a long text is cut on a
// character boundary, so it stays valid UTF-8.
std::string CleanReason(std::string text) {
  // Cut at the limit, then step back over UTF-8 continuation bytes (10xxxxxx). Example: a
  // three-byte character starting at byte 255 puts a continuation byte at 256, so the text is cut
  // to 255 bytes.
  if (text.size() > kMaxFaultReasonBytes) {
    size_t end = kMaxFaultReasonBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
  }
  // Bytes 0x00–0x1F and 0x7F are control characters in UTF-8 and never occur inside a multibyte
  // sequence, so replacing them cannot break a character.
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return text;
}

// SOAP 1.2: Code/Value with nested Subcode/Value, Reason/Text per language.
SoapFault ReadFault12(const XmlTree& tree, const XmlElement& fault) {
  SoapFault result;
  const std::string_view env = ns::kSoap12;
  // Walks Code, then each nested Subcode in turn. A known kind found deeper overrides one found
  // higher, and an unknown deeper code keeps the kind already found.
  for (const XmlElement* code = tree.Child(fault, env, "Code"); code; code = tree.Child(*code, env, "Subcode")) {
    if (const XmlElement* value = tree.Child(*code, env, "Value")) {
      const FaultKind kind = KindOfCode(tree, *value, value->text);
      if (kind != FaultKind::kOther) result.kind = kind;
    }
  }
  if (const XmlElement* reason = tree.Child(fault, env, "Reason")) {
    const std::vector<const XmlElement*> texts = tree.Children(*reason, env, "Text");
    for (const XmlElement* text : texts) {
      const std::string language = AttributeValue(*text, ns::kXml, "lang");
      // A prefix test accepts both "en" and regional tags such as "en-US".
      if (language.rfind("en", 0) == 0) {
        result.reason = text->text;
        break;
      }
    }
    // With no English text, or an empty one, the first Text of any language is used.
    if (result.reason.empty() && !texts.empty()) result.reason = texts.front()->text;
  }
  result.reason = CleanReason(std::move(result.reason));
  return result;
}

// SOAP 1.1: unqualified faultcode and faultstring.
SoapFault ReadFault11(const XmlTree& tree, const XmlElement& fault) {
  SoapFault result;
  // SOAP 1.1 fault children are unqualified, hence the empty namespace.
  if (const XmlElement* code = tree.Child(fault, "", "faultcode")) result.kind = KindOfCode(tree, *code, code->text);
  if (const XmlElement* reason = tree.Child(fault, "", "faultstring")) {
    result.reason = CleanReason(reason->text);
  }
  return result;
}

}  // namespace

ReplyFailure ReadSoapAnswer(std::string_view reply, std::string_view ns, std::string_view name, XmlTree& tree,
                            const XmlElement*& answer) {
  // Cleared first so that on every failure the caller sees null rather than a stale pointer.
  answer = nullptr;
  ReplyFailure failure;
  failure.refusal = tree.Read(reply, {kMaxReplyBytes, kMaxReplyDepth, kMaxReplyElements});
  if (failure.refusal != XmlRefusal::kNone) {
    failure.error = ReplyError::kRefused;
    return failure;
  }
  const XmlElement& envelope = tree.Root();
  const XmlElement* body = IsEnvelopeNamespace(envelope.ns) && envelope.name == "Envelope"
                               ? tree.Child(envelope, envelope.ns, "Body")
                               : nullptr;
  if (!body) {
    failure.error = ReplyError::kNotSoap;
    return failure;
  }
  // A Fault is checked before the answer, so a body holding both is reported as a fault.
  if (const XmlElement* fault = tree.Child(*body, envelope.ns, "Fault")) {
    failure.error = ReplyError::kFault;
    failure.fault = envelope.ns == ns::kSoap12 ? ReadFault12(tree, *fault) : ReadFault11(tree, *fault);
    return failure;
  }
  // On success `answer` points into `tree`, which must outlive any use of it.
  answer = tree.Child(*body, ns, name);
  if (!answer) failure.error = ReplyError::kUnexpected;
  return failure;
}

ReplyFailure ParseAcknowledgement(std::string_view reply, const SoapRequest& request) {
  XmlTree tree;
  const XmlElement* answer = nullptr;
  // The tree and the answer element are discarded. Only whether the element `<name>Response` in
  // the service's namespace is present decides the outcome.
  return ReadSoapAnswer(reply, ServiceNamespace(request.service), ResponseName(request), tree, answer);
}

std::string DescribeFailure(const ReplyFailure& failure) {
  switch (failure.error) {
    case ReplyError::kNone:
      return "no failure";
    case ReplyError::kRefused:
      switch (failure.refusal) {
        case XmlRefusal::kTooLarge:
          return "answer refused: too large";
        case XmlRefusal::kTooDeep:
          return "answer refused: nested too deep";
        case XmlRefusal::kTooManyElements:
          return "answer refused: too many elements";
        case XmlRefusal::kDocumentType:
          return "answer refused: it declares a document type";
        case XmlRefusal::kMalformed:
        // A kRefused failure whose refusal is kNone gets the same words as malformed XML.
        case XmlRefusal::kNone:
          return "answer refused: not well-formed XML";
      }
      break;
    case ReplyError::kNotSoap:
      return "answer is not a SOAP envelope";
    case ReplyError::kFault: {
      const char* kind = failure.fault.kind == FaultKind::kNotAuthorized ? " (not authorized)"
                         : failure.fault.kind == FaultKind::kExpired     ? " (time stamp refused)"
                                                                         : "";
      return "camera fault" + std::string(kind) + ": " + failure.fault.reason;
    }
    case ReplyError::kUnexpected:
      return "answer lacks what was asked for";
  }
  // Reached only for an error value outside the enumerators.
  return "unknown failure";
}

}  // namespace onvif

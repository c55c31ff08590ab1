#pragma once
// The envelope of a camera's answer: bounded reading, the Body's answer
// element matched by namespace URI and name, and a SOAP Fault turned into
// its reason and kind.  Pure; any thread.
#include <cstddef>
#include <string>
#include <string_view>

#include "onvif/SoapRequest.h"
#include "onvif/XmlTree.h"

namespace onvif {

// One answer is read whole into memory, so it is limited: the largest real
// answers (the profiles of a many-channel recorder) stay far below these.
inline constexpr size_t kMaxReplyBytes = 1024 * 1024;
inline constexpr size_t kMaxReplyDepth = 64;
inline constexpr size_t kMaxReplyElements = 50000;
// A fault's reason is shown to the user and written to the log; longer text is cut.
inline constexpr size_t kMaxFaultReasonBytes = 256;

enum class FaultKind {
  kOther,
  // The camera refused the credentials.  A camera cannot tell a wrong
  // password from a digest made with a clock that is off, so the caller
  // refreshes the camera's time once before it calls the password wrong.
  kNotAuthorized,
  // The camera says the request's time stamp is too old or too new.
  kExpired,
};

struct SoapFault {
  FaultKind kind = FaultKind::kOther;
  std::string reason;  // the camera's own words, cut to kMaxFaultReasonBytes
};

enum class ReplyError {
  kNone,
  kRefused,     // not read at all: see `refusal`
  kNotSoap,     // well-formed XML, but no SOAP envelope with a body
  kFault,       // a SOAP Fault: see `fault`
  kUnexpected,  // a body without the answer asked for, or an answer lacking what it must hold
};

struct ReplyFailure {
  ReplyError error = ReplyError::kNone;
  XmlRefusal refusal = XmlRefusal::kNone;
  SoapFault fault;
};

// A parsed answer of type T, or why there is none.
template <typename T>
struct Reply {
  T value{};
  ReplyFailure failure;
  bool ok() const { return failure.error == ReplyError::kNone; }
};

// Reads `reply` into `tree` and finds the Body's answer element `ns`:`name`.
// On success `answer` points into `tree`.
ReplyFailure ReadSoapAnswer(std::string_view reply, std::string_view ns, std::string_view name, XmlTree& tree,
                            const XmlElement*& answer);

// Any answer that carries nothing but its acknowledgement (Stop,
// SetSystemDateAndTime, ...): fine when it is `request`'s answer element.
ReplyFailure ParseAcknowledgement(std::string_view reply, const SoapRequest& request);

// A failure for log lines: fixed words, and for a fault its reason.
std::string DescribeFailure(const ReplyFailure& failure);

}  // namespace onvif

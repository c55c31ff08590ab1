#include "onvif/OnvifClient.h"

#include <QUrl>

#include "onvif/DeviceRequests.h"
#include "onvif/UsernameToken.h"

namespace onvif {
namespace {

// The fault a body carries, as the result's error; false when it carries none.
bool TakeFault(const std::string& body, CallResult& result) {
  XmlTree tree;
  const XmlElement* answer = nullptr;
  const ReplyFailure failure = ReadSoapAnswer(body, "", "", tree, answer);
  if (failure.error != ReplyError::kFault) return false;
  result.error = failure.fault.kind == FaultKind::kOther ? CallError::kFault : CallError::kWrongPassword;
  result.fault = failure.fault;
  result.body.clear();
  return true;
}

CallResult FromTransport(TransportResult transport) {
  CallResult result;
  result.httpStatus = transport.httpStatus;
  switch (transport.error) {
    case TransportError::kNone:
      // Some cameras send a fault, a refusal for time or credentials among
      // them, with HTTP 200: it must reach the sign-in rule as a refusal.
      // A body that never names a fault is not read twice.
      if (transport.body.find("Fault") != std::string::npos && TakeFault(transport.body, result)) return result;
      result.body = std::move(transport.body);
      return result;
    case TransportError::kUnreachable:
      result.error = CallError::kUnreachable;
      return result;
    case TransportError::kTimedOut:
      result.error = CallError::kTimedOut;
      return result;
    case TransportError::kTooLarge:
      result.error = CallError::kTooLarge;
      return result;
    case TransportError::kUnauthorized:
      result.error = CallError::kWrongPassword;
      result.fault = {FaultKind::kNotAuthorized, "HTTP 401"};
      return result;
    case TransportError::kHttpStatus:
      break;
  }
  // SOAP over HTTP sends a fault with an error status (400 or 500).
  if (!TakeFault(transport.body, result)) result.error = CallError::kHttpStatus;
  return result;
}

}  // namespace

std::string DescribeCall(const CallResult& result) {
  switch (result.error) {
    case CallError::kNone:
      return "answered";
    case CallError::kUnreachable:
      return "camera unreachable";
    case CallError::kTimedOut:
      return "camera did not answer in time";
    case CallError::kTooLarge:
      return "answer refused: too large";
    case CallError::kWrongPassword:
      return "user name or password refused";
    case CallError::kHttpStatus:
      return "camera answered HTTP " + std::to_string(result.httpStatus);
    case CallError::kFault:
      return "camera fault: " + result.fault.reason;
    case CallError::kBadAnswer:
      return "answer unreadable";
  }
  return "unknown";
}

OnvifClient::OnvifClient(std::string deviceUrl, Credentials credentials, QObject* parent)
    : QObject(parent),
      deviceUrl_(std::move(deviceUrl)),
      credentials_(std::move(credentials)),
      transport_(new SoapTransport(this)) {
  transport_->SetCredentials(credentials_.username, credentials_.password);
}

std::string OnvifClient::AddressOf(const SoapRequest& request) const {
  // A subscription's own address is taken only where the camera would be
  // reached anyway: the host and port of its device service or one of its
  // services.  A camera cannot send Ravik's signed requests elsewhere.
  if (!request.to.empty() && SameOrigin(request.to)) return request.to;
  return AddressOf(request.service);
}

std::string OnvifClient::AddressOf(OnvifService service) const {
  const std::string* address = nullptr;
  switch (service) {
    case OnvifService::kDevice:
      address = &addresses_.device;
      break;
    case OnvifService::kMedia:
      address = &addresses_.media;
      break;
    case OnvifService::kPtz:
      address = &addresses_.ptz;
      break;
    case OnvifService::kEvents:
      address = &addresses_.events;
      break;
  }
  return address && !address->empty() ? *address : deviceUrl_;
}

void OnvifClient::RefreshClock(std::function<void(CallResult)> done) {
  const SoapRequest request = GetSystemDateAndTimeRequest();
  transport_->Post(QUrl(QString::fromStdString(AddressOf(request.service))), BuildEnvelope(request, nullptr),
                   SoapAction(request), [this, done = std::move(done)](TransportResult transport) {
                     const auto arrived = CameraClock::Clock::now();
                     CallResult result = FromTransport(std::move(transport));
                     if (result.ok()) {
                       const Reply<std::chrono::sys_seconds> time = ParseSystemDateAndTime(result.body);
                       // A camera that gives no UTC time is signed for on the local
                       // clock; it is not asked again before the next refusal.
                       if (time.ok()) {
                         clock_.Learn(time.value, arrived);
                       } else {
                         clock_.Learn(std::chrono::floor<std::chrono::seconds>(arrived), arrived);
                       }
                     }
                     done(std::move(result));
                   });
}

void OnvifClient::Call(const SoapRequest& request, std::function<void(CallResult)> done) {
  if (credentials_.username.empty() || !clock_.NeedsRefresh()) {
    SendSigned(request, false, std::move(done));
    return;
  }
  RefreshClock([this, request, done = std::move(done)](CallResult time) mutable {
    if (!time.ok() && time.error != CallError::kFault && time.error != CallError::kHttpStatus &&
        time.error != CallError::kWrongPassword) {
      done(std::move(time));  // the camera is not there: no point in the signed request
      return;
    }
    SendSigned(request, false, std::move(done));
  });
}

void OnvifClient::SendSigned(const SoapRequest& request, bool retried, std::function<void(CallResult)> done) {
  std::optional<UsernameToken> token;
  if (!credentials_.username.empty()) {
    token = NewUsernameToken(credentials_.username, credentials_.password,
                             clock_.CameraNow(CameraClock::Clock::now()));
  }
  const bool signedRequest = token.has_value();
  transport_->Post(QUrl(QString::fromStdString(AddressOf(request))),
                   BuildEnvelope(request, token ? &*token : nullptr), SoapAction(request),
                   [this, request, retried, signedRequest, done = std::move(done)](TransportResult transport) mutable {
                     CallResult result = FromTransport(std::move(transport));
                     if (result.error != CallError::kWrongPassword || retried || !signedRequest) {
                       done(std::move(result));
                       return;
                     }
                     // Refused for credentials or time: a camera cannot tell which, so its
                     // clock is asked once more before the password is called wrong.
                     clock_.MarkStale();
                     RefreshClock([this, request, done = std::move(done)](CallResult time) mutable {
                       if (time.error == CallError::kUnreachable || time.error == CallError::kTimedOut) {
                         done(std::move(time));
                         return;
                       }
                       SendSigned(request, true, std::move(done));
                     });
                   });
}

bool OnvifClient::SameOrigin(const std::string& address) const {
  const QUrl target(QString::fromStdString(address));
  if (!target.isValid() || (target.scheme() != "http" && target.scheme() != "https")) return false;
  for (const std::string* known : {&deviceUrl_, &addresses_.device, &addresses_.media, &addresses_.ptz,
                                   &addresses_.events}) {
    if (known->empty()) continue;
    const QUrl url(QString::fromStdString(*known));
    if (url.scheme() == target.scheme() && url.host().compare(target.host(), Qt::CaseInsensitive) == 0 &&
        url.port(url.scheme() == "https" ? 443 : 80) == target.port(target.scheme() == "https" ? 443 : 80))
      return true;
  }
  return false;
}

}  // namespace onvif

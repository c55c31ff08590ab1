/*
 * An ONVIF camera on a loopback port for tests, with an httplib server on its own thread that
 * answers every POST through Handle. Handle reads the operation from the SOAP body and lets
 * GetSystemDateAndTime through unsigned. Every other request must pass either the signed-header
 * check or HTTP Digest, then gets a fixed device or media answer from Respond, or an answer from
 * HandleEvents. Every time stamp comes from CameraNow, which adds an atomic offset that the test
 * may change at any time. Event state is guarded by eventsMutex_, the digest nonce by nonceMutex_,
 * and shutdown by mutex_ with stopping_.
 */
#include "FakeOnvifCamera.h"

#include <httplib.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <map>
#include <regex>

#include "onvif/UtcFields.h"
#include "support/WaitUntil.h"

namespace onvif_test {
namespace {

// Returns the first group of the first match, or an empty string when nothing matches; so a
// missing field reads as empty, and atoi of it gives 0.
std::string Capture(const std::string& text, const std::string& pattern) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(pattern))) return {};
  return match[1].str();
}

// Binds the prefixes used by Respond and the faults; the event answers build their own envelope
// with more prefixes.
std::string Envelope(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope "
         "xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
         "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\" "
         "xmlns:ter=\"http://www.onvif.org/ver10/error\"><env:Body>" +
         inner + "</env:Body></env:Envelope>";
}

// Sent with options_.refusalStatus when the signed header fails, so a client can be tested against
// cameras that refuse with 400 or with 200.
const char kNotAuthorized[] =
    "<env:Fault><env:Code><env:Value>env:Sender</env:Value><env:Subcode><env:Value>ter:NotAuthorized</env:Value>"
    "</env:Subcode></env:Code><env:Reason><env:Text xml:lang=\"en\">Sender not authorized</env:Text></env:Reason>"
    "</env:Fault>";

// Lower-case hex of the hash, the form HTTP Digest compares.
std::string Hex(const std::string& text, QCryptographicHash::Algorithm algorithm) {
  return QCryptographicHash::hash(QByteArray::fromStdString(text), algorithm).toHex().toStdString();
}

}  // namespace

// offsetSeconds_ is initialised from options_, which works because options_ is declared before it.
FakeOnvifCamera::FakeOnvifCamera(FakeCameraOptions options)
    : options_(std::move(options)), offsetSeconds_(options_.clockOffset.count()),
      server_(std::make_unique<httplib::Server>()) {
  // Every path takes this handler; the operation is read from the body, so the XAddr paths in
  // GetServices all reach it.
  server_->Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
    if (options_.answerDelay.count() > 0) {
      std::unique_lock lock(mutex_);
      // The delay waits on stopping_, so the destructor cuts a delayed answer short instead of
      // waiting it out.
      stopping_.wait_for(lock, options_.answerDelay, [this] { return stopped_; });
    }
    const Answer answer = Handle(request.body, request.get_header_value("Authorization"));
    response.status = answer.status;
    if (!answer.challenge.empty()) response.set_header("WWW-Authenticate", answer.challenge);
    response.set_content(answer.body, "application/soap+xml; charset=utf-8");
  });
  // Binds a free port on loopback; port_ feeds every URL the camera hands out.
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() does nothing to a server not yet running, and the join would wait for ever.
  WaitUntil([this] { return server_->is_running(); });
}

FakeOnvifCamera::~FakeOnvifCamera() {
  {
    std::lock_guard lock(mutex_);
    // The flag is set under mutex_ before the notify, so a handler that is about to wait cannot
    // miss the wake-up.
    stopped_ = true;
  }
  stopping_.notify_all();
  server_->stop();
  thread_.join();
}

std::string FakeOnvifCamera::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
std::string FakeOnvifCamera::DeviceUrl() const { return BaseUrl() + "/onvif/device_service"; }

std::chrono::system_clock::time_point FakeOnvifCamera::CameraNow() const {
  return std::chrono::system_clock::now() + std::chrono::seconds(offsetSeconds_.load());
}

// The local name of the first element inside Body, with its prefix stripped: a body that opens
// with <tds:GetProfiles/> gives GetProfiles.
std::string FakeOnvifCamera::Operation(const std::string& body) const {
  return Capture(body, R"(<(?:\w+:)?Body[^>]*>\s*<(?:\w+:)?(\w+))");
}

// Expects Base64(SHA-1(decoded nonce + Created + password)) and a Created time near the camera
// clock. A client that signs with its own clock while the offset is an hour is refused until it
// reads GetSystemDateAndTime.
bool FakeOnvifCamera::TokenValid(const std::string& body) const {
  const std::string user = Capture(body, R"(Username>([^<]*)<)");
  const std::string digest = Capture(body, R"(Password[^>]*>([^<]*)<)");
  const std::string nonce = QByteArray::fromBase64(QByteArray::fromStdString(Capture(body, R"(Nonce[^>]*>([^<]*)<)")))
                                .toStdString();
  const std::string created = Capture(body, R"(Created>([^<]*)<)");
  if (user != options_.username) return false;
  const std::string expected =
      QCryptographicHash::hash(QByteArray::fromStdString(nonce + created + options_.password),
                               QCryptographicHash::Sha1)
          .toBase64()
          .toStdString();
  if (digest != expected) return false;
  // A real camera refuses a time stamp more than a few seconds from its own clock.
  int y, mo, d, h, mi, s;
  // Only the six numeric fields are checked; if they do not all parse, the request is refused.
  if (std::sscanf(created.c_str(), "%d-%d-%dT%d:%d:%dZ", &y, &mo, &d, &h, &mi, &s) != 6) return false;
  const auto stamp = onvif::JoinUtc({y, mo, d, h, mi, s});
  if (!stamp) return false;
  const auto skew = CameraNow() - *stamp;
  // A window of just under five seconds either side of CameraNow, so SetClockOffset mid-test makes
  // earlier timing stale.
  return skew < std::chrono::seconds(5) && skew > std::chrono::seconds(-5);
}

FakeOnvifCamera::DigestCheck FakeOnvifCamera::CheckDigest(const std::string& authorization) {
  if (authorization.rfind("Digest ", 0) != 0) return DigestCheck::kInvalid;
  std::map<std::string, std::string> fields;
  // A value is either a quoted string, which may hold escaped characters, or a bare token ending
  // at a comma or whitespace.
  const std::regex field(R"re((\w+)=(?:"((?:[^"\\]|\\.)*)"|([^,\s]*)))re");
  for (auto it = std::sregex_iterator(authorization.begin(), authorization.end(), field); it != std::sregex_iterator();
       ++it) {
    // Group 2 matched only for quoted values. A key that is absent is later read through
    // operator[], which inserts an empty string, so it simply fails to match.
    fields[(*it)[1].str()] = (*it)[2].matched ? (*it)[2].str() : (*it)[3].str();
  }
  const auto algorithm =
      options_.auth == CameraAuth::kDigestSha256 ? QCryptographicHash::Sha256 : QCryptographicHash::Md5;
  if (fields["username"] != options_.username || fields["qop"] != "auth") return DigestCheck::kInvalid;
  // HA1 = H(user:realm:password), with the realm fixed to the one the challenge names; the
  // algorithm is SHA-256 or MD5 as configured, and the method is always POST.
  const std::string ha1 = Hex(options_.username + ":ravik-test:" + options_.password, algorithm);
  const std::string ha2 = Hex("POST:" + fields["uri"], algorithm);
  // The qop=auth response: H(HA1:nonce:nc:cnonce:auth:HA2).
  const std::string expected =
      Hex(ha1 + ":" + fields["nonce"] + ":" + fields["nc"] + ":" + fields["cnonce"] + ":auth:" + ha2, algorithm);
  if (fields["response"] != expected) return DigestCheck::kInvalid;
  // The nonce is checked only after the hash, so a correct answer to an old nonce is kStale rather
  // than kInvalid, and the client may retry without new credentials.
  std::lock_guard lock(nonceMutex_);
  if (fields["nonce"] != nonce_) return DigestCheck::kStale;
  // With requestsPerNonce 3, the third valid request still succeeds but replaces the nonce, so the
  // fourth, signed with the old one, is stale.
  if (options_.requestsPerNonce > 0 && ++nonceUses_ >= options_.requestsPerNonce) {
    nonceUses_ = 0;
    nonce_ = "bm9uY2Ut" + std::to_string(++nonceNumber_);
  }
  return DigestCheck::kValid;
}

// The order matters: the clock query must pass unsigned, since a client needs the camera time
// before it can sign.
FakeOnvifCamera::Answer FakeOnvifCamera::Handle(const std::string& body, const std::string& authorization) {
  const std::string operation = Operation(body);
  if (operation == "GetSystemDateAndTime") {
    ++timeRequests_;
    return {200, Respond(operation, body), {}};
  }
  if (options_.auth == CameraAuth::kUsernameToken) {
    if (!TokenValid(body)) {
      ++refused_;
      return {options_.refusalStatus, Envelope(kNotAuthorized), {}};
    }
  } else if (const DigestCheck check = CheckDigest(authorization); check != DigestCheck::kValid) {
    // Counts only wrong credentials that were actually sent: the first unsigned probe and stale
    // nonces get a challenge without counting as refusals.
    if (check == DigestCheck::kInvalid && !authorization.empty()) ++refused_;
    const char* algorithm = options_.auth == CameraAuth::kDigestSha256 ? "SHA-256" : "MD5";
    // Reads nonce_ under its lock, since another request may be replacing it.
    std::lock_guard lock(nonceMutex_);
    return {401, "", "Basic realm=\"ravik-test\", Digest realm=\"ravik-test\", qop=\"auth\", algorithm=" +
                         std::string(algorithm) + ", nonce=\"" + nonce_ + "\", opaque=\"op\"" +
                         (check == DigestCheck::kStale ? ", stale=true" : "")};
  }
  ++accepted_;
  // Event operations are counted as accepted before they are handled, even when the subscription
  // later proves unknown.
  if (operation == "CreatePullPointSubscription" || operation == "PullMessages" || operation == "Renew" ||
      operation == "Unsubscribe")
    return HandleEvents(operation, body);
  return {200, Respond(operation, body), {}};
}

// Queues a state for the next pull and wakes any long poll that is waiting.
void FakeOnvifCamera::PushMotion(bool motion) {
  {
    std::lock_guard lock(eventsMutex_);
    pendingMotion_.push_back(motion);
  }
  motionQueued_.notify_all();
}

void FakeOnvifCamera::Reboot() {
  {
    std::lock_guard lock(eventsMutex_);
    // Marks every number issued so far as dead: after two subscriptions liveSince_ becomes 3, so 1
    // and 2 are refused and the next creation gets 3. The notify ends a held long poll at once.
    liveSince_ = subscriptions_ + 1;
  }
  motionQueued_.notify_all();
}

FakeOnvifCamera::Answer FakeOnvifCamera::HandleEvents(const std::string& operation, const std::string& body) {
  // Formats camera time plus ahead as whole-second UTC text ending in Z.
  const auto stamp = [this](std::chrono::seconds ahead) {
    const onvif::UtcFields t = onvif::SplitUtc(CameraNow() + ahead);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return std::string(text);
  };
  const std::string events = " xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\""
                             " xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\""
                             " xmlns:wsa=\"http://www.w3.org/2005/08/addressing\"";
  const auto wrap = [&](const std::string& inner) {
    return "<?xml version=\"1.0\"?><env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\""
           " xmlns:tt=\"http://www.onvif.org/ver10/schema\"" + events + "><env:Body>" + inner +
           "</env:Body></env:Envelope>";
  };
  // The requested duration for Renew, at least one second; an absent field reads as 0 and becomes
  // 1. The pattern can also match InitialTerminationTime, but only Renew uses term.
  const int term = std::max(1, std::atoi(Capture(body, R"(TerminationTime>PT(\d+)S<)").c_str()));
  if (operation == "CreatePullPointSubscription") {
    // The number goes into the address path, where later requests carry it back in their To
    // header.
    const int number = ++subscriptions_;
    const int initial = std::max(1, std::atoi(Capture(body, R"(InitialTerminationTime>PT(\d+)S<)").c_str()));
    return {200, wrap("<tev:CreatePullPointSubscriptionResponse><tev:SubscriptionReference><wsa:Address>" + BaseUrl() +
                      "/events/subscription/" + std::to_string(number) +
                      "</wsa:Address></tev:SubscriptionReference><wsnt:CurrentTime>" + stamp(std::chrono::seconds(0)) +
                      "</wsnt:CurrentTime><wsnt:TerminationTime>" + stamp(std::chrono::seconds(initial)) +
                      "</wsnt:TerminationTime></tev:CreatePullPointSubscriptionResponse>"),
            {}};
  }
  // A To header without this path gives 0, which is always below liveSince_, so it is answered as
  // unknown.
  const int number = std::atoi(Capture(body, R"(To>[^<]*/events/subscription/(\d+)<)").c_str());
  const Answer unknown{400,
                       wrap("<env:Fault><env:Code><env:Value>env:Receiver</env:Value></env:Code><env:Reason><env:Text "
                            "xml:lang=\"en\">Unknown subscription</env:Text></env:Reason></env:Fault>"),
                       {}};
  std::unique_lock lock(eventsMutex_);
  // Refuses numbers killed by a reboot and numbers never issued.
  if (number < liveSince_ || number > subscriptions_) return unknown;
  if (operation == "Renew") {
    ++renewals_;
    return {200, wrap("<wsnt:RenewResponse><wsnt:TerminationTime>" + stamp(std::chrono::seconds(term)) +
                      "</wsnt:TerminationTime></wsnt:RenewResponse>"),
            {}};
  }
  if (operation == "Unsubscribe") return {200, wrap("<wsnt:UnsubscribeResponse/>"), {}};
  ++pulls_;
  // The long poll, held here at most a second so the tests stay quick.
  motionQueued_.wait_for(lock, std::chrono::seconds(1), [&] { return !pendingMotion_.empty() || number < liveSince_; });
  // Checked again after the wait, because a reboot during the poll must refuse it and leave queued
  // motion for the next subscription.
  if (number < liveSince_) return unknown;
  std::string messages;
  // Drains every queued state into one answer, in push order, each as a cell motion IsMotion
  // message; the request's timeout and message limit are not read.
  for (const bool motion : pendingMotion_)
    messages += "<wsnt:NotificationMessage><wsnt:Topic>tns1:RuleEngine/CellMotionDetector/Motion</wsnt:Topic>"
                "<wsnt:Message><tt:Message PropertyOperation=\"Changed\"><tt:Source><tt:SimpleItem "
                "Name=\"VideoSourceConfigurationToken\" Value=\"vsc\"/></tt:Source><tt:Data><tt:SimpleItem "
                "Name=\"IsMotion\" Value=\"" + std::string(motion ? "true" : "false") +
                "\"/></tt:Data></tt:Message></wsnt:Message></wsnt:NotificationMessage>";
  pendingMotion_.clear();
  return {200, wrap("<tev:PullMessagesResponse><tev:CurrentTime>" + stamp(std::chrono::seconds(0)) +
                    "</tev:CurrentTime><tev:TerminationTime>" + stamp(std::chrono::seconds(60)) +
                    "</tev:TerminationTime>" + messages + "</tev:PullMessagesResponse>"),
          {}};
}

std::string FakeOnvifCamera::Respond(const std::string& operation, const std::string& body) const {
  // answerPadding bytes inside an XML comment, placed after the envelope closes, so only the size
  // of the answer grows.
  const std::string padding = options_.answerPadding ? "<!--" + std::string(options_.answerPadding, 'x') + "-->" : "";
  std::string inner;
  if (operation == "GetSystemDateAndTime") {
    const onvif::UtcFields t = onvif::SplitUtc(CameraNow());
    inner = "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:DateTimeType>Manual</tt:DateTimeType>"
            "<tt:DaylightSavings>false</tt:DaylightSavings><tt:UTCDateTime><tt:Time><tt:Hour>" +
            std::to_string(t.hour) + "</tt:Hour><tt:Minute>" + std::to_string(t.minute) + "</tt:Minute><tt:Second>" +
            std::to_string(t.second) + "</tt:Second></tt:Time><tt:Date><tt:Year>" + std::to_string(t.year) +
            "</tt:Year><tt:Month>" + std::to_string(t.month) + "</tt:Month><tt:Day>" + std::to_string(t.day) +
            "</tt:Day></tt:Date></tt:UTCDateTime></tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>";
  } else if (operation == "GetDeviceInformation") {
    inner = "<tds:GetDeviceInformationResponse><tds:Manufacturer>Loopback</tds:Manufacturer><tds:Model>LB-1"
            "</tds:Model><tds:FirmwareVersion>1.2.3</tds:FirmwareVersion><tds:SerialNumber>42</tds:SerialNumber>"
            "<tds:HardwareId>7</tds:HardwareId></tds:GetDeviceInformationResponse>";
  } else if (operation == "GetServices") {
    inner = "<tds:GetServicesResponse><tds:Service><tds:Namespace>http://www.onvif.org/ver10/device/wsdl"
            "</tds:Namespace><tds:XAddr>" + DeviceUrl() + "</tds:XAddr></tds:Service><tds:Service><tds:Namespace>"
            "http://www.onvif.org/ver10/media/wsdl</tds:Namespace><tds:XAddr>" + BaseUrl() +
            "/onvif/media</tds:XAddr></tds:Service></tds:GetServicesResponse>";
  } else if (operation == "GetProfiles") {
    inner = "<trt:GetProfilesResponse>"
            "<trt:Profiles token=\"sub\"><tt:Name>Sub</tt:Name><tt:VideoEncoderConfiguration><tt:Encoding>H264"
            "</tt:Encoding><tt:Resolution><tt:Width>640</tt:Width><tt:Height>360</tt:Height></tt:Resolution>"
            "</tt:VideoEncoderConfiguration></trt:Profiles>"
            "<trt:Profiles token=\"main\"><tt:Name>Main</tt:Name><tt:VideoEncoderConfiguration><tt:Encoding>H265"
            "</tt:Encoding><tt:Resolution><tt:Width>1920</tt:Width><tt:Height>1080</tt:Height></tt:Resolution>"
            "</tt:VideoEncoderConfiguration></trt:Profiles></trt:GetProfilesResponse>";
  } else if (operation == "GetStreamUri" || operation == "GetSnapshotUri") {
    const std::string token = Capture(body, R"(ProfileToken>([^<]*)<)");
    // The stream URI points to a fixed RTSP port plus the token; the snapshot URI points to this
    // server's base URL.
    const std::string uri = operation == "GetStreamUri" ? "rtsp://127.0.0.1:8554/" + token
                                                        : BaseUrl() + "/snapshot/" + token + ".jpg";
    inner = "<trt:" + operation + "Response><trt:MediaUri><tt:Uri>" + uri + "</tt:Uri></trt:MediaUri></trt:" +
            operation + "Response>";
  } else {
    // An unknown operation gets a fault body, but Handle still sends it with status 200.
    inner = "<env:Fault><env:Code><env:Value>env:Receiver</env:Value></env:Code><env:Reason><env:Text "
            "xml:lang=\"en\">Action not supported</env:Text></env:Reason></env:Fault>";
  }
  return Envelope(inner) + padding;
}

}  // namespace onvif_test

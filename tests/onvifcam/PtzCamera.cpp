/*
 * Runs a fake PTZ camera on a loopback HTTP server: a catch-all POST handler reads the first
 * element of each SOAP body, may hold the request for a delay set per operation, checks its
 * UsernameToken against the configured user, password and the camera's own clock, and answers with
 * canned envelopes. The camera keeps its clock as a whole-second offset from the host clock, which
 * SetSystemDateAndTime rewrites. The PTZ log, presets and delays sit under stateMutex_, so test
 * threads can read them while server threads write. The destructor wakes any held request before
 * stopping the server and joining its thread.
 */
#include "PtzCamera.h"

#include <httplib.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <regex>

#include "onvif/UtcFields.h"
#include "support/WaitUntil.h"

namespace onvifcam_test {
namespace {

// Returns the first group of the first match, or empty when nothing matches; a missing element and
// an empty one both give an empty string.
std::string Capture(const std::string& text, const std::string& pattern) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(pattern))) return {};
  return match[1].str();
}

// Declares every prefix the canned answers use (env, tds, trt, tptz, tt, ter), so inner text can
// use them freely.
std::string Envelope(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope "
         "xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
         "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\" "
         "xmlns:tt=\"http://www.onvif.org/ver10/schema\" xmlns:ter=\"http://www.onvif.org/ver10/error\"><env:Body>" +
         inner + "</env:Body></env:Envelope>";
}

// Builds a SOAP 1.2 Sender fault; with an empty subcode the Subcode element is left out.
std::string Fault(const std::string& subcode, const std::string& reason) {
  return "<env:Fault><env:Code><env:Value>env:Sender</env:Value>" +
         (subcode.empty() ? std::string() : "<env:Subcode><env:Value>" + subcode + "</env:Value></env:Subcode>") +
         "</env:Code><env:Reason><env:Text xml:lang=\"en\">" + reason + "</env:Text></env:Reason></env:Fault>";
}

// Reads the digits of the first element with that local name under any prefix; -1 when absent, so
// a missing field is not read as zero.
int Field(const std::string& body, const char* name) {
  const std::string text = Capture(body, std::string("<(?:\\w+:)?") + name + ">(\\d+)<");
  return text.empty() ? -1 : std::stoi(text);
}

}  // namespace

// offsetSeconds_ is set from options_, the member already moved in, not from the moved-from
// parameter.
PtzCamera::PtzCamera(PtzCameraOptions options)
    : options_(std::move(options)), offsetSeconds_(options_.clockOffset.count()),
      server_(std::make_unique<httplib::Server>()) {
  server_->Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
    std::chrono::milliseconds delay{0};
    {
      std::lock_guard lock(stateMutex_);
      // The operation is the local name of the first element inside Body, e.g. ContinuousMove for
      // a tptz:ContinuousMove request.
      const std::string operation = Capture(request.body, R"(<(?:\w+:)?Body[^>]*>\s*<(?:\w+:)?(\w+))");
      // Only the lookup holds stateMutex_; the wait below holds mutex_ instead, so other requests
      // and test reads go on during a delay.
      if (auto found = delays_.find(operation); found != delays_.end()) delay = found->second;
    }
    if (delay.count() > 0) {
      std::unique_lock lock(mutex_);
      // Sleeps up to the delay but wakes early once the destructor sets stopped_.
      stopping_.wait_for(lock, delay, [this] { return stopped_; });
    }
    // A held request is still answered and logged after its wait, which lets a quick tap's Stop be
    // sent while its move is held.
    const Answer answer = Handle(request.body);
    response.status = answer.status;
    response.set_content(answer.body, "application/soap+xml; charset=utf-8");
  });
  // Binds a free loopback port before listening starts on its own thread; WaitUntil holds the
  // constructor until the server runs, so DeviceUrl can be used at once.
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  WaitUntil([this] { return server_->is_running(); });
}

// stopped_ is set under mutex_ and waiters are woken before server_->stop, so a handler in its
// delay returns instead of holding the server up.
PtzCamera::~PtzCamera() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  stopping_.notify_all();
  server_->stop();
  thread_.join();
}

std::string PtzCamera::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
std::string PtzCamera::DeviceUrl() const { return BaseUrl() + "/onvif/device_service"; }

// Takes effect for later requests whose first body element has that local name.
void PtzCamera::DelayAnswers(const std::string& operation, std::chrono::milliseconds delay) {
  std::lock_guard lock(stateMutex_);
  delays_[operation] = delay;
}

// Returns a copy taken under the lock, so the caller never reads the log while a server thread
// appends.
std::vector<std::string> PtzCamera::PtzLog() const {
  std::lock_guard lock(stateMutex_);
  return ptzLog_;
}

int PtzCamera::Count(const std::string& operation) const {
  std::lock_guard lock(stateMutex_);
  return static_cast<int>(std::count(ptzLog_.begin(), ptzLog_.end(), operation));
}

std::map<std::string, std::string> PtzCamera::Presets() const {
  std::lock_guard lock(stateMutex_);
  return presets_;
}

std::string PtzCamera::LastPresetGoneTo() const {
  std::lock_guard lock(stateMutex_);
  return lastGoneTo_;
}

std::string PtzCamera::LastMoveTimeout() const {
  std::lock_guard lock(stateMutex_);
  return lastMoveTimeout_;
}

// The offset is read atomically because SetSystemDateAndTime changes it from a server thread.
std::chrono::system_clock::time_point PtzCamera::CameraNow() const {
  return std::chrono::system_clock::now() + std::chrono::seconds(offsetSeconds_.load());
}

// Recomputes Base64(SHA-1(nonce bytes + Created text + password)) and accepts only the configured
// user with a matching digest whose Created lies strictly within 5 s of the camera's clock; e.g.
// on a camera 5 h ahead, a token stamped with host time is off by 5 h and refused.
bool PtzCamera::TokenValid(const std::string& body) const {
  const std::string user = Capture(body, R"(Username>([^<]*)<)");
  // The pattern allows attributes, since the Password element carries a Type.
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
  int y, mo, d, h, mi, s;
  // Created must give all six numbers or the token is refused; JoinUtc then refuses dates that do
  // not exist.
  if (std::sscanf(created.c_str(), "%d-%d-%dT%d:%d:%dZ", &y, &mo, &d, &h, &mi, &s) != 6) return false;
  const auto stamp = onvif::JoinUtc({y, mo, d, h, mi, s});
  if (!stamp) return false;
  const auto skew = CameraNow() - *stamp;
  return skew < std::chrono::seconds(5) && skew > std::chrono::seconds(-5);
}

// Only GetSystemDateAndTime goes unsigned, so a client can read the camera's clock before its
// first signed call; every other refusal becomes a NotAuthorized fault with status 400 and is
// counted in refused_.
PtzCamera::Answer PtzCamera::Handle(const std::string& body) {
  const std::string operation = Capture(body, R"(<(?:\w+:)?Body[^>]*>\s*<(?:\w+:)?(\w+))");
  if (operation != "GetSystemDateAndTime" && !TokenValid(body)) {
    ++refused_;
    return {400, Envelope(Fault("ter:NotAuthorized", "Sender not authorized"))};
  }
  std::string answer = Respond(operation, body);
  // SOAP over HTTP carries a fault with an error status.
  const int status = answer.find("<env:Fault>") == std::string::npos ? 200 : 400;
  return {status, std::move(answer)};
}

// Holds stateMutex_ for the whole answer, so log, presets and preset counter change together.
std::string PtzCamera::Respond(const std::string& operation, const std::string& body) {
  std::lock_guard lock(stateMutex_);
  std::string inner;
  const std::string ptzConfig = "<tt:PTZConfiguration token=\"ptz0\"><tt:Name>PTZ</tt:Name></tt:PTZConfiguration>";
  if (operation == "GetSystemDateAndTime") {
    // Reports the camera's clock, host time plus the offset, not the host's.
    const onvif::UtcFields t = onvif::SplitUtc(CameraNow());
    inner = "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:DateTimeType>Manual</tt:DateTimeType>"
            "<tt:UTCDateTime><tt:Time><tt:Hour>" + std::to_string(t.hour) + "</tt:Hour><tt:Minute>" +
            std::to_string(t.minute) + "</tt:Minute><tt:Second>" + std::to_string(t.second) +
            "</tt:Second></tt:Time><tt:Date><tt:Year>" + std::to_string(t.year) + "</tt:Year><tt:Month>" +
            std::to_string(t.month) + "</tt:Month><tt:Day>" + std::to_string(t.day) +
            "</tt:Day></tt:Date></tt:UTCDateTime></tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>";
  } else if (operation == "SetSystemDateAndTime") {
    const auto utc = onvif::JoinUtc({Field(body, "Year"), Field(body, "Month"), Field(body, "Day"),
                                     Field(body, "Hour"), Field(body, "Minute"), Field(body, "Second")});
    if (!utc) return Envelope(Fault("ter:InvalidArgVal", "Invalid date"));
    // The offset becomes the requested time minus host time, cut to whole seconds; setting the
    // host's own time gives an offset near zero.
    offsetSeconds_ = std::chrono::duration_cast<std::chrono::seconds>(*utc - std::chrono::system_clock::now()).count();
    inner = "<tds:SetSystemDateAndTimeResponse/>";
  } else if (operation == "GetServices") {
    // Every service address is on this same server, and the handler takes any path, so media and
    // PTZ calls reach Handle as well.
    inner = "<tds:GetServicesResponse><tds:Service><tds:Namespace>http://www.onvif.org/ver10/device/wsdl"
            "</tds:Namespace><tds:XAddr>" + DeviceUrl() + "</tds:XAddr></tds:Service><tds:Service><tds:Namespace>"
            "http://www.onvif.org/ver10/media/wsdl</tds:Namespace><tds:XAddr>" + BaseUrl() +
            "/onvif/media</tds:XAddr></tds:Service><tds:Service><tds:Namespace>http://www.onvif.org/ver20/ptz/wsdl"
            "</tds:Namespace><tds:XAddr>" + BaseUrl() + "/onvif/ptz</tds:XAddr></tds:Service></tds:GetServicesResponse>";
  } else if (operation == "GetProfiles") {
    // The sub profile comes first and never has PTZ; only the main profile can carry the PTZ
    // configuration.
    inner = "<trt:GetProfilesResponse>"
            "<trt:Profiles token=\"sub\"><tt:Name>Sub</tt:Name><tt:VideoEncoderConfiguration><tt:Encoding>H264"
            "</tt:Encoding><tt:Resolution><tt:Width>640</tt:Width><tt:Height>360</tt:Height></tt:Resolution>"
            "</tt:VideoEncoderConfiguration></trt:Profiles>"
            "<trt:Profiles token=\"main\"><tt:Name>Main</tt:Name><tt:VideoEncoderConfiguration><tt:Encoding>H265"
            "</tt:Encoding><tt:Resolution><tt:Width>1920</tt:Width><tt:Height>1080</tt:Height></tt:Resolution>"
            "</tt:VideoEncoderConfiguration>" + (options_.mainHasPtz ? ptzConfig : std::string()) +
            "</trt:Profiles></trt:GetProfilesResponse>";
  } else if (operation == "ContinuousMove" || operation == "Stop" || operation == "GotoHomePosition") {
    ptzLog_.push_back(operation);
    // The Timeout text is kept as sent, so tests see the exact duration string.
    if (operation == "ContinuousMove") lastMoveTimeout_ = Capture(body, R"(Timeout>([^<]*)<)");
    inner = "<tptz:" + operation + "Response/>";
  } else if (operation == "GetPresets") {
    ptzLog_.push_back(operation);
    inner = "<tptz:GetPresetsResponse>";
    // std::map lists presets in token order.
    for (const auto& [token, name] : presets_)
      inner += "<tptz:Preset token=\"" + token + "\"><tt:Name>" + name + "</tt:Name></tptz:Preset>";
    inner += "</tptz:GetPresetsResponse>";
  } else if (operation == "SetPreset") {
    ptzLog_.push_back(operation);
    // Tokens come from a counter, so p1, p2 and so on are never reused after a removal.
    const std::string token = "p" + std::to_string(nextPreset_++);
    // The name is stored as it appeared in the XML, still escaped.
    presets_[token] = Capture(body, R"(PresetName>([^<]*)<)");
    inner = "<tptz:SetPresetResponse><tptz:PresetToken>" + token + "</tptz:PresetToken></tptz:SetPresetResponse>";
  } else if (operation == "GotoPreset" || operation == "RemovePreset") {
    ptzLog_.push_back(operation);
    const std::string token = Capture(body, R"(PresetToken>([^<]*)<)");
    // An unknown token is answered with a fault, yet the operation has already been logged.
    if (!presets_.count(token)) return Envelope(Fault("ter:InvalidArgVal", "No such preset"));
    if (operation == "GotoPreset") lastGoneTo_ = token;
    if (operation == "RemovePreset") presets_.erase(token);
    inner = "<tptz:" + operation + "Response/>";
  } else {
    // Any other operation gets a fault with no subcode, which Handle then sends with status 400.
    inner = Fault("", "Action not supported");
  }
  return Envelope(inner);
}

}  // namespace onvifcam_test

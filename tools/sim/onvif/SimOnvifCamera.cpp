/*
 * Serves one simulated ONVIF camera over HTTP. SOAP posts under /onvif/ are parsed, counted,
 * optionally delayed or dropped, authenticated and then dispatched by operation name to device,
 * media or PTZ answers, while GET /snapshot/<token>.jpg renders a JPEG of the current PTZ view.
 * The clock offset, fault settings, PTZ state, counters, down flag and server pointer sit under
 * mutex_, and wake_ with epoch_ lets ClearFaults, Reboot and the destructor cut short a pending
 * Pause. A reboot stops the server and listens again on the same port from its own thread;
 * handlers that finish while the camera is down hang up instead of answering.
 */
#include "SimOnvifCamera.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "SnapshotJpeg.h"
#include "onvif/Namespaces.h"
#include "onvif/UtcFields.h"

namespace {

namespace ns = onvif::ns;
using Clock = std::chrono::steady_clock;

// The parser's byte limit is the same as the HTTP payload cap set in Listen, so a body that gets
// past the server cannot then be refused for size alone.
constexpr onvif::XmlLimits kRequestLimits{SimOnvifCamera::kMaxRequestBytes, 32, 4096};
// Longest move timeout honoured; a longer one is cut to it.
constexpr std::chrono::milliseconds kMaxMoveTimeout{60000};

// Looks up a child in the same namespace as `at`; a missing child and an empty one both give "",
// so callers cannot tell them apart.
std::string OwnText(const onvif::XmlTree& tree, const onvif::XmlElement& at, std::string_view name) {
  const onvif::XmlElement* child = tree.Child(at, at.ns, name);
  return child ? child->text : std::string();
}

// "PT1S", "PT0.5S", "PT1M30S": the durations a move's timeout comes in.
std::optional<std::chrono::milliseconds> ReadDuration(const std::string& text) {
  // Only the time part of an ISO 8601 duration is read, and over-long text is refused before any
  // parsing; "PT" alone yields zero.
  if (text.rfind("PT", 0) != 0 || text.size() > 32) return std::nullopt;
  double total = 0;
  size_t at = 2;
  while (at < text.size()) {
    size_t used = 0;
    double value = 0;
    try {
      // stod consumes the number and reports how many characters it used, so `at` lands on the
      // unit letter that must follow.
      value = std::stod(text.substr(at), &used);
    } catch (...) {
      return std::nullopt;
    }
    at += used;
    // A number with no unit after it, a non-finite value or a negative one makes the whole
    // duration invalid.
    if (at >= text.size() || !std::isfinite(value) || value < 0) return std::nullopt;
    const char unit = text[at++];
    if (unit == 'H')
      total += value * 3600;
    else if (unit == 'M')
      total += value * 60;
    else if (unit == 'S')
      total += value;
    else
      return std::nullopt;
  }
  // Trace "PT1M30S": 1 with 'M' adds 60, then 30 with 'S' adds 30, giving 90 s, which becomes
  // 90000 ms; any total is capped at 1e9 ms before the cast, so a huge value cannot overflow.
  return std::chrono::milliseconds(static_cast<long long>(std::min(total * 1000, 1e9)));
}

// Reads a numeric attribute, falling back to 0 when the element is absent or the text is not
// wholly a finite number; "1.5x" stops strtod at 'x' and so gives 0.
double Attribute(const onvif::XmlElement* element, const char* name) {
  if (!element) return 0;
  const std::string text = onvif::AttributeValue(*element, name);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && std::isfinite(value) ? value : 0;
}

// A fault whose text names the env:Receiver code is reported as HTTP 500; every other fault is
// reported as 400.
int SoapStatus(const std::string& fault) { return fault.find("env:Receiver") != std::string::npos ? 500 : 400; }

}  // namespace

// digest_ is built from a string that includes the camera name, so each simulated camera gets a
// distinct DigestGate.
SimOnvifCamera::SimOnvifCamera(OnvifCameraConfig config, std::string listenHost)
    : config_(std::move(config)), listenHost_(std::move(listenHost)), digest_("ravik-sim " + config_.name) {}

// ending_ is set under the lock so that Pause and the reboot thread's wait see it on wake. The
// reboot thread is joined before StopServer because that thread itself stops the server and calls
// Listen.
SimOnvifCamera::~SimOnvifCamera() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  if (rebootThread_.joinable()) rebootThread_.join();
  StopServer();
}

// Listen reports a bind failure by setting port_ to -1. `error` is written without a null check,
// so callers must pass a valid pointer.
bool SimOnvifCamera::Start(std::string* error) {
  port_ = config_.port;
  Listen();
  if (port_ <= 0) {
    *error = "ONVIF camera " + config_.name + ": cannot listen on port " + std::to_string(config_.port);
    return false;
  }
  return true;
}

// A port_ of 0 asks for any free port; the port actually bound is stored back in port_, so a later
// reboot listens on that same port again.
void SimOnvifCamera::Listen() {
  auto server = std::make_unique<httplib::Server>();
  server->set_payload_max_length(kMaxRequestBytes);
  server->set_keep_alive_max_count(100);
  server->Post("/onvif/.*", [this](const httplib::Request& req, httplib::Response& res) { HandleSoap(req, res); });
  server->Get(R"(/snapshot/(\w+)\.jpg)",
              [this](const httplib::Request& req, httplib::Response& res) { HandleSnapshot(req, res); });
  // httplib gives a non-positive port when bind_to_any_port fails, so both failure paths meet at
  // the single check below.
  int port = port_;
  if (port == 0) {
    port = server->bind_to_any_port(listenHost_);
  } else if (!server->bind_to_port(listenHost_, port)) {
    port = -1;
  }
  if (port <= 0) {
    port_ = -1;
    return;
  }
  port_ = port;
  // The raw pointer is captured before ownership moves into server_, so the server thread never
  // reads server_ and StopServer can take it away under the lock.
  httplib::Server* running = server.get();
  {
    std::lock_guard lock(mutex_);
    server_ = std::move(server);
  }
  serverThread_ = std::thread([running] { running->listen_after_bind(); });
  // stop() does nothing to a server that has not begun, so wait until it has (bounded).
  for (int i = 0; i < 2000 && !running->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The server is moved out under the lock, then stopped and its thread joined without the lock. The
// stop must come before the join, or listen_after_bind never returns; the server object itself is
// destroyed only after the join.
void SimOnvifCamera::StopServer() {
  std::unique_ptr<httplib::Server> server;
  {
    std::lock_guard lock(mutex_);
    server = std::move(server_);
  }
  if (server) server->stop();
  if (serverThread_.joinable()) serverThread_.join();
}

void SimOnvifCamera::SetRtspPort(int port) {
  std::lock_guard lock(mutex_);
  rtspPort_ = port;
}

// Camera time is the host's wall clock shifted by clockOffset_, which SetClock and SetFaults
// change.
std::chrono::system_clock::time_point SimOnvifCamera::CameraNow() const {
  return std::chrono::system_clock::now() + clockOffset_;
}

std::string SimOnvifCamera::DeviceUrl(const std::string& host) const {
  return "http://" + host + ":" + std::to_string(port_) + "/onvif/device_service";
}

OnvifAddresses SimOnvifCamera::Addresses(const std::string& host) const {
  const std::string base = "http://" + host + ":" + std::to_string(port_);
  return {base + "/onvif/device_service", base + "/onvif/media_service", base + "/onvif/ptz_service",
          base + "/snapshot/", "rtsp://127.0.0.1:" + std::to_string(rtspPort_) + "/" + config_.name + "/"};
}

// The epoch is captured first, so a ClearFaults or Reboot during the wait ends it. wait_for
// returns the predicate's value, so true means the full delay passed and false means the camera is
// ending or a bump came.
bool SimOnvifCamera::Pause(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  const unsigned epoch = epoch_;
  return !wake_.wait_for(lock, delay, [&] { return ending_ || epoch_ != epoch; });
}

// Parses the envelope and takes the first child of a SOAP 1.1 or 1.2 Body as the operation. An
// unreadable body, a wrong root or a missing Body leaves operation null and is answered with a
// Sender fault.
void SimOnvifCamera::HandleSoap(const httplib::Request& request, httplib::Response& response) {
  onvif::XmlTree tree;
  const bool readable = tree.Read(request.body, kRequestLimits) == onvif::XmlRefusal::kNone;
  const onvif::XmlElement* body = nullptr;
  const onvif::XmlElement* operation = nullptr;
  if (readable) {
    const onvif::XmlElement& envelope = tree.Root();
    if (envelope.name == "Envelope" && (envelope.ns == ns::kSoap12 || envelope.ns == ns::kSoap11)) {
      body = tree.Child(envelope, envelope.ns, "Body");
    }
    if (body) operation = tree.FirstChild(*body);
  }
  const std::string name = operation ? operation->name : "(unreadable)";
  int delayMs = 0;
  bool drop = false;
  {
    std::lock_guard lock(mutex_);
    // total_ counts every request, including those left out of the per-name table.
    ++total_;
    // A bounded table: names are only ever counted when short.
    if (name.size() <= 64 && (counters_.size() < 256 || counters_.count(name))) ++counters_[name];
    delayMs = delayMs_;
    // dropLeft_ of 0 drops every reply until cleared. With 2, the first request drops and leaves
    // 1, the second drops and reaches 0, which becomes -1, so the third is answered normally.
    if (dropLeft_ >= 0) {
      drop = true;
      if (dropLeft_ > 0 && --dropLeft_ == 0) dropLeft_ = -1;
    }
  }
  // If the pause is cut short by shutdown, a reboot or ClearFaults, the handler returns without
  // filling in the response.
  if (delayMs > 0 && !Pause(std::chrono::milliseconds(delayMs))) return;
  // Headers go out, then the connection ends without an answer.
  auto hangUp = [&response] {
    response.status = 200;
    // The content provider returns false at once, which aborts the write after the headers promise
    // 4096 bytes of body.
    response.set_content_provider(4096, "application/soap+xml",
                                  [](size_t, size_t, httplib::DataSink&) { return false; });
  };
  if (drop) return hangUp();
  Answer answer;
  if (!operation) {
    answer = {400, SoapFault("env:Sender", "ter:WellFormed", "The request is not a SOAP envelope"), {}};
  } else {
    // Dispatch runs only when Authenticate leaves the default status of 200.
    answer = Authenticate(name, tree, request.get_header_value("Authorization"));
    if (answer.status == 200) answer = Dispatch(name, tree, *operation, request.local_addr);
  }
  // Checked after dispatch so a reboot that began while this request was being served makes it
  // hang up rather than answer.
  bool down = false;
  {
    std::lock_guard lock(mutex_);
    down = down_;
  }
  if (down) return hangUp();
  response.status = answer.status;
  if (!answer.challenge.empty()) response.set_header("WWW-Authenticate", answer.challenge);
  response.set_content(answer.body, "application/soap+xml; charset=utf-8");
}

// GetSystemDateAndTime needs no credentials, so a client can read the clock before signing
// anything; an empty Answer means status 200 and "go on".
SimOnvifCamera::Answer SimOnvifCamera::Authenticate(const std::string& operation, const onvif::XmlTree& tree,
                                                    const std::string& authorization) {
  if (operation == "GetSystemDateAndTime") return {};
  std::chrono::system_clock::time_point now;
  bool timeFault = false;
  {
    std::lock_guard lock(mutex_);
    now = CameraNow();
    timeFault = timeFaultUntilSet_;
  }
  // Digest counts only when the mode allows it and an Authorization header was sent; the
  // WS-Security token is checked unless the mode is digest-only.
  const bool digestOk = config_.auth != OnvifAuthMode::kUsernameToken && !authorization.empty() &&
                        digest_.Accepts(authorization, "POST", config_.user, config_.password);
  const TokenVerdict token = config_.auth != OnvifAuthMode::kDigest
                                 ? CheckUsernameToken(tree, config_.user, config_.password, now)
                                 : TokenVerdict::kNone;
  bool accepted = digestOk || token == TokenVerdict::kAccepted;
  if (!accepted) {
    // A token that is refused only for its timestamp gets a time fault, so the client can fix its
    // clock and retry.
    if (token == TokenVerdict::kTimeOff) return {400, TimeFault(), {}};
    // Without a digest challenge to offer (token-only mode) or after a refused token, the failure
    // is a 400; otherwise a 401 carries the digest challenge.
    if (config_.auth == OnvifAuthMode::kUsernameToken || token == TokenVerdict::kRefused) {
      return {400, NotAuthorizedFault(), {}};
    }
    return {401, NotAuthorizedFault(), digest_.Challenge()};
  }
  // A camera that lost its time refuses every signed request until the client sets its clock.
  if (timeFault && operation != "SetSystemDateAndTime") return {400, TimeFault(), {}};
  return {};
}

SimOnvifCamera::Answer SimOnvifCamera::Dispatch(const std::string& operation, const onvif::XmlTree& tree,
                                                const onvif::XmlElement& request, const std::string& localAddress) {
  OnvifAddresses at;
  std::chrono::system_clock::time_point now;
  // A camera listening everywhere names the address this request came in on.
  std::string host = listenHost_;
  if (host == "0.0.0.0")
    host = localAddress.empty() || localAddress.find(':') != std::string::npos ? "127.0.0.1" : localAddress;
  {
    // Addresses reads rtspPort_ and CameraNow reads clockOffset_, so both are taken under the
    // lock.
    std::lock_guard lock(mutex_);
    at = Addresses(host);
    now = CameraNow();
  }
  if (operation == "GetSystemDateAndTime") return {200, SoapEnvelope(SystemDateAndTimeAnswer(now)), {}};
  if (operation == "SetSystemDateAndTime") return SetClock(tree, request);
  if (operation == "GetDeviceInformation") return {200, SoapEnvelope(DeviceInformationAnswer(config_)), {}};
  if (operation == "GetCapabilities") return {200, SoapEnvelope(CapabilitiesAnswer(config_, at)), {}};
  if (operation == "GetServices") return {200, SoapEnvelope(ServicesAnswer(config_, at)), {}};
  if (operation == "GetScopes") return {200, SoapEnvelope(ScopesAnswer(config_)), {}};
  if (operation == "GetHostname") return {200, SoapEnvelope(HostnameAnswer(config_)), {}};
  if (operation == "GetProfiles") return {200, SoapEnvelope(ProfilesAnswer(config_)), {}};
  if (operation == "GetVideoSources") return {200, SoapEnvelope(VideoSourcesAnswer(config_)), {}};
  if (operation == "GetProfile" || operation == "GetStreamUri" || operation == "GetSnapshotUri") {
    const std::string token = OwnText(tree, request, "ProfileToken");
    // Only the two profile tokens "main" and "sub" exist; any other token is refused before a URI
    // is built.
    if (token != "main" && token != "sub") return {400, InvalidArgumentFault("No such profile"), {}};
    if (operation == "GetProfile") return {200, SoapEnvelope(ProfileAnswer(config_, token)), {}};
    // For token "sub", the stream URI is rtspBase + "sub" and the snapshot URI is snapshotBase +
    // "sub.jpg", which matches the route HandleSnapshot serves.
    const std::string uri = operation == "GetStreamUri" ? at.rtspBase + token : at.snapshotBase + token + ".jpg";
    return {200, SoapEnvelope(MediaUriAnswer(operation, uri)), {}};
  }
  // PTZ operations are reached only when the camera has PTZ and the element is in the PTZ
  // namespace; anything else falls through to ActionNotSupported.
  if (config_.ptz && request.ns == ns::kPtz) return Ptz(operation, tree, request);
  const std::string fault = ActionNotSupportedFault();
  return {SoapStatus(fault), fault, {}};
}

SimOnvifCamera::Answer SimOnvifCamera::SetClock(const onvif::XmlTree& tree, const onvif::XmlElement& request) {
  const std::string type = OwnText(tree, request, "DateTimeType");
  std::optional<std::chrono::sys_seconds> utc;
  // The date parts are read with atoi, so a missing or non-numeric part counts as 0; JoinUtc then
  // refuses any date that does not exist.
  if (const onvif::XmlElement* given = tree.Child(request, request.ns, "UTCDateTime")) {
    auto number = [&](std::initializer_list<std::string_view> path) {
      return std::atoi(tree.PathText(*given, ns::kSchema, path).c_str());
    };
    utc = onvif::JoinUtc({number({"Date", "Year"}), number({"Date", "Month"}), number({"Date", "Day"}),
                          number({"Time", "Hour"}), number({"Time", "Minute"}), number({"Time", "Second"})});
    if (!utc) return {400, InvalidArgumentFault("The date or time does not exist"), {}};
  }
  // A non-manual type without UTCDateTime is accepted and resets the offset to zero.
  if (type == "Manual" && !utc) return {400, InvalidArgumentFault("A manual time needs UTCDateTime"), {}};
  std::lock_guard lock(mutex_);
  // Trace: a given time of 10:00:00 while the host clock says 09:00:00.4 gives an offset of 3599
  // s, since duration_cast truncates toward zero.
  clockOffset_ = utc ? std::chrono::duration_cast<std::chrono::seconds>(*utc - std::chrono::system_clock::now())
                     : std::chrono::seconds(0);
  // Any successful set clears the time fault that Authenticate enforces.
  timeFaultUntilSet_ = false;
  return {200, SoapEnvelope(EmptyAnswer("tds:SetSystemDateAndTimeResponse")), {}};
}

SimOnvifCamera::Answer SimOnvifCamera::Ptz(const std::string& operation, const onvif::XmlTree& tree,
                                           const onvif::XmlElement& request) {
  // Node and configuration queries need no profile token; every operation below this requires
  // "main" or "sub".
  if (operation == "GetNodes" || operation == "GetNode") return {200, SoapEnvelope(PtzNodesAnswer(operation)), {}};
  if (operation == "GetConfigurations" || operation == "GetConfiguration") {
    return {200, SoapEnvelope(PtzConfigurationsAnswer(operation)), {}};
  }
  const std::string profile = OwnText(tree, request, "ProfileToken");
  if (profile != "main" && profile != "sub") return {400, InvalidArgumentFault("No such profile"), {}};
  // The time is read before taking the lock, and every PTZ call in this request uses this same
  // instant.
  const Clock::time_point now = Clock::now();
  std::lock_guard lock(mutex_);
  if (operation == "ContinuousMove") {
    const onvif::XmlElement* velocity = tree.Child(request, request.ns, "Velocity");
    if (!velocity) return {400, InvalidArgumentFault("Velocity is missing"), {}};
    // PanTilt and Zoom are optional; a missing one yields speeds of 0 through Attribute.
    const onvif::XmlElement* panTilt = tree.Child(*velocity, ns::kSchema, "PanTilt");
    const onvif::XmlElement* zoom = tree.Child(*velocity, ns::kSchema, "Zoom");
    std::optional<std::chrono::milliseconds> timeout;
    if (const std::string text = OwnText(tree, request, "Timeout"); !text.empty()) {
      // With no Timeout the move gets nullopt. "PT2M" parses to 120000 ms and is cut to 60000.
      timeout = ReadDuration(text);
      if (!timeout) return {400, InvalidArgumentFault("Bad timeout"), {}};
      timeout = std::min(*timeout, kMaxMoveTimeout);
    }
    ptz_.Move({Attribute(panTilt, "x"), Attribute(panTilt, "y"), Attribute(zoom, "x")}, timeout, now);
    return {200, SoapEnvelope(EmptyAnswer("tptz:ContinuousMoveResponse")), {}};
  }
  if (operation == "Stop") {
    ptz_.Stop(now);
    return {200, SoapEnvelope(EmptyAnswer("tptz:StopResponse")), {}};
  }
  if (operation == "GetStatus") {
    const bool moving = ptz_.Moving(now);
    return {200, SoapEnvelope(PtzStatusAnswer(ptz_.Position(now), moving, CameraNow())), {}};
  }
  if (operation == "GetPresets") return {200, SoapEnvelope(PresetsAnswer(ptz_.Presets())), {}};
  if (operation == "SetPreset") {
    const std::string name = OwnText(tree, request, "PresetName");
    if (name.size() > 64) return {400, InvalidArgumentFault("The preset name is too long"), {}};
    // The PTZ state returns an empty token when the given token is unknown or there is no room for
    // another preset.
    const std::string token = ptz_.SetPreset(name, OwnText(tree, request, "PresetToken"), now);
    if (token.empty()) return {400, InvalidArgumentFault("No such preset, or no room for another"), {}};
    return {200, SoapEnvelope(SetPresetAnswer(token)), {}};
  }
  if (operation == "RemovePreset" || operation == "GotoPreset") {
    const std::string token = OwnText(tree, request, "PresetToken");
    const bool done = operation == "RemovePreset" ? ptz_.RemovePreset(token) : ptz_.GotoPreset(token, now);
    if (!done) return {400, InvalidArgumentFault("No such preset"), {}};
    // The response element name is built from the operation, giving tptz:RemovePresetResponse or
    // tptz:GotoPresetResponse.
    return {200, SoapEnvelope(EmptyAnswer("tptz:" + operation + "Response")), {}};
  }
  if (operation == "GotoHomePosition") {
    ptz_.GotoHome(now);
    return {200, SoapEnvelope(EmptyAnswer("tptz:GotoHomePositionResponse")), {}};
  }
  const std::string fault = ActionNotSupportedFault();
  return {SoapStatus(fault), fault, {}};
}

void SimOnvifCamera::HandleSnapshot(const httplib::Request& request, httplib::Response& response) {
  // The route pattern allows only word characters, and anything other than "main" or "sub" gets a
  // 404.
  const std::string token = request.matches[1];
  if (token != "main" && token != "sub") {
    response.status = 404;
    return;
  }
  // Position() takes the lock only to read the state, so encoding runs without holding mutex_.
  const PtzPosition position = Position();
  const bool main = token == "main";
  std::string jpeg = SnapshotJpeg(main ? config_.mainWidth : config_.subWidth,
                                  main ? config_.mainHeight : config_.subHeight, position);
  if (jpeg.empty()) {
    response.status = 500;
    return;
  }
  response.set_content(std::move(jpeg), "image/jpeg");
}

// Every member name is checked before any value, so a body with an unknown member changes nothing.
bool SimOnvifCamera::SetFaults(const Json::Value& body, std::string* error) {
  static const char* kMembers[] = {"hoursOff", "offsetSeconds", "timeFaultUntilSet", "delayMs", "drop"};
  for (const std::string& member : body.getMemberNames()) {
    if (std::find_if(std::begin(kMembers), std::end(kMembers), [&](const char* m) { return member == m; }) ==
        std::end(kMembers)) {
      *error = "unknown member " + member;
      return false;
    }
  }
  // Leaves *value untouched when the member is absent. Otherwise it must be an integer within
  // [low, high], or the whole call fails before any state changes.
  auto integer = [&](const char* member, long low, long high, long* value) {
    if (!body.isMember(member)) return true;
    if (!body[member].isIntegral() || body[member].asInt64() < low || body[member].asInt64() > high) {
      *error = std::string(member) + " must be an integer " + std::to_string(low) + ".." + std::to_string(high);
      return false;
    }
    *value = static_cast<long>(body[member].asInt64());
    return true;
  };
  // delay of -1 and drop of -2 mark "not given", since both members accept 0 as a real value.
  long hours = 0, seconds = 0, delay = -1, drop = -2;
  if (!integer("hoursOff", -24 * 365 * 30, 24 * 365 * 30, &hours) ||
      !integer("offsetSeconds", -86400L * 365 * 30, 86400L * 365 * 30, &seconds) ||
      !integer("delayMs", 0, 120000, &delay) || !integer("drop", 0, 1000000, &drop)) {
    return false;
  }
  std::lock_guard lock(mutex_);
  // Either member replaces the whole offset with their sum, the absent one counting as 0; hoursOff
  // 2 with offsetSeconds -30 gives 7170 s.
  if (body.isMember("hoursOff") || body.isMember("offsetSeconds")) {
    clockOffset_ = std::chrono::hours(hours) + std::chrono::seconds(seconds);
  }
  if (body.isMember("timeFaultUntilSet")) timeFaultUntilSet_ = body["timeFaultUntilSet"].asBool();
  if (delay >= 0) delayMs_ = static_cast<int>(delay);
  // drop of 0 drops every reply until cleared; n drops the next n (see HandleSoap).
  if (drop >= 0) dropLeft_ = static_cast<int>(drop);
  return true;
}

void SimOnvifCamera::ClearFaults() {
  {
    std::lock_guard lock(mutex_);
    clockOffset_ = std::chrono::seconds(0);
    timeFaultUntilSet_ = false;
    delayMs_ = 0;
    dropLeft_ = -1;
    // Bumping the epoch ends pending slow replies at once. down_ and the counters are left
    // unchanged.
    ++epoch_;
  }
  wake_.notify_all();
}

void SimOnvifCamera::Reboot(std::chrono::seconds downFor) {
  {
    std::lock_guard lock(mutex_);
    // A second reboot while one is running, or a reboot during destruction, is ignored.
    if (down_ || ending_) return;
    down_ = true;
    // The epoch bump ends slow replies now, and down_ makes handlers in flight hang up.
    ++epoch_;
    ptz_.Stop(Clock::now());
  }
  wake_.notify_all();
  // The previous reboot thread has already cleared down_, so joining it here waits at most for its
  // last step.
  if (rebootThread_.joinable()) rebootThread_.join();
  rebootThread_ = std::thread([this, downFor] {
    StopServer();
    std::unique_lock lock(mutex_);
    // The wait returns true only when the camera is ending, and then it is not listened on again.
    if (wake_.wait_for(lock, downFor, [this] { return ending_; })) return;
    lock.unlock();
    Listen();
    std::lock_guard relock(mutex_);
    // Cleared only after Listen, so requests are answered again only once the server is back.
    down_ = false;
  });
}

Json::Value SimOnvifCamera::Counters() const {
  std::lock_guard lock(mutex_);
  Json::Value out;
  out["total"] = Json::Int64(total_);
  Json::Value operations(Json::objectValue);
  // Only names admitted by HandleSoap's table rule appear here, so the per-name counts can sum to
  // less than total.
  for (const auto& [name, count] : counters_) operations[name] = Json::Int64(count);
  out["operations"] = operations;
  return out;
}

void SimOnvifCamera::ClearCounters() {
  std::lock_guard lock(mutex_);
  counters_.clear();
  total_ = 0;
}

PtzPosition SimOnvifCamera::Position() {
  std::lock_guard lock(mutex_);
  return ptz_.Position(Clock::now());
}

Json::Value SimOnvifCamera::PtzJson() {
  std::lock_guard lock(mutex_);
  // One instant serves both position and moving, so the two values agree.
  const Clock::time_point now = Clock::now();
  Json::Value out;
  const PtzPosition position = ptz_.Position(now);
  out["pan"] = position.pan;
  out["tilt"] = position.tilt;
  out["zoom"] = position.zoom;
  out["moving"] = ptz_.Moving(now);
  Json::Value presets(Json::arrayValue);
  for (const PtzPreset& preset : ptz_.Presets()) {
    Json::Value entry;
    entry["token"] = preset.token;
    entry["name"] = preset.name;
    entry["pan"] = preset.position.pan;
    entry["tilt"] = preset.position.tilt;
    entry["zoom"] = preset.position.zoom;
    presets.append(entry);
  }
  out["presets"] = presets;
  return out;
}

Json::Value SimOnvifCamera::Describe(const std::string& host) const {
  std::lock_guard lock(mutex_);
  const OnvifAddresses at = Addresses(host);
  Json::Value out;
  out["name"] = config_.name;
  out["port"] = port_;
  out["deviceUrl"] = at.device;
  out["mainStream"] = at.rtspBase + "main";
  out["subStream"] = at.rtspBase + "sub";
  out["snapshot"] = at.snapshotBase + "main.jpg";
  out["user"] = config_.user;
  out["ptz"] = config_.ptz;
  out["down"] = down_;
  // The offset is given as fractional hours, so 5400 s appears as 1.5.
  out["hoursOff"] = static_cast<double>(clockOffset_.count()) / 3600.0;
  return out;
}

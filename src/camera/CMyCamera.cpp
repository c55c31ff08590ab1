/*
 * Implements one camera's guarded name, secret and settings copy, its request senders and its
 * library calls. Every Send funnels a built request into the camera's command channel, or logs
 * when the camera has none. Builders that can fail make their sender log and return false; only
 * the Wi-Fi sender also shows a notice. The upgrade server texts are shared by the whole process
 * under their own mutex and are copied out before a request is built. Library calls read
 * cameraHandle once into a local and act on that copy.
 */
#include "camera/CMyCamera.h"

#include "camera/CommandChannel.h"
#include "camera/IoCtrlRequestLayout.h"
#include "camera/VideoLibraryApi.h"
#include "cloud/CameraModels.h"
#include "strings/Hud.h"
#include "strings/TextIds.h"
#include "util/Log.h"

namespace {
// fetch_add returns the old value, so the first camera gets serial 1 and the second 2, even when
// they are made on different threads.
std::atomic<int64_t> nextSerial{1};
// Until SetUpgradeServer runs, both texts name the loopback address.
std::mutex upgradeServerMutex;  // guards the two texts below
std::string upgradeUrlHost = "127.0.0.1";
std::string upgradeAddress = "127.0.0.1";
}  // namespace

// Both texts change under one lock, so a sender never copies the host of one call with the address
// of another.
void SetUpgradeServer(const std::string& urlHost, const std::string& ipv4Address) {
  std::lock_guard<std::mutex> lock(upgradeServerMutex);
  upgradeUrlHost = urlHost;
  upgradeAddress = ipv4Address;
}

CMyCamera::CMyCamera(const std::string& deviceName, const std::string& uid_,
                     const std::string& devicePass_)
    : serial(nextSerial.fetch_add(1)), uid(uid_), devicePass(devicePass_), deviceName_(deviceName) {}

// Swapping in null means anyone who reads the handle afterwards sees none. The teardown follows
// DetachCamera's order: callbacks, recording, connection, then the object.
CMyCamera::~CMyCamera() {
  VELMOR_HANDLE h = cameraHandle.exchange(nullptr);
  if (h) {
    VideoLibraryApi& api = CameraApi();
    ClearCameraCallbacks(h);
    api.stopRecording(h);
    api.cameraStopAndDisconnect(h);
    api.releaseCameraObj(&h);
  }
}

// If FindModelRow returns a negative row, all three fields reset together; an unknown code gives
// modelIndex, modelGroup and kind of 0.
void CMyCamera::SetTypeCode(const std::string& code) {
  typeCode = code;
  int row = FindModelRow(code);
  if (row < 0) {
    modelIndex = modelGroup = kind = 0;
    return;
  }
  modelIndex = row;
  modelGroup = CameraModelAt(row).group;
  kind = CameraModelAt(row).kind;
}

std::string CMyCamera::DeviceName() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return deviceName_;
}

void CMyCamera::SetStoredSecret(const std::string& password) {
  std::lock_guard<std::mutex> lock(mutex_);
  storedSecret_ = password;
}

// Once a secret is set it wins even when it is empty: after SetStoredSecret(""), the camera opens
// with "" rather than devicePass.
std::string CMyCamera::ConnectPassword() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return storedSecret_ ? *storedSecret_ : devicePass;
}

bool CMyCamera::HasStoredSecret() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return storedSecret_.has_value();
}

// The name changes under the lock, but setConInfo runs only after the lock is released, so the
// library call never holds mutex_.
void CMyCamera::Rename(const std::string& newName) {
  VELMOR_HANDLE h = cameraHandle.load();
  if (!h) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    deviceName_ = newName;
  }
  CameraApi().setConInfo(h, newName.c_str(), "", "");
}

// The firmware numbers are atomic, so they are parsed outside the lock. A Kestro camera returns
// early and keeps the numbers it had.
void CMyCamera::StoreSettings(const CameraSettings& settings) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = std::make_unique<CameraSettings>(settings);
  }
  if (kind == kKestroKind) return;
  if (auto n = FirmwareNumberFromText(settings.currentFirmwareText())) currentFirmware = *n;
  if (auto n = FirmwareNumberFromText(settings.latestFirmwareText())) latestFirmware = *n;
}

// Callers get a copy and never hold mutex_ while they read it.
std::optional<CameraSettings> CMyCamera::Settings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!settings_) return std::nullopt;
  return *settings_;
}

// change runs with mutex_ held; if it calls DeviceName, Settings or any other locking member, the
// non-recursive mutex deadlocks.
bool CMyCamera::UpdateSettings(const std::function<void(CameraSettings&)>& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!settings_) return false;
  change(*settings_);
  return true;
}

void CMyCamera::FreeSettings() {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_.reset();
}

void CMyCamera::Send(uint32_t type, const uint8_t* payload, int size, int timeoutSeconds) {
  if (commands)
    commands->SendCommand(*this, type, payload, size, timeoutSeconds);
  else
    WriteLog("request 0x%x for %s not sent: the camera has no command channel", type, uid.c_str());
}

// A timeout of 0 or less takes AnswerTimeoutOf(type): Send(req, 5) waits 5 seconds, while
// Send(req) waits the type's own time.
void CMyCamera::Send(const IoCtrlRequest& request, int timeoutSeconds) {
  Send(request.type, request.payload.data(), static_cast<int>(request.payload.size()),
       timeoutSeconds > 0 ? timeoutSeconds : AnswerTimeoutOf(request.type));
}

void CMyCamera::SendGetSettingsReq() { Send(BuildGetSettingsReq()); }
void CMyCamera::SendListWifiApReq() { Send(BuildListWifiApReq()); }

// The notice blames the SSID whenever it exceeds kWifiTextWidth; with both texts too long, only
// the name is reported.
bool CMyCamera::SendSetWifiReq(const std::string& ssid, const std::string& password,
                               int timeoutSeconds) {
  std::string error;
  auto request = BuildSetWifiReq(ssid, password, &error);
  if (!request) {
    WriteLog("Wi-Fi change for %s not sent: %s", uid.c_str(), error.c_str());
    ShowHudError(ssid.size() > kWifiTextWidth ? TextId::kWifiNameTooLong : TextId::kWifiPasswordTooLong);
    return false;
  }
  Send(*request, timeoutSeconds);
  return true;
}

// Both texts are copied under the lock and the request is built outside it. The kind flag makes
// UpgradeUrlFor build the Kestro form of the URL.
bool CMyCamera::SendUpgradeFromServerReq() {
  std::string host, address;
  {
    std::lock_guard<std::mutex> lock(upgradeServerMutex);
    host = upgradeUrlHost;
    address = upgradeAddress;
  }
  std::string error;
  auto request = BuildUpgradeFromServerReq(UpgradeUrlFor(host, kind == kKestroKind), address, &error);
  if (!request) {
    WriteLog("firmware upgrade request for %s not sent: %s", uid.c_str(), error.c_str());
    return false;
  }
  Send(*request);
  return true;
}

void CMyCamera::SendUpgradeStepReq(int step) { Send(BuildUpgradeStepReq(step)); }

void CMyCamera::SendSetAlarmPeriodsReq(int startHour, int startMinute, int endHour,
                                       int endMinute) {
  Send(BuildSetAlarmPeriodsReq(startHour, startMinute, endHour, endMinute));
}

// Without a cached record, a default-constructed one fills the rest. The two numbers are truncated
// to a byte, so a callCount of 300 is sent as 44.
void CMyCamera::SendSetAlarmPhoneReq(AlarmPhoneWhat what, int switchValue, int callCount) {
  CameraSettings held = Settings().value_or(CameraSettings());
  Send(BuildSetAlarmPhoneReq(what, uint8_t(switchValue), uint8_t(callCount), held));
}

bool CMyCamera::SendSetAlarmPhoneReq(const std::vector<std::string>& numbers) {
  std::string error;
  auto request = BuildSetAlarmPhoneNumbersReq(numbers, &error);
  if (!request) {
    // The page lets only digits through, so this is no user's typing: no notice.
    WriteLog("alarm phone numbers for %s not sent: %s", uid.c_str(), error.c_str());
    return false;
  }
  Send(*request);
  return true;
}

void CMyCamera::SendSyncTimeReq() { Send(BuildSyncTimeReq(std::time(nullptr))); }

// A local camera is never offered the window, because it has no settings.
bool CMyCamera::CanRequestSettingsWindow() const {
  return !IsLocal() && connected.load() != 0 && cameraHandle.load() != nullptr;
}

bool CMyCamera::RequestSettingsWindow() {
  if (!CanRequestSettingsWindow()) return false;
  ShowHudLoading();
  SendGetSettingsReq();
  return true;
}

// Returns at once without a handle or when already connected. If the library cannot retry now, a
// counter of 2 makes the poll connect at its next tick, provided it finds the attempt stopped.
void CMyCamera::RetryNow() {
  VELMOR_HANDLE h = cameraHandle.load();
  if (!h || connected) return;
  // The poll connects a stopped camera when its counter reads 2.
  if (!CameraApi().cameraRetryNow(h)) reconnectCounter = 2;
}

// The pin is forgotten before the retry, so the next sign-in pins whatever key the camera shows
// then.
void CMyCamera::ForgetIdentity() {
  CameraApi().cameraForgetIdentity(uid.c_str());
  RetryNow();
}

// A null handle gives false without calling the library.
bool CMyCamera::WriteSnapshot(const std::string& folder) {
  VELMOR_HANDLE h = cameraHandle.load();
  return h && CameraApi().cameraSnapshot(h, 0, folder.c_str()) != 0;
}

int CMyCamera::StartRecordingForMP4(const std::string& folder) {
  return CameraApi().startRecording(cameraHandle.load(), folder.c_str(), pictureWidth, pictureHeight);
}

// For a local camera, kQualitySD selects stream 1 and any other value stream 0. usingSecondStream
// changes only when the library accepts the switch.
void CMyCamera::SendSetStreamQualityReq(int32_t quality, int timeoutSeconds) {
  if (IsLocal()) {
    // No request to answer: the library switches between the two URLs at once.
    const int second = quality == kQualitySD ? 1 : 0;
    if (CameraApi().useSecondStream(cameraHandle.load(), second)) usingSecondStream = second;
    return;
  }
  Send(BuildSetStreamQualityReq(quality), timeoutSeconds);
}

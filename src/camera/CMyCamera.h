#pragma once
// One camera of the signed-in account: what the cloud list says about it,
// its model data and, while a pane shows it, the video library object and
// the live state of its connection.  The camera list (CameraList.h) owns
// every CMyCamera.
//
// Threads: the identity (uid, devicePass, model data, ownerFlag) is fixed
// after creation.  Integer state is atomic: library callbacks, the status
// thread, the poll and the worker all write it, and every reader tolerates a
// stale value.  deviceName and the settings copy are guarded by mutex_ and
// handed out as copies.  cameraHandle is written only by attach, detach and
// the destructor (worker or user-interface thread, one at a time); a copy
// read elsewhere may be released before it is used, which the library
// answers as it answers a null handle.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "camera/CameraSettings.h"
#include "camera/IoCtrlRequests.h"
#include "videolib/VelmorVideoSDK.h"

class CommandChannel;

// Where a camera on the local network streams (see LocalCameras.h).
struct LocalCameraUrls {
  std::string mainUrl;
  std::string secondUrl;  // empty: no second stream
  std::string user;
  std::string deviceUrl;  // an ONVIF camera's device service; empty: plain RTSP
};

class CMyCamera {
 public:
  CMyCamera(const std::string& deviceName, const std::string& uid, const std::string& devicePass);
  CMyCamera(const CMyCamera&) = delete;
  CMyCamera& operator=(const CMyCamera&) = delete;
  // Closes whatever the camera still holds of the library: callbacks,
  // recording, connection, object.
  virtual ~CMyCamera();

  // Sets typeCode and, from the model table, modelIndex, modelGroup and kind
  // (last matching row; no match leaves them 0).
  void SetTypeCode(const std::string& code);

  std::string DeviceName() const;
  // Only a camera with a library object is renamed (the settings window that
  // asks for it needs a connected camera); without one nothing changes.
  void Rename(const std::string& newName);

  // Replaces the settings copy.  For cameras other than Kestro the firmware
  // numbers come from the record's version texts (a text without a number
  // leaves its number as it was).
  void StoreSettings(const CameraSettings& settings);
  std::optional<CameraSettings> Settings() const;
  // Changes the cached copy in place under its lock (pages update it after
  // an answer); false when there is no copy.
  bool UpdateSettings(const std::function<void(CameraSettings&)>& change);
  void FreeSettings();

  // Sends a request through the camera's command channel, which records it
  // as pending (see CommandChannel.h).  The caller keeps the payload.  Any
  // thread.
  void Send(uint32_t type, const uint8_t* payload, int size, int timeoutSeconds);
  void Send(const IoCtrlRequest& request, int timeoutSeconds = 0 /* 0: the type's own */);

  // The request builders the pages use.
  void SendGetSettingsReq();
  void SendListWifiApReq();
  // False (and a notice, nothing sent) when SSID or password exceed 32 bytes.
  bool SendSetWifiReq(const std::string& ssid, const std::string& password, int timeoutSeconds);
  bool SendUpgradeFromServerReq();
  void SendUpgradeStepReq(int step);
  void SendSetAlarmPeriodsReq(int startHour, int startMinute, int endHour, int endMinute);
  void SendSetAlarmPhoneReq(AlarmPhoneWhat what, int switchValue, int callCount = 0);
  // False (logged, nothing sent) when a number is not whole UTF-8 characters.
  bool SendSetAlarmPhoneReq(const std::vector<std::string>& numbers);
  void SendSyncTimeReq();
  // What every "Camera Settings" command does (the camera list's menu, the
  // pane's menu): ask for the settings record under the Loading notice.  Its
  // answer opens the settings window of the camera's pane; its time-out,
  // while no window is open, says the list could not be had.  False (nothing
  // sent, no notice) when the camera is not connected.
  bool RequestSettingsWindow();
  // Whether that command is offered: only for a connected camera.
  bool CanRequestSettingsWindow() const;

  // The capture and record buttons' library calls, through the camera
  // layer's call table.  Both write to the disk: never on the user-interface
  // thread.  Snapshot: true when a picture was written.  Start: a RECORD_*
  // result of the library.
  bool WriteSnapshot(const std::string& folder);
  int StartRecordingForMP4(const std::string& folder);

  // A user asked for this camera (double-click, "All Camera Start"): a
  // camera that is down is tried at once instead of at the end of its
  // back-off.  When the library has no attempt running, the poll's next
  // tick connects.  Any thread; never waits.
  void RetryNow();
  // The user says the camera was reset: its pinned key is forgotten and a
  // camera that is down is tried again, pinning what it shows at sign-in.
  // Any thread; never waits (the library writes the pin file on its own thread).
  void ForgetIdentity();

  // quality: kQualityHD or kQualitySD (the pane's quality button).
  void SendSetStreamQualityReq(int32_t quality, int timeoutSeconds);

  // --- identity, fixed after creation ---
  // Names this camera, and no other, for the life of the process: what
  // messages and stored records carry across threads instead of its address
  // (a later camera may be allocated where a removed one was).
  const int64_t serial;
  const std::string uid;
  const std::string devicePass;
  std::string typeCode;  // set once by the creator
  // Set once by the creator for a camera on the local network: its RTSP
  // streams stand in for the link; it has no settings, talk-back or status
  // values, and its quality choice is the choice of stream.
  std::optional<LocalCameraUrls> local;
  bool IsLocal() const { return local.has_value(); }
  // A local camera whose password lives in the desktop's secret store gets
  // it after creation (its Camera.db row holds none): on the user-interface
  // thread, before the camera is first shown.  Any thread may read.
  void SetStoredSecret(const std::string& password);
  // What the camera is opened with: the stored secret once set, else devicePass.
  std::string ConnectPassword() const;
  bool HasStoredSecret() const;
  // Where requests go and answers are awaited; set once by the creator.  A
  // camera without one sends nothing (logged).
  CommandChannel* commands = nullptr;
  int modelIndex = 0;
  int modelGroup = 0;
  int kind = 0;
  int ownerFlag = 0;
  int hiddenFlag = 0;

  // --- live state ---
  std::atomic<VELMOR_HANDLE> cameraHandle{nullptr};
  std::atomic<int> usingSecondStream{0};  // a local camera shows its second stream
  std::atomic<int> inPane{0};
  std::atomic<int> videoWndIndex{-1};
  std::atomic<int> connected{0};
  // The camera showed another key than the one pinned at its first sign-in:
  // the pane says so until a sign-in succeeds again.
  std::atomic<int> identityChanged{0};
  std::atomic<int> currentFirmware{0};
  std::atomic<int> latestFirmware{0};
  std::atomic<int> recording{0};
  std::atomic<int> listening{0};
  std::atomic<int> speaking{0};
  std::atomic<int> pictureWidth{0};
  std::atomic<int> pictureHeight{0};
  std::atomic<int> bitRate1{0};
  std::atomic<int> bitRate2{0};
  std::atomic<int> networkType{0};
  std::atomic<int> batteryLevel{0};
  std::atomic<int> firmwareVersion{0};
  std::atomic<int> signalValue{-100};
  std::atomic<int> reconnectCounter{0};
  std::atomic<int> recordSeconds{0};
  std::atomic<int> isHD{-1};

 private:
  mutable std::mutex mutex_;  // guards deviceName_, settings_ and storedSecret_
  std::string deviceName_;
  std::unique_ptr<CameraSettings> settings_;
  std::optional<std::string> storedSecret_;
};

// Where the camera fetches a new firmware in server mode: the host named in
// the update URL and the update server's IPv4 address.  Set at start-up from
// the deployment settings; any thread.
void SetUpgradeServer(const std::string& urlHost, const std::string& ipv4Address);

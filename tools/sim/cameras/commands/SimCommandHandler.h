#pragma once
// The simulated camera's side of every IOCtrl command: it keeps the camera's
// 460-byte settings record, its Wi-Fi networks, SD card and upgrade state,
// and answers each request as a camera would.
//
// Threads: Handle is called on the simulated camera's thread; the accessors
// and fault injection may be called from any thread (the control endpoint).
// One mutex guards all state.
#include <json/json.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "camera/CameraSettings.h"
#include "camera/IoCtrlAnswers.h"
#include "SimUpgrade.h"

struct SimIoAnswer {
  uint32_t type;
  std::vector<uint8_t> payload;
  int delayMs = 0;
};

struct SimCameraActions {
  int streamQuality = -1;  // 0 SD, 1 HD, -1 unchanged
  bool dropLinkAndRejoin = false;
  int rejoinAfterMs = 0;
  // A firmware upgrade was taken: the camera restarts (see SimUpgrade.h).
  std::optional<SimReboot> reboot;
};

// Faults the control endpoint can put on the next answers.
enum class SimAnswerFault { None, Drop, Delay, Short, Long, WrongType };

class SimCommandHandler {
 public:
  // clock: milliseconds of a steady clock (empty: the real one); tests step it.
  explicit SimCommandHandler(const Json::Value& cameraJson, std::function<int64_t()> clock = {});

  std::vector<SimIoAnswer> Handle(uint32_t type, const std::vector<uint8_t>& payload,
                                  SimCameraActions& actions);
  std::vector<uint8_t> SettingsRecord() const;

  // Applies `fault` to the next `count` answers (count <= 0: until cleared
  // with SimAnswerFault::None).  Delay uses delayMs.
  void InjectFault(SimAnswerFault fault, int count, int delayMs = 0);

  // The camera restarted after taking new firmware: the record carries the
  // new version.  Returns the firmware value its status reports from now on
  // (0: keep the one it had).
  uint32_t Restarted();
  SimUpgradeBehaviour UpgradeBehaviour() const;
  void SetUpgradeBehaviour(const SimUpgradeBehaviour& behaviour);

  // What the camera was told last, for tests reading it back.
  int64_t LastSyncTime() const;
  int LastSyncOffsetMinutes() const;
  std::string NameSetByClient() const;
  std::string ConnectedSsid() const;

 private:
  struct Network {
    std::string ssid, password;
    uint8_t encryption = 10, signal = 80;
  };

  std::vector<SimIoAnswer> HandleLocked(uint32_t type, const std::vector<uint8_t>& payload,
                                        SimCameraActions& actions);
  std::vector<SimIoAnswer> HandleUpgradeStep(int32_t step, SimCameraActions& actions);
  std::vector<SimIoAnswer> HandleUpgradeFromServer(SimCameraActions& actions);
  SimIoAnswer HandleSetWifi(const std::vector<uint8_t>& payload, SimCameraActions& actions);
  void ApplyFault(std::vector<SimIoAnswer>& answers);
  void FinishUpgrade();
  // A format that has run its time leaves the card empty.
  void FinishFormatIfDue(CameraSettings& record) const;

  mutable std::mutex mutex_;
  CameraSettings record_;
  std::vector<Network> networks_;
  std::string connectedSsid_;
  int rejoinAfterMs_ = 3000;
  // Formatting: how long it takes, and when the running one ends (-1: none).
  int formatMs_ = 3000;
  mutable int64_t formatDoneAt_ = -1;
  // Upgrade: how it goes and the version it brings.
  std::function<int64_t()> clock_;
  SimUpgrade upgrade_;
  std::string upgradeFirmwareText_;
  uint32_t upgradeKestroNumber_ = 0;
  int64_t syncTime_ = 0;
  int syncOffsetMinutes_ = 0;
  std::string nameFromClient_;
  SimAnswerFault fault_ = SimAnswerFault::None;
  int faultCount_ = 0;
  int faultDelayMs_ = 0;
};

#pragma once
// Shared by the settings tests: one QApplication on the offscreen platform,
// a recorder of the notices, and the settings window over one camera of the
// test's own camera list, with the test's own process state.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <mutex>
#include <vector>

#include "camera/CMyCamera.h"
#include "camera/CameraList.h"
#include "settings/CDlgBasicSetting.h"
#include "settings/CDlgDeviceSetting.h"
#include "settings/SettingsEnv.h"
#include "state/ProcessState.h"
#include "strings/Hud.h"

// What the notices showed, in order.
class NoticeRecorder {
 public:
  void Install();
  void Uninstall();
  std::vector<HudRequest> All();
  // Whether a notice with this text id was shown (since the last Clear).
  bool Shown(int textId);
  bool ShownText(const std::string& text);
  void Clear();
  // "id" or "'text'" of each notice, for failure messages.
  std::string Describe();

 private:
  std::mutex mutex_;  // guards requests_
  std::vector<HudRequest> requests_;
};

// Answer payloads as a camera sends them.
std::vector<uint8_t> Int32Payload(int32_t value);
std::vector<uint8_t> ServerResultPayload(uint8_t result);
std::vector<uint8_t> RecordPayload(const CameraSettings& settings);
// "a.b.c" packed.
uint32_t Packed(int a, int b, int c);

class SettingsWindowFixture : public ::testing::Test {
 protected:
  void TearDown() override;
  // Opens the window over camera and shows it; the services get this test's
  // state and camera list.
  void Open(CMyCamera& camera);
  // Hands a message to the window's answer thread as the command channel does.
  void Deliver(uint32_t type, std::vector<uint8_t> payload);
  void DeliverTimeout(uint32_t type);
  // Runs the user-interface thread's events until condition holds.
  bool Wait(const std::function<bool()>& condition, int seconds = 20);
  // Lets queued hand-overs run for a moment (for checks that nothing happened).
  void Settle();
  // Answers the Wi-Fi password question the next time it opens (OK or close).
  void AnswerPasswordQuestion(const QString& password, bool ok = true);

  CDlgBasicSetting& Basic() { return *window_->BasicPage(); }
  ProcessState state_;
  CCameraList cameras_;
  SettingsWindowEnv env_;
  FirmwareInfo firmware_;
  NoticeRecorder notices_;
  std::unique_ptr<CDlgDeviceSetting> window_;
  std::function<bool(ThreadMessage)> poster_;
};

/*
 * Helpers for the settings-window tests. NoticeRecorder swaps in a HUD service that appends each
 * request under a mutex and answers queries from copies. The payload builders shape answer bytes.
 * The fixture opens CDlgDeviceSetting with its own environment and services and injects answers
 * through the window's poster as ThreadMessages. Wait and Settle keep Qt events running while they
 * wait.
 */
#include "SettingsFixture.h"

#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <chrono>

#include "camera/IoCtrlAnswers.h"
#include "camera/PayloadBytes.h"
#include "controls/UiMetrics.h"
#include "settings/CDlgWiFiInput.h"
#include "settings/SettingsTiming.h"
#include "support/QtWaitUntil.h"
#include "support/QtTestEnvironment.h"

namespace {

// Registered during static initialisation, so the Qt environment exists before any test runs.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtTestEnvironment("settings_test"));

}  // namespace

void NoticeRecorder::Install() {
  Clear();
  // The mutex lets HUD requests arrive from any thread while a test reads them.
  SetHudService([this](const HudRequest& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(r);
  });
}

void NoticeRecorder::Uninstall() { SetHudService({}); }

// A copy is returned so callers can iterate without holding the lock; Shown, ShownText and
// Describe all go through it.
std::vector<HudRequest> NoticeRecorder::All() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

bool NoticeRecorder::Shown(int textId) {
  for (const HudRequest& r : All())
    if (!r.close && r.textId == textId) return true;
  return false;
}

bool NoticeRecorder::ShownText(const std::string& text) {
  for (const HudRequest& r : All())
    if (!r.close && r.text == text) return true;
  return false;
}

std::string NoticeRecorder::Describe() {
  std::string out;
  for (const HudRequest& r : All())
    out += r.close ? "close " : r.textId ? std::to_string(r.textId) + " " : "'" + r.text + "' ";
  return out;
}

void NoticeRecorder::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

std::vector<uint8_t> Int32Payload(int32_t value) {
  std::vector<uint8_t> p(4, 0);
  PutI32(p.data(), value);
  return p;
}

std::vector<uint8_t> ServerResultPayload(uint8_t result) {
  // Only the result byte at its offset is set; the rest of the 24 bytes stay zero.
  std::vector<uint8_t> p(24, 0);
  p[kUpgradeFromServerResultOffset] = result;
  return p;
}

std::vector<uint8_t> RecordPayload(const CameraSettings& settings) {
  return std::vector<uint8_t>(settings.data(), settings.data() + CameraSettings::kSize);
}

// Each part takes one byte only below 256; Packed(1, 2, 3) = 65536 + 512 + 3 = 66051.
uint32_t Packed(int a, int b, int c) { return uint32_t(a * 65536 + b * 256 + c); }

void SettingsWindowFixture::TearDown() {
  // The window goes first and the poster is cleared, then events still queued are run while the
  // recorder is still installed, and only then is the HUD service removed and the time scale
  // reset.
  window_.reset();
  poster_ = {};
  Settle();
  notices_.Uninstall();
  SetSettingsTimeScale(1);
}

void SettingsWindowFixture::Open(CMyCamera& camera) {
  // The lambda reads firmware_ on each call, so a test may change it after Open.
  env_.firmwareInfo = [this] { return firmware_; };
  env_.services.state = &state_;
  env_.services.cameras = &cameras_;
  window_ = std::make_unique<CDlgDeviceSetting>(nullptr, camera, env_);
  poster_ = window_->AnswerPoster();
  window_->show();
}

void SettingsWindowFixture::Deliver(uint32_t type, std::vector<uint8_t> payload) {
  // The second field is 0 here and 1 in DeliverTimeout; that field alone marks a delivery as a
  // timeout.
  ASSERT_TRUE(poster_(ThreadMessage{type, 0, 0, std::move(payload)}));
}

void SettingsWindowFixture::DeliverTimeout(uint32_t type) {
  ASSERT_TRUE(poster_(ThreadMessage{type, 1, 0, {}}));
}

bool SettingsWindowFixture::Wait(const std::function<bool()>& condition, int seconds) {
  return test_support::WaitUntilWithEvents(condition, std::chrono::seconds(seconds));
}

void SettingsWindowFixture::Settle() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
  // Runs events for 150 ms with no condition, so queued work and short timers can finish.
  test_support::WaitUntilWithEvents([&] { return std::chrono::steady_clock::now() > until; });
}

void SettingsWindowFixture::AnswerPasswordQuestion(const QString& password, bool ok) {
  // Set up before the action that opens the dialog. It polls every 10 ms until a CDlgWiFiInput is
  // the active modal widget, answers it once, and then deletes itself; being parented to the
  // window, it also goes when the window does.
  auto* poll = new QTimer(window_.get());
  QObject::connect(poll, &QTimer::timeout, poll, [poll, password, ok] {
    auto* dialog = qobject_cast<CDlgWiFiInput*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll->stop();
    poll->deleteLater();
    dialog->PasswordEdit()->setText(password);
    if (ok)
      dialog->OkButton()->click();
    else
      dialog->reject();
  });
  poll->start(10);
}

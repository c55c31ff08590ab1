#pragma once
// The Basic page of the camera settings window: the camera's id and name
// (rename on the cloud account and on the camera), status light, picture
// flip, automatic infrared light, clock synchronisation and the firmware
// upgrade with its progress bar.  Every control acts at once; the answer
// or its time-out reports the result.
//
// Firmware upgrade: step mode (the camera takes the firmware in steps that
// it reports) for most cameras, server mode (the camera fetches it from the
// update server) for Kestro cameras.  A retry timer repeats the request until the
// camera answers, the progress timer moves the bar and asks the camera for
// its settings once it has taken the firmware, a silence timer notices the
// camera going quiet to install (and disconnects it so that it reconnects),
// and a watchdog ends an upgrade that takes too long.  The periods come
// from SettingsTiming.h.
//
// Threads: widgets, timers and the upgrade state live on the user-interface
// thread and are touched nowhere else; only CacheAnswer runs on the answer
// thread, and it changes the camera's cached record through the camera's
// own lock.  The cloud rename reports on a request thread and is handed
// over to the user-interface thread; a report for a page that is gone
// changes nothing.
#include <QTimer>
#include <string>

#include "settings/CSettingsPage.h"
#include "settings/SettingsEnv.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class CGroupBoxEx;

class CDlgBasicSetting : public CSettingsPage {
  Q_OBJECT
 public:
  enum class UpgradeMode { None, Step, Server };

  CDlgBasicSetting(QWidget* parent, CMyCamera& camera, SettingsWindowEnv env);

  void Fill() override;
  void Answer(uint32_t type, const std::vector<uint8_t>& payload) override;
  void TimedOut(uint32_t type) override;
  void CacheAnswer(uint32_t type, const std::vector<uint8_t>& payload) override;
  bool Handles(uint32_t type) const override;

  // The controls' actions (what a click does).
  void Save();
  void ToggleStatusLight();
  void ToggleFlip();
  void ToggleNightVision();
  void AskSyncTime();
  void StartUpgrade();

  // Upgrade state, for the window's tests.
  UpgradeMode Mode() const { return mode_; }
  bool Accepted() const { return accepted_; }
  int BarPosition() const;
  double Step() const { return step_; }
  bool RetryRunning() const { return retry_.isActive(); }
  bool ProgressRunning() const { return progress_.isActive(); }
  bool UpgradeViewShown() const;

 private:
  void BuildControls();
  // The values of the camera into the controls; the normal view back unless
  // an upgrade runs.
  void FillValues();
  void ShowUpgradeView(bool upgrading);
  void RenameFinished(int code, const std::string& message, const std::string& newName);
  uint32_t LatestPublished() const;
  QString VersionText(bool latest) const;

  // Upgrade (BasicPageUpgrade.cpp).
  void ResetUpgrade();
  void StartStepMode();
  void StartServerMode();
  void RetryTick();
  void ProgressTick();
  void SilenceFired();
  void WatchdogFired();
  void UpgradeFromServerAnswered(const std::vector<uint8_t>& payload);
  void UpgradeStepAnswered(const std::vector<uint8_t>& payload);
  void SettingsAnswered(const std::vector<uint8_t>& payload);
  void SetStage(int textId);
  void SetBar(int position);
  void Notify(int textId, bool success);

  SettingsWindowEnv env_;
  QLabel* idLabel_ = nullptr;
  QLineEdit* nameEdit_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  QCheckBox* ledCheck_ = nullptr;
  QCheckBox* flipCheck_ = nullptr;
  QCheckBox* nightCheck_ = nullptr;
  QPushButton* syncButton_ = nullptr;
  CGroupBoxEx* firmwareGroup_ = nullptr;
  QLabel* currentLabel_ = nullptr;
  QLabel* latestLabel_ = nullptr;
  QPushButton* upgradeButton_ = nullptr;
  CGroupBoxEx* notesGroup_ = nullptr;
  QLabel* notesLabel_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* percentLabel_ = nullptr;
  QLabel* stageLabel_ = nullptr;

  UpgradeMode mode_ = UpgradeMode::None;
  bool accepted_ = false;
  int ticks_ = 0;
  double fraction_ = 0;
  double step_ = 0;
  QTimer retry_, silence_, progress_, watchdog_;
};

// CDlgBasicSetting: the firmware upgrade (see the class comment).
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "camera/CMyCamera.h"
#include "camera/IoCtrlAnswers.h"
#include "cloud/CameraModels.h"
#include "settings/CDlgBasicSetting.h"
#include "settings/SettingsNotice.h"
#include "settings/SettingsTiming.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "util/Log.h"

namespace {
// Bar growth per progress tick before the camera confirms the new firmware.
constexpr double kStepModeStep = 0.004;
// int(fraction_ * 100) reaches 100 after about 250 step-mode ticks or 200 server-mode ticks,
// unless SettingsAnswered changes step_.
constexpr double kServerModeStep = 0.005;
// Ticks a step-mode camera may report progress before it is asked to install.
constexpr int kTicksBeforeInstall = 5;
// Request codes for SendUpgradeStepReq: one starts the upgrade, the other asks the camera to
// install.
constexpr int kStepStart = 1, kStepInstall = 2;

// Maps a camera status to a failure text; 0 means no failure, so UpgradeStepAnswered goes on to
// its progress cases.
int FailureText(int32_t status) {
  switch (status) {
    case 13:
    case 18: return TextId::kUpgradeFailedLowBattery;
    case 16: return TextId::kUpgradeFailedOutOfMemory;
    case 17: return TextId::kUpgradeFailedNoStorage;
    case 101: return TextId::kUpgradeFailedCheck;
    case 102: return TextId::kUpgradeFailedDownload;
    case 1605: return TextId::kUpgradeFailedPacketMismatch;
    case 1606: return TextId::kUpgradeFailedParity;
    default: return 0;
  }
}
}  // namespace

int CDlgBasicSetting::BarPosition() const { return bar_->value(); }

void CDlgBasicSetting::Notify(int textId, bool success) {
  // Notices appear only while this page is shown, even though the upgrade goes on in the
  // background.
  if (!IsShownPage()) return;
  if (success)
    settings_notice::Success(textId);
  else
    settings_notice::Error(textId);
}

void CDlgBasicSetting::SetStage(int textId) { stageLabel_->setText(QString::fromStdString(LoadText(textId))); }

void CDlgBasicSetting::SetBar(int position) {
  bar_->setValue(position);
  percentLabel_->setText(QStringLiteral("%1%").arg(position));
}

void CDlgBasicSetting::ResetUpgrade() {
  // All four timers stop, so no late tick acts on an upgrade that has ended; mode None also makes
  // every later answer handler return at once.
  for (QTimer* t : {&retry_, &silence_, &progress_, &watchdog_}) t->stop();
  mode_ = UpgradeMode::None;
  accepted_ = false;
  ticks_ = 0;
  fraction_ = 0;
  bar_->setRange(0, 100);
  SetBar(0);
  stageLabel_->clear();
  FillValues();
}

void CDlgBasicSetting::StartUpgrade() {
  ResetUpgrade();
  ShowUpgradeView(true);
  // The watchdog bounds the whole upgrade; WatchdogFired ends it as a failure.
  watchdog_.start(CurrentUpgradePeriods().watchdog);
  if (camera_.kind == kKestroKind)
    StartServerMode();
  else
    StartStepMode();
}

void CDlgBasicSetting::StartStepMode() {
  // The numbers are read atomically because other threads update the camera record.
  if (camera_.currentFirmware.load() >= camera_.latestFirmware.load()) {
    Notify(TextId::kIsLatestVersion, true);
    // Nothing to install: the page goes back to its normal view at once
    // instead of waiting for the watchdog.
    ResetUpgrade();
    return;
  }
  SetStage(TextId::kCheckingVersion);
  // retry_ keeps re-sending this request through RetryTick until the first decodable answer stops
  // it.
  camera_.SendUpgradeStepReq(kStepStart);
  accepted_ = false;
  step_ = kStepModeStep;
  mode_ = UpgradeMode::Step;
  retry_.start(CurrentUpgradePeriods().stepRetry);
}

void CDlgBasicSetting::StartServerMode() {
  SetStage(TextId::kCheckingVersion);
  camera_.SendUpgradeFromServerReq();
  accepted_ = false;
  step_ = kServerModeStep;
  mode_ = UpgradeMode::Server;
  retry_.start(CurrentUpgradePeriods().serverRetry);
}

// In mode None nothing is sent.
void CDlgBasicSetting::RetryTick() {
  if (mode_ == UpgradeMode::Step)
    camera_.SendUpgradeStepReq(kStepStart);
  else if (mode_ == UpgradeMode::Server)
    camera_.SendUpgradeFromServerReq();
}

void CDlgBasicSetting::UpgradeFromServerAnswered(const std::vector<uint8_t>& payload) {
  if (mode_ == UpgradeMode::None) return;  // an answer after the upgrade ended
  const auto result = DecodeUpgradeFromServerResult(payload.data(), payload.size());
  if (!result) return;
  // Any decodable answer means the camera heard the request, so retrying stops even for an answer
  // the switch ignores.
  retry_.stop();
  switch (*result) {
    case UpgradeFailed:
      Notify(TextId::kUpgradeFailedTryAgain, false);
      ResetUpgrade();
      break;
    case UpgradeAccepted:
      accepted_ = true;
      SetStage(TextId::kInstalling);
      // progress_ is only started here when not running, so the tick period is not restarted;
      // silence_ then waits serverSilence before SilenceFired.
      if (!progress_.isActive()) progress_.start(CurrentUpgradePeriods().progress);
      silence_.start(CurrentUpgradePeriods().serverSilence);
      break;
    case UpgradeInProgress:
      SetStage(TextId::kDownloadingFirmware);
      // start() on an active timer restarts its period.
      progress_.start(CurrentUpgradePeriods().progress);
      break;
    default:
      break;
  }
}

void CDlgBasicSetting::UpgradeStepAnswered(const std::vector<uint8_t>& payload) {
  if (mode_ == UpgradeMode::None) return;
  const auto status = DecodeInt32Result(payload.data(), payload.size());
  if (!status) return;
  // A known failure status ends the upgrade at once.
  if (const int text = FailureText(*status)) {
    WriteLog("firmware upgrade of %s failed with status %d", camera_.uid.c_str(), *status);
    Notify(text, false);
    ResetUpgrade();
    return;
  }
  const UpgradePeriods periods = CurrentUpgradePeriods();
  switch (*status) {
    // Before acceptance these answers stop the silence timer and keep the bar moving; after
    // acceptance they are ignored.
    case '0':
    case '2':
      if (accepted_) break;
      SetStage(*status == '0' ? TextId::kDownloadingFirmware : TextId::kCheckingFirmware);
      silence_.stop();
      if (!progress_.isActive()) progress_.start(periods.progress);
      break;
    case '1':
    case '3':
      // Each such answer re-arms silence_, so SilenceFired follows only once they stop for
      // stepSilence; after the sixth tick every such answer also asks to install, until the camera
      // reports kUpgradeStepTaken.
      if (!accepted_ && ticks_ > kTicksBeforeInstall) camera_.SendUpgradeStepReq(kStepInstall);
      if (!accepted_) SetStage(*status == '1' ? TextId::kDownloadingFirmware : TextId::kCheckingFirmware);
      silence_.start(periods.stepSilence);
      if (!progress_.isActive()) progress_.start(periods.progress);
      break;
    // From here on, further progress answers no longer change the stage or send the install
    // request.
    case kUpgradeStepTaken:
      accepted_ = true;
      SetStage(TextId::kInstalling);
      break;
    default:
      break;
  }
}

void CDlgBasicSetting::SettingsAnswered(const std::vector<uint8_t>& payload) {
  // A settings answer is read as a check of the new firmware only while an upgrade runs and the
  // page is shown.
  if (mode_ == UpgradeMode::None || !IsShownPage()) return;
  const auto settings = CameraSettings::FromPayload(payload.data(), payload.size());
  if (!settings) return;
  bool confirmed;
  if (mode_ == UpgradeMode::Server)
    confirmed = settings->kestroFirmwareNumber() >= LatestPublished();
  else  // the numbers were taken from this answer when the camera stored it
    confirmed = camera_.latestFirmware.load() <= camera_.currentFirmware.load();
  if (confirmed) {
    SetStage(TextId::kVerifyVersion);
    // Whatever is left is spread over ten ticks: with the bar at 40, step_ becomes (1 - 0.4) / 10
    // = 0.06, and fraction_ (at least 0.4) reaches 1.0 within ten ticks.
    step_ = (1.0 - bar_->value() / 100.0) / 10.0;
    return;
  }
  // Without acceptance and before half-way, the mode's request sequence starts again; the bar,
  // fraction_ and ticks_ are kept.
  if (!accepted_ && bar_->value() < 50) {
    if (mode_ == UpgradeMode::Server)
      StartServerMode();
    else
      StartStepMode();
  }
}

void CDlgBasicSetting::ProgressTick() {
  // While the camera restarts it is asked nothing: the request would only
  // cover the progress with the offline notice every tick.
  if (accepted_ && camera_.connected.load()) camera_.SendGetSettingsReq();
  // ticks_ counts every tick since ResetUpgrade, which the kTicksBeforeInstall check in
  // UpgradeStepAnswered uses.
  ++ticks_;
  fraction_ += step_;
  // Clamped so that a step overshooting 1.0 still shows 100.
  const int position = std::min(100, int(fraction_ * 100));
  SetBar(position);
  if (position < 100) return;
  // Reaching 100 always ends the upgrade: the result is decided here and ResetUpgrade follows.
  SetBar(0);
  const bool connected = camera_.connected.load() != 0;
  bool installed;
  // SilenceFired stores the target version in these same fields, so after it has run the outcome
  // rests mostly on the connection.
  if (mode_ == UpgradeMode::Server)
    installed = uint32_t(camera_.firmwareVersion.load()) >= LatestPublished();
  else
    installed = camera_.latestFirmware.load() <= camera_.currentFirmware.load();
  if (connected && installed)
    Notify(TextId::kUpgradeSuccessful, true);
  else
    Notify(connected ? TextId::kUpgradeFailedTryAgain : TextId::kUpgradeConnectionFailed, false);
  ResetUpgrade();
}

void CDlgBasicSetting::SilenceFired() {
  silence_.stop();
  retry_.stop();
  SetStage(TextId::kUpgradedConnecting);
  // The camera restarts with its new firmware; dropping the link lets the
  // reconnection poll bring it back.
  if (disconnect_) disconnect_();
  // The camera record is given the target version before the camera confirms it.
  if (mode_ == UpgradeMode::Server)
    camera_.firmwareVersion = int(LatestPublished());
  else
    camera_.currentFirmware = camera_.latestFirmware.load();
}

// Time-out of the whole upgrade, armed in StartUpgrade; it ends as a failure even while the bar
// still moves.
void CDlgBasicSetting::WatchdogFired() {
  WriteLog("firmware upgrade of %s took too long", camera_.uid.c_str());
  Notify(TextId::kUpgradeFailedTryAgain, false);
  ResetUpgrade();
}

/*
 * Builds the Basic settings page and carries out its actions other than the firmware upgrade. Each
 * toggle reads the camera's cached settings record, registers with ExpectField the value the
 * answer should store, and then sends the request. CacheAnswer writes that field on the answer
 * thread, and Answer or TimedOut report the result on the user-interface thread; a time-out also
 * refills the controls from the record. Renaming goes to the cloud account first and changes the
 * list, the camera, the local name and the database only when the cloud accepts it. Upgrade and
 * settings answers are passed to the upgrade handlers.
 */
#include "settings/CDlgBasicSetting.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <cstdio>

#include "camera/CMyCamera.h"
#include "camera/IoCtrlRequests.h"
#include "cloud/CameraModels.h"
#include "cloud/CameraServerTool.h"
#include "cloud/SignedInAccount.h"
#include "controls/FramedControls.h"
#include "controls/Mirroring.h"
#include "controls/UiMetrics.h"
#include "settings/SettingsNotice.h"
#include "state/ProcessState.h"
#include "store/CameraDB.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "util/Log.h"

namespace {
// The longest name, in UTF-8 bytes, that fits the camera's name field.
constexpr size_t kMaxNameBytes = 63;
// Milliseconds that the server's own text for a refused rename stays on screen.
constexpr int kServerMessageMs = 3000;

QString Text(int id) { return QString::fromStdString(LoadText(id)); }

// Unpacks the version number as bits 16 and up (masked to 16 bits), bits 8 to 15 and bits 0 to 7,
// each at least two digits wide. For example, 0x010203 gives "01.02.03", and 0x640000 gives
// "100.00.00".
QString PackedVersionText(uint32_t packed) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u.%02u.%02u", (packed >> 16) & 0xffffu, (packed >> 8) & 0xffu,
                packed & 0xffu);
  return QString::fromLatin1(text);
}

// Names each control by its kind and id, such as "button1046", positions it with PlaceWidget and
// returns it with its own type.
template <typename W>
W* Place(W* widget, int id, const QString& kind, const QRect& rect) {
  widget->setObjectName(kind + QString::number(id));
  PlaceWidget(widget, rect);
  return widget;
}
}  // namespace

CDlgBasicSetting::CDlgBasicSetting(QWidget* parent, CMyCamera& camera, SettingsWindowEnv env)
    : CSettingsPage(parent, camera), env_(std::move(env)) {
  setObjectName(QStringLiteral("BasicPage"));
  BuildControls();
  // The timers are members of the page; the parent ties them to the page's object and thread.
  for (QTimer* t : {&retry_, &silence_, &progress_, &watchdog_}) t->setParent(this);
  // Silence and watchdog fire once per start; retry and progress repeat until they are stopped.
  silence_.setSingleShot(true);
  watchdog_.setSingleShot(true);
  connect(&retry_, &QTimer::timeout, this, &CDlgBasicSetting::RetryTick);
  connect(&silence_, &QTimer::timeout, this, &CDlgBasicSetting::SilenceFired);
  connect(&progress_, &QTimer::timeout, this, &CDlgBasicSetting::ProgressTick);
  connect(&watchdog_, &QTimer::timeout, this, &CDlgBasicSetting::WatchdogFired);
  Highlight(0);
}

void CDlgBasicSetting::BuildControls() {
  using namespace TextId;
  AddGroup(1048, kCameraName, QRect(10, 6, 430, 74));
  AddGroup(1051, kEnableLed, QRect(10, 87, 430, 45));
  AddGroup(1061, kVideoFlip, QRect(10, 139, 430, 45));
  AddGroup(1062, kNightVisionSetup, QRect(10, 191, 430, 45));
  AddGroup(1063, kTimeSynchronization, QRect(10, 243, 430, 48));
  firmwareGroup_ = AddGroup(1055, kFirmwareVersion, QRect(10, 299, 430, 175));
  // The name, light and firmware captions stand out in the page's accent colour.
  for (CGroupBoxEx* g : {groups_[0], groups_[1], groups_[5]}) g->SetCaptionColor(QColor(1, 157, 146));

  idLabel_ = Place(new QLabel(this), 1044, "label", QRect(21, 26, 405, 16));
  nameEdit_ = Place(new QLineEdit(this), 1045, "edit", QRect(21, 48, 255, 21));
  nameEdit_->setAccessibleName(Text(kCameraName));
  saveButton_ = Place(new QPushButton(Text(kSave), this), 1046, "button", QRect(300, 47, 90, 24));
  ledCheck_ = Place(new QCheckBox(Text(kEnableLed), this), 1050, "check", QRect(21, 107, 405, 19));
  flipCheck_ = Place(new QCheckBox(Text(kUpsideDownHint), this), 1052, "check", QRect(21, 159, 405, 19));
  nightCheck_ = Place(new QCheckBox(Text(kNightVisionLedHint), this), 1053, "check", QRect(21, 211, 405, 19));
  Place(new QLabel(Text(kSyncComputerTime), this), 1047, "label", QRect(21, 266, 285, 16));
  syncButton_ = Place(new QPushButton(Text(kSynchronize), this), 1049, "button", QRect(315, 261, 90, 24));
  currentLabel_ = Place(new QLabel(this), 1056, "label", QRect(21, 318, 270, 16));
  latestLabel_ = Place(new QLabel(this), 1057, "label", QRect(21, 338, 270, 16));
  upgradeButton_ = Place(new QPushButton(Text(kUpgrade), this), 1058, "button", QRect(315, 321, 90, 24));
  // The notes box sits inside the firmware group, and the notes label is laid over it.
  notesGroup_ = Place(new CGroupBoxEx(Text(kUpdateContent), this), 1054, "group", QRect(21, 360, 409, 104));
  notesLabel_ = Place(new QLabel(this), 1059, "label", QRect(30, 380, 390, 78));
  notesLabel_->setWordWrap(true);
  notesLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The stage label, bar and percentage take the same area as the version labels and notes, and
  // ShowUpgradeView shows only one of the two sets.
  stageLabel_ = Place(new QLabel(this), 1112, "label", QRect(21, 347, 409, 19));
  stageLabel_->setAlignment(Qt::AlignCenter);
  bar_ = Place(new QProgressBar(this), 1110, "progress", QRect(21, 377, 360, 16));
  bar_->setRange(0, 100);
  bar_->setTextVisible(false);
  percentLabel_ = Place(new QLabel(QStringLiteral("0%"), this), 1111, "label", QRect(387, 375, 45, 19));

  connect(saveButton_, &QPushButton::clicked, this, &CDlgBasicSetting::Save);
  connect(ledCheck_, &QCheckBox::clicked, this, &CDlgBasicSetting::ToggleStatusLight);
  connect(flipCheck_, &QCheckBox::clicked, this, &CDlgBasicSetting::ToggleFlip);
  connect(nightCheck_, &QCheckBox::clicked, this, &CDlgBasicSetting::ToggleNightVision);
  connect(syncButton_, &QPushButton::clicked, this, &CDlgBasicSetting::AskSyncTime);
  connect(upgradeButton_, &QPushButton::clicked, this, &CDlgBasicSetting::StartUpgrade);
}

// This is the published version in packed form, so that it can be compared with a Kestro camera's
// firmwareVersion.
uint32_t CDlgBasicSetting::LatestPublished() const {
  return uint32_t(env_.Firmware().latestFirmwareVersion);
}

// Kestro cameras give packed numbers; other cameras give the record's own texts. Without a record,
// both texts come from a default CameraSettings.
QString CDlgBasicSetting::VersionText(bool latest) const {
  if (camera_.kind == kKestroKind)
    return PackedVersionText(latest ? LatestPublished() : uint32_t(camera_.firmwareVersion.load()));
  const CameraSettings s = camera_.Settings().value_or(CameraSettings());
  return QString::fromStdString(latest ? s.latestFirmwareText() : s.currentFirmwareText());
}

void CDlgBasicSetting::Fill() { FillValues(); }

void CDlgBasicSetting::FillValues() {
  idLabel_->setText(QStringLiteral("%1:%2").arg(Text(TextId::kCameraIdLabel), QString::fromStdString(camera_.uid)));
  nameEdit_->setText(QString::fromStdString(camera_.DeviceName()));
  currentLabel_->setText(QStringLiteral("%1:V%2").arg(Text(TextId::kCurrentVersion), VersionText(false)));
  latestLabel_->setText(QStringLiteral("%1:V%2").arg(Text(TextId::kLatestVersion), VersionText(true)));
  const FirmwareInfo info = env_.Firmware();
  notesLabel_->setText(QString::fromStdString(camera_.kind == kKestroKind ? info.kestroNotes : info.pallunNotes));
  const CameraSettings s = camera_.Settings().value_or(CameraSettings());
  // The record stores whether the light is off, so the box shows the opposite.
  ledCheck_->setChecked(!s.statusLedOff());
  // Any non-zero video mode counts as flipped.
  flipCheck_->setChecked(s.videoMode() != 0);
  nightCheck_->setChecked(s.nightVision());
  // A time-out during an upgrade refills the values but keeps its view.
  if (mode_ == UpgradeMode::None) ShowUpgradeView(false);
}

void CDlgBasicSetting::ShowUpgradeView(bool upgrading) {
  for (QWidget* w : std::initializer_list<QWidget*>{stageLabel_, percentLabel_, bar_}) w->setVisible(upgrading);
  for (QWidget* w : std::initializer_list<QWidget*>{firmwareGroup_, currentLabel_, latestLabel_, notesGroup_, notesLabel_})
    w->setVisible(!upgrading);
  // The button is offered only for a newer version. Kestro compares packed numbers, Pallun
  // compares its two stored values, and any other kind is never offered an upgrade.
  bool offer = false;
  if (camera_.kind == kKestroKind)
    offer = LatestPublished() > uint32_t(camera_.firmwareVersion.load());
  else if (camera_.kind == kPallunKind)
    offer = camera_.latestFirmware.load() > camera_.currentFirmware.load();
  upgradeButton_->setVisible(!upgrading && offer);
}

// isHidden is used rather than isVisible so that the answer does not depend on whether the page
// itself is on screen.
bool CDlgBasicSetting::UpgradeViewShown() const { return !bar_->isHidden(); }

void CDlgBasicSetting::Save() {
  // The length checks below count bytes, not characters. For example, 22 three-byte characters
  // make 66 bytes and are refused.
  const std::string name = nameEdit_->text().toStdString();
  if (name.empty()) return settings_notice::Error(TextId::kNameBlank);
  // Entering the current name again is reported as a name that already exists.
  if (name == camera_.DeviceName()) return settings_notice::Error(TextId::kNameExists);
  if (name.size() > kMaxNameBytes) return settings_notice::Error(TextId::kNameTooLong);
  CameraServerTool* tool = env_.services.accountTool;
  if (!tool) {
    WriteLog("rename of %s: no account service", camera_.uid.c_str());
    return settings_notice::Error(TextId::kNetworkAnomaly);
  }
  // Shows the in-progress notice until RenameFinished replaces or closes it.
  settings_notice::Setting();
  const std::string password = env_.services.account ? env_.services.account->Password() : std::string();
  // The request may finish after the page is deleted. The QPointer then reads null, and the
  // application object stays a valid target for the queued call.
  QPointer<CDlgBasicSetting> self(this);
  QObject* ui = QCoreApplication::instance();
  tool->RenameCamera(nullptr, env_.services.state->loginUserName.Get(), password, camera_.uid, name,
                     [self, ui, name](int code, const std::string& message, const Json::Value&, void*) {
                       // Request thread: everything else happens on the page's own thread.
                       QMetaObject::invokeMethod(ui, [self, code, message, name] {
                         if (self) self->RenameFinished(code, message, name);
                       }, Qt::QueuedConnection);
                     });
}

void CDlgBasicSetting::RenameFinished(int code, const std::string& message, const std::string& newName) {
  if (code == 0) {
    // The old name is read before camera_.Rename so that the list can still find its entry.
    const std::string oldName = camera_.DeviceName();
    if (env_.renameInList) env_.renameInList(oldName, newName);
    std::string error;
    // If the camera request cannot be built, the cloud, list, local and database names still
    // change, and only the log records it.
    if (auto request = BuildSetCameraNameReq(newName, &error))
      camera_.Send(*request);
    else
      WriteLog("new name of %s not sent to the camera: %s", camera_.uid.c_str(), error.c_str());
    camera_.Rename(newName);
    if (CCameraDB* db = env_.services.database) db->SetDeviceName(camera_.uid, newName);
    settings_notice::Success(TextId::kSetupComplete);
    return;
  }
  // Nothing local changes: the cloud still has the old name.
  if (code == -2 || code == -3) return settings_notice::Error(TextId::kNetworkAnomaly);
  if (!message.empty()) settings_notice::ErrorText(message, kServerMessageMs);
  else settings_notice::Close();
}

void CDlgBasicSetting::ToggleStatusLight() {
  const CameraSettings s = camera_.Settings().value_or(CameraSettings());
  settings_notice::Setting();
  // The new value flips the record's flag: when the light is off (1), the page sends 0.
  const uint8_t off = s.statusLedOff() ? 0 : 1;
  // The expectation is set before the request goes out, so an answer that comes back quickly still
  // finds the value it must store.
  ExpectField(SetStatusLedResp, SettingsOffset::StatusLedOff, off);
  camera_.Send(BuildSetStatusLedReq(off));
}

void CDlgBasicSetting::ToggleFlip() {
  const CameraSettings s = camera_.Settings().value_or(CameraSettings());
  settings_notice::Setting();
  // A mode of 0 turns into upside-down, and any other mode returns to normal.
  const uint8_t mode = s.videoMode() == 0 ? kVideoUpsideDown : kVideoNormal;
  ExpectField(SetVideoFlipResp, SettingsOffset::VideoMode, mode);
  camera_.Send(BuildSetVideoFlipReq(mode));
}

void CDlgBasicSetting::ToggleNightVision() {
  const CameraSettings s = camera_.Settings().value_or(CameraSettings());
  settings_notice::Setting();
  // The record keeps night vision as on (1) or off; the request names the mode.
  ExpectField(SetNightVisionResp, SettingsOffset::NightVision, s.nightVision() ? 0 : 1);
  camera_.Send(BuildSetNightVisionReq(s.nightVision() ? 0 : kNightVisionAuto));
}

void CDlgBasicSetting::AskSyncTime() {
  // The box is opened window-modal and deletes itself when closed. Any ending other than OK,
  // Escape included, sends nothing.
  auto* box = new QMessageBox(QMessageBox::NoIcon, QString(), Text(TextId::kTimeSyncWarning),
                              QMessageBox::Ok | QMessageBox::Cancel, this);
  box->setObjectName(QStringLiteral("SyncTimeQuestion"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box, &QMessageBox::finished, this, [this, box] {
    if (box->clickedButton() != box->button(QMessageBox::Ok)) return;
    settings_notice::Setting();
    camera_.SendSyncTimeReq();
  });
  box->open();
}

// The window gives this page only the answers and time-outs of these types, whichever page is
// showing.
bool CDlgBasicSetting::Handles(uint32_t type) const {
  switch (type) {
    case SetStatusLedResp:
    case SetVideoFlipResp:
    case SetNightVisionResp:
    case SyncTimeResp:
    case SetCameraNameResp:
    case UpgradeFromServerResp:
    case UpgradeStepResp:
    case GetSettingsResp:
      return true;
    default:
      return false;
  }
}

// The payload is not read; the value was fixed by ExpectField when the request was sent. This runs
// before the window queues Answer.
void CDlgBasicSetting::CacheAnswer(uint32_t type, const std::vector<uint8_t>&) {
  // Each answer changes its own field and nothing else of the record.
  StoreExpectedField(type);
}

void CDlgBasicSetting::Answer(uint32_t type, const std::vector<uint8_t>& payload) {
  switch (type) {
    case SetStatusLedResp:
    case SetVideoFlipResp:
    case SetNightVisionResp:
    case SyncTimeResp:
      // The record already holds the new value, so the only thing left is the notice, and it
      // appears only while this page is showing.
      if (IsShownPage()) settings_notice::Success(TextId::kSetupComplete);
      break;
    case UpgradeFromServerResp:
      UpgradeFromServerAnswered(payload);
      break;
    case UpgradeStepResp:
      UpgradeStepAnswered(payload);
      break;
    case GetSettingsResp:
      SettingsAnswered(payload);
      break;
    default:
      break;
  }
}

// A clicked checkbox has already changed on screen, so FillValues puts it back to the record's
// unchanged value. During an upgrade it keeps the upgrade view.
void CDlgBasicSetting::TimedOut(uint32_t type) {
  switch (type) {
    case SetCameraNameResp:
      // The cloud took the new name already; only the camera missed it.
      WriteLog("camera %s did not confirm its new name; the account keeps it", camera_.uid.c_str());
      [[fallthrough]];
    case SetVideoFlipResp:
    case SetStatusLedResp:
    case SetNightVisionResp:
    case SyncTimeResp:
      if (IsShownPage()) settings_notice::Error(TextId::kSetupFailed);
      FillValues();
      break;
    default:
      break;  // upgrade requests are repeated by their retry timer
  }
}

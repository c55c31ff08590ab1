/*
 * Runs the Network page: Fill shows the forced mobile-data byte from the camera's cached record,
 * list answers rebuild the Wi-Fi list, and the controls send a Wi-Fi change or a mobile-data
 * toggle. A confirmed change drops the camera's link, sets pending_ and starts timer_. Tick counts
 * ticks in counter_: once the camera is connected again it asks for a list (Wi-Fi) or a settings
 * record (mobile data), and while the camera is offline it drops the link again every tenth tick.
 * The awaited answer reaches BuildList or SettingsArrived, which end the wait; past
 * kMaxReconnectTicks the page gives up and refills.
 */
#include "settings/CDlgNetSetting.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "camera/CMyCamera.h"
#include "camera/IoCtrlTypes.h"
#include "cloud/CameraModels.h"
#include "controls/Mirroring.h"
#include "controls/FramedControls.h"
#include "controls/UiMetrics.h"
#include "settings/CDlgWiFiInput.h"
#include "settings/CTreeCtrlNetwork.h"
#include "settings/PageControls.h"
#include "settings/SettingsNotice.h"
#include "settings/SettingsTiming.h"
#include "strings/TextIds.h"
#include "util/Log.h"

namespace {
using settings_page::Place;
using settings_page::Text;

// Real milliseconds, scaled by ScaledSettingsPeriod in StartTimer: the first tick after a
// confirmed change, then the poll period while connected and while offline, and how long the
// connecting notice stays.
constexpr int kFirstTickMs = 3000;
constexpr int kConnectedTickMs = 1500;
constexpr int kOfflineTickMs = 1000;
constexpr int kConnectingNoticeMs = 3000;
// The reconnection poll starts a new attempt once the counter passes its
// threshold: 27 after a Wi-Fi change, 28 for a retry, a few seconds apart.
constexpr int kReconnectAfterWifiChange = 27;
constexpr int kReconnectRetry = 28;
// An offline tick whose counter_ is a multiple of this drops the link and asks for a retry; with
// the cap of 30 ticks that is ticks 10, 20 and 30.
constexpr int kRetryEveryTicks = 10;


// nullopt when the camera has no settings record yet; every caller reads that as 0.
std::optional<uint8_t> ForcedLinkByte(const CMyCamera& camera) {
  const auto s = camera.Settings();
  if (!s) return std::nullopt;
  return s->forceMobileData();
}
}  // namespace

CDlgNetSetting::CDlgNetSetting(QWidget* parent, CMyCamera& camera) : CSettingsPage(parent, camera) {
  AddGroup(1060, TextId::kNetworkSettings, QRect(10, 6, 430, 464));
  forceCheck_ = Place(new QCheckBox(Text(TextId::kForceMobileData), this), 1061, "check", QRect(21, 29, 405, 19));
  Place(new QLabel(Text(TextId::kRefreshWifiList), this), 1062, "label", QRect(21, 60, 285, 16));
  refreshButton_ = Place(new QPushButton(Text(TextId::kRefresh), this), 1063, "button", QRect(315, 55, 90, 24));
  tree_ = new CTreeCtrlNetwork(this);
  tree_->setAccessibleName(Text(TextId::kWifiNetworks));
  PlaceWidget(tree_, QRect(21, 87, 409, 373));
  timer_.setParent(this);
  connect(&timer_, &QTimer::timeout, this, &CDlgNetSetting::Tick);
  connect(forceCheck_, &QCheckBox::clicked, this, &CDlgNetSetting::ToggleForcedLink);
  connect(refreshButton_, &QPushButton::clicked, this, &CDlgNetSetting::Refresh);
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { Join(item); });
}

void CDlgNetSetting::Fill() {
  // Kept so that SettingsArrived can tell whether a new record changed the byte.
  shownForcedLink_ = ForcedLinkByte(camera_).value_or(0);
  if (camera_.kind == kKestroKind) {
    forceCheck_->setChecked(false);
    forceCheck_->setEnabled(false);
    return;
  }
  // 1 checks the box and 2 disables it; any other byte leaves it unchecked and enabled.
  forceCheck_->setChecked(shownForcedLink_ == 1);
  forceCheck_->setEnabled(shownForcedLink_ != 2);
}

void CDlgNetSetting::Refresh() {
  settings_notice::Loading();
  // The list arrives later through Answer and BuildList, which closes the loading notice.
  camera_.SendListWifiApReq();
}

void CDlgNetSetting::ToggleForcedLink() {
  // The box shows the cached state until the camera confirms a change.
  const uint8_t current = ForcedLinkByte(camera_).value_or(0);
  forceCheck_->setChecked(current == 1);
  settings_notice::Setting();
  // Any nonzero cached byte asks for 0, so a cached 2 becomes 0 and a cached 0 becomes 1.
  camera_.Send(BuildSetForceMobileDataReq(current == 0 ? 1 : 0));
}

void CDlgNetSetting::Join(QTreeWidgetItem* item) {
  // Status 1 marks the network the camera is on, so double-clicking it, like a null item, sends
  // nothing.
  if (!item || CTreeCtrlNetwork::StatusOf(item) == 1) return;
  const std::string ssid = CTreeCtrlNetwork::SsidOf(item);
  // Owned by the page: if the window closes while the question is open, the
  // question goes with it and nothing is sent.
  QPointer<CDlgWiFiInput> input = new CDlgWiFiInput(this, ssid);
  input->exec();
  // exec ran a nested event loop; the QPointer is null if the dialog was destroyed during it.
  if (!input) return;
  const bool accepted = input->Accepted();
  const std::string password = input->Password();
  // The dialog is a child of the page, so without this it would remain until the page goes.
  input->deleteLater();
  if (!accepted) return;
  // An empty password raises an error notice and sends nothing.
  if (password.empty()) return settings_notice::Error(TextId::kPasswordBlank);
  settings_notice::Setting();
  // A password too long for its field is refused there, with a notice.
  camera_.SendSetWifiReq(ssid, password, kSetWifiAnswerTimeout);
}

bool CDlgNetSetting::Handles(uint32_t type) const {
  switch (type) {
    case kWifiListMessage:
    case ListWifiApResp:
    case SetWifiResp:
    case SetForceMobileDataResp:
    case GetSettingsResp:
      return true;
    default:
      return false;
  }
}

// Runs on the user-interface thread; Handles lists the same five types.
void CDlgNetSetting::Answer(uint32_t type, const std::vector<uint8_t>& payload) {
  switch (type) {
    case kWifiListMessage:
    case ListWifiApResp:
      BuildList(payload);
      break;
    case SetWifiResp:
      WifiAnswered(payload);
      break;
    case SetForceMobileDataResp:
      ForcedLinkAnswered();
      break;
    case GetSettingsResp:
      SettingsArrived();
      break;
    default:
      break;
  }
}

void CDlgNetSetting::BuildList(const std::vector<uint8_t>& payload) {
  auto list = DecodeWifiApList(payload.data(), payload.size());
  if (!list) return;  // the channel lets only whole lists through
  settings_notice::Close();
  // A running timer means a reconnection wait, and the list ends it with success.
  if (timer_.isActive()) {
    StopTimer();
    settings_notice::Success(TextId::kSetupComplete);
  }
  entries_ = std::move(*list);
  tree_->Reset();
  const WifiApEntry* connected = nullptr;
  QString connectedLabel;
  for (const WifiApEntry& e : entries_) {
    QString label = QString::fromUtf8(e.ssid.data(), qsizetype(e.ssid.size()));
    if (e.status != 0) {
      // A nonzero counter_ means a wait was in progress.
      if (counter_ != 0) {
        // Still on the network it had before the change: the change failed.
        if (e.ssid == lastConnectedSsid_)
          settings_notice::Error(TextId::kSetupFailed);
        else
          settings_notice::Success(TextId::kSetupComplete);
      }
      // Entries with any nonzero status update this, so the last such entry in the list wins.
      lastConnectedSsid_ = e.ssid;
    }
    // The status-1 entry is left out here and added at the top after the loop. For example, A
    // (status 0) and B (status 1) show as B(Connected) first, then A with its security label.
    if (e.status == 1) {
      connected = &e;
      connectedLabel = label + QStringLiteral("(%1)").arg(Text(TextId::kConnected));
      continue;
    }
    tree_->Add(label + QString::fromLatin1(SecurityLabel(e.encryption)), e);
  }
  if (connected) tree_->Add(connectedLabel, *connected, true);
  tree_->viewport()->update();
  // Resetting both ends the wait, so a later Tick that finds Pending::None closes it.
  counter_ = 0;
  pending_ = Pending::None;
}

void CDlgNetSetting::WifiAnswered(const std::vector<uint8_t>& payload) {
  const auto result = DecodeInt32Result(payload.data(), payload.size());
  // A result that cannot be decoded counts as a failure, like a nonzero one.
  if (!result || *result != 0) return settings_notice::Error(TextId::kSetupFailed);
  Disconnect();
  pending_ = Pending::Wifi;
  // Marks the first tick of a Wi-Fi change; Tick turns it into 0 before counting.
  counter_ = -1;
  StartTimer(kFirstTickMs);
  // Puts the camera's reconnection poll at the threshold for a Wi-Fi change.
  camera_.reconnectCounter = kReconnectAfterWifiChange;
}

// No result is decoded: any answer counts as accepted and starts the wait.
void CDlgNetSetting::ForcedLinkAnswered() {
  settings_notice::Text(TextId::kWifiConnecting, kConnectingNoticeMs);
  Disconnect();
  pending_ = Pending::ForcedLink;
  StartTimer(kFirstTickMs);
}

void CDlgNetSetting::SettingsArrived() {
  StopTimer();
  // The answer has replaced the cached record already.
  const uint8_t now = ForcedLinkByte(camera_).value_or(0);
  // For example, with 0 shown and the record now holding 1, the change succeeded; if it still
  // holds 0, the change failed.
  if (now == shownForcedLink_)
    settings_notice::Error(TextId::kSetupFailed);
  else
    settings_notice::Success(TextId::kSetupComplete);
  Fill();
  pending_ = Pending::None;
}

void CDlgNetSetting::Tick() {
  if (counter_ == -1) {
    StopTimer();
    counter_ = 0;
  }
  // On the tick after counter_ reaches 31 the wait ends, with an error notice only if the camera
  // is still offline.
  if (counter_ > kMaxReconnectTicks) {
    if (camera_.connected == 0) settings_notice::Error(TextId::kCameraConnectionFailed);
    StopTimer();
    counter_ = 0;
    pending_ = Pending::None;
    Fill();
    return;
  }
  ++counter_;
  if (camera_.connected != 0) {
    // The restart replaces the first, longer period with the connected poll period.
    StartTimer(kConnectedTickMs);
    switch (pending_) {
      case Pending::Wifi:
        camera_.SendListWifiApReq();
        break;
      case Pending::ForcedLink:
        camera_.SendGetSettingsReq();
        break;
      // A connected camera with nothing pending ends the wait quietly: refill and close the
      // notice.
      case Pending::None:
        StopTimer();
        counter_ = 0;
        Fill();
        settings_notice::Close();
        break;
    }
    return;
  }
  StartTimer(kOfflineTickMs);
  if (counter_ % kRetryEveryTicks == 0 && camera_.connected == 0) {
    Disconnect();
    camera_.reconnectCounter = kReconnectRetry;
  }
}

void CDlgNetSetting::StartTimer(int realMs) {
  // QTimer::start on a running timer restarts it with the new interval.
  timer_.start(int(ScaledSettingsPeriod(std::chrono::milliseconds(realMs)).count()));
}

void CDlgNetSetting::StopTimer() { timer_.stop(); }

void CDlgNetSetting::Disconnect() {
  // Set by the window through SetDisconnecter; when it is unset, nothing is dropped.
  if (disconnect_) disconnect_();
}

void CDlgNetSetting::TimedOut(uint32_t type) {
  switch (type) {
    case kWifiListMessage:
    case ListWifiApResp:
      // While the camera comes back the list is asked again on the next tick.
      if (counter_ <= 0) settings_notice::Error(TextId::kWifiListFailed);
      break;
    case SetWifiResp:
      // The reconnection wait for a Wi-Fi change ends with this time-out.
      StopTimer();
      settings_notice::Error(TextId::kSetWifiFailed);
      break;
    case SetForceMobileDataResp:
      settings_notice::Error(TextId::kSetupFailed);
      break;
    default:
      // Only the handled types refill the page with the cached state.
      return;
  }
  Fill();
}

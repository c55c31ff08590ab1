// The settings window against the real simulator: the real video library
// over the real link, the real cloud rename, and whole firmware upgrades in
// both modes run with the page's periods 5 times shorter.
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <atomic>
#include <set>
#include <thread>

#include "SettingsFixture.h"
#include "camera/CameraConnection.h"
#include "camera/CameraSessions.h"
#include "camera/CameraList.h"
#include "camera/CameraTestDoubles.h"
#include "camera/CommandChannel.h"
#include "camera/LibraryPoster.h"
#include "cloud/CameraServerTool.h"
#include "cloud/CloudSettings.h"
#include "cloud/CloudTools.h"
#include "cloud/SignedInAccount.h"
#include "settings/CDlgAlarmSetting.h"
#include "settings/CDlgNetSetting.h"
#include "settings/CTreeCtrlNetwork.h"
#include "settings/CTreeCtrlSetting.h"
#include "settings/SettingsTiming.h"
#include "store/CameraDB.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "support/RavikSimProcess.h"

namespace {

// The simulated account's credentials. SetUp signs the window's account in with the same pair, and
// OpenCamera stores each device row under this user, so cloud renames act on this account's
// cameras.
const char kUser[] = "settings@ravik.test";
const char kPassword[] = "settings-pass1";

// Upgrades that take a second or two instead of a quarter of a minute.
Json::Value Camera(const std::string& uid, const std::string& name, int deviceType) {
  // Starts from TinySimCamera's record. The settings texts give a current firmware (RVK_V205_1)
  // older than the latest one (RVK_V206_1), and the step-mode test expects that pairing to show
  // the upgrade button. The upgrade block sets the phase lengths the simulator plays out.
  Json::Value c = TinySimCamera(uid, name, "pw1234", deviceType);
  c["firmwareValue"] = Json::UInt(0x010201);
  c["settings"]["kestroFirmware"] = "1.2.1";
  c["settings"]["firmware"] = "RVK_V205_1";
  c["settings"]["latestFirmware"] = "RVK_V206_1";
  // Mobile data starts off. The network page therefore asks for the Wi-Fi list, and the first
  // click in the mobile-data test turns the flag on; that test expects 1 afterwards.
  c["settings"]["forceMobileData"] = 0;
  c["upgrade"]["durationMs"] = 800;
  c["upgrade"]["installMs"] = 300;
  c["upgrade"]["rebootMs"] = 1000;
  return c;
}

// Two networks to move between, mobile data to force, a card to format.
Json::Value NetworkCamera(const std::string& uid, const std::string& name) {
  // Device type 9, as with the step-mode cameras. Camera's firmware fields are kept, and Wi-Fi and
  // SD card sections are added on top.
  Json::Value c = Camera(uid, name, 9);
  // The simulator reports HomeNet as joined, so the network tests first wait for
  // "HomeNet(<connected text>)" at the top of the tree.
  c["wifi"]["connected"] = "HomeNet";
  c["wifi"]["rejoinAfterMs"] = 300;
  // Each tuple becomes one entry of wifi.networks. The second SSID contains the same parentheses
  // that the tree uses around its connected suffix.
  for (const auto& [ssid, password, signal] : std::vector<std::tuple<const char*, const char*, int>>{
           {"HomeNet", "secret123", 90}, {"Guest (2G)", "guestpass1", 40}}) {
    Json::Value n;
    n["ssid"] = ssid;
    n["password"] = password;
    n["signal"] = signal;
    c["wifi"]["networks"].append(n);
  }
  // The card has 15360 MB in all and 1024 MB free. After a format, FormatEmptiesTheCard expects
  // the free space to equal the total (15360) and the page to show 0.00GB used.
  c["sdCard"]["totalMB"] = 15360;
  c["sdCard"]["freeMB"] = 1024;
  c["sdCard"]["formatMs"] = 500;
  return c;
}

// A gtest global environment: one simulator process serves every test in the binary. It holds one
// account with six cameras, is started before the first test and is stopped after the last.
class SimEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Json::Value world;
    Json::Value account;
    account["user"] = kUser;
    account["password"] = kPassword;
    // Type 9 cameras serve the step-mode tests and type 8 the server-mode ones. Each fault test
    // uses its own UID, so a fault injected on one camera does not reach another test's camera.
    for (const auto& [uid, name, type] : std::vector<std::tuple<const char*, const char*, int>>{
             {"RVKT-U-009", "Porch", 9}, {"RVKT-U-008", "Gate", 8}, {"RVKT-U-018", "Shed", 8},
             {"RVKT-U-029", "Attic", 9}, {"RVKT-U-039", "Hall", 9}})
      account["cameras"].append(Camera(uid, name, type));
    account["cameras"].append(NetworkCamera("RVKT-U-049", "Den"));
    world["accounts"].append(account);
    // This is the firmware the simulated upgrade server publishes. SetUp's latestFirmwareVersion
    // of Packed(1, 2, 3) agrees with it, and the server-mode test expects the camera to report
    // 1.2.3 afterwards.
    world["firmware"]["kestro"]["version"] = "1.2.3_20190101";
    sim_ = std::make_unique<SimProcess>(world);
    // If the process did not start, the SDK is never initialised, and every test's SetUp fails on
    // Running() and prints Error().
    if (!sim_->Running()) return;
    apiInitVelmorVideoSDK();
    // The link server must be set before any camera session starts, or cameras could not reach the
    // simulator.
    apiSetLinkServer(sim_->LinkServer().c_str());
    InstallVideoLibraryPoster();
  }
  void TearDown() override {
    apiReleaseVelmorVideoSDK();
    sim_.reset();
  }
  static SimProcess& Sim() { return *sim_; }

 private:
  // Static, so the free function Sim() and every fixture reach the same process. It lives from the
  // environment's SetUp to its TearDown.
  static std::unique_ptr<SimProcess> sim_;
};
std::unique_ptr<SimProcess> SimEnvironment::sim_;
// Registering through a namespace-scope initializer makes gtest run the environment without a
// custom main. gtest takes ownership of the object passed in.
const auto* const kSim = ::testing::AddGlobalTestEnvironment(new SimEnvironment);
SimProcess& Sim() { return SimEnvironment::Sim(); }

class SettingsSimTest : public SettingsWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Sim().Running()) << Sim().Error();
    notices_.Install();
    // Five times faster: the camera's answers must still come well inside the
    // silence period (a second in step mode), even on a machine loaded by a
    // sanitizer run beside this one; the watchdog (50 s) stays far away.
    SetSettingsTimeScale(5);
    // The database file sits in a fresh temporary folder, so each test starts with an empty
    // Camera.db, and the folder is removed with the fixture.
    ASSERT_TRUE(folder_.isValid());
    db_ = std::make_unique<CCameraDB>(folder_.filePath(QStringLiteral("Camera.db")).toStdString());
    channel_ = std::make_unique<CommandChannel>(db_.get(), cameras_);
    // The account host, port and CA file are redirected to the simulator before CloudTools is
    // constructed just below.
    CloudSettings cloud = GetCloudSettings();
    cloud.accountHost = "localhost";
    cloud.accountPort = Sim().CloudPort();
    cloud.caFile = Sim().CaFile();
    SetCloudSettings(cloud);
    cloud_ = std::make_unique<CloudTools>();
    state_.loginUserName.Set(kUser);
    account_.SetPassword(kPassword);
    // Both upgrade server addresses point at the loopback address.
    SetUpgradeServer("127.0.0.1", "127.0.0.1");
    // The window gets raw pointers to objects the fixture owns. TearDown frees those objects only
    // after SettingsWindowFixture::TearDown has run.
    env_.services = Services{.database = db_.get(),
                             .accountTool = cloud_->accountTool.get(),
                             .cloud = cloud_.get(),
                             .account = &account_,
                             .commands = channel_.get()};
    // This matches the 1.2.3 firmware published in the simulated world.
    firmware_.latestFirmwareVersion = int(Packed(1, 2, 3));
    sessions_ = std::make_unique<CameraSessions>(cameras_, channel_.get());
    // The grid's one-second reconnection poll, twenty times as often.
    poll_ = std::thread([this] {
      while (polling_) {
        ReconnectPollTick(cameras_, [this] { return polling_.load(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }
  // The poll thread is stopped and joined before the sessions and cameras_ are cleared, so it
  // never ticks over a list that is being emptied.
  void TearDown() override {
    SettingsWindowFixture::TearDown();
    polling_ = false;
    if (poll_.joinable()) poll_.join();
    // The pane is detached while the sessions object still exists; resetting sessions_ before this
    // line would leave nothing to detach from.
    sessions_->Detach(pane_, false);
    sessions_.reset();
    cameras_.Clear();
    cloud_.reset();
    channel_.reset();
    db_.reset();
  }
  // Shows the camera in the pane, waits for its settings record as the
  // window's opening does, and opens the window.
  CMyCamera& OpenCamera(const std::string& uid, const std::string& name, const char* typeCode) {
    CMyCamera& c = cameras_.Append(std::make_unique<CMyCamera>(name, uid, "pw1234"));
    c.SetTypeCode(typeCode);
    c.commands = channel_.get();
    // The store gets a row for this UID under the signed-in user. The rename test later looks the
    // UID up by its new name.
    db_->SaveDeviceInfo(uid, name, "pw1234", "52063714", kUser, 91, 0, 0);
    sessions_->Attach(pane_, c, false);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a reference. A failure is reported and the window still opens.
    EXPECT_TRUE(Wait([&] { return c.connected == 1; }, 90)) << uid << " never connected";
    c.SendGetSettingsReq();
    EXPECT_TRUE(Wait([&] { return c.Settings().has_value(); }, 30));
    Open(c);
    return c;
  }
  // The fault is passed to the simulator as the query string of a control request, and a status
  // other than 200 stops the test.
  void SetUpgradeFault(const std::string& uid, const std::string& query) {
    ASSERT_EQ(Sim().Request("POST", "/control/camera/" + uid + "/upgrade?" + query), 200);
  }
  QString Label(const char* name) { return window_->findChild<QLabel*>(QLatin1String(name))->text(); }

  QTemporaryDir folder_;
  std::unique_ptr<CCameraDB> db_;
  std::unique_ptr<CommandChannel> channel_;
  std::unique_ptr<CloudTools> cloud_;
  SignedInAccount account_;
  std::unique_ptr<CameraSessions> sessions_;
  FakeView pane_{0};
  // Atomic because the poll thread reads it while TearDown writes it.
  std::atomic<bool> polling_{true};
  std::thread poll_;
};

TEST_F(SettingsSimTest, StepModeUpgradeEndsWithTheNewVersionShown) {
  CMyCamera& camera = OpenCamera("RVKT-U-009", "Porch", "091");
  // This is the upgrade button; it must be visible because the camera's latest firmware text is
  // newer than its current one.
  QPushButton* upgrade = window_->findChild<QPushButton*>("button1058");
  ASSERT_FALSE(upgrade->isHidden());
  upgrade->click();
  // The stage line follows the camera: restarting, then checking the version it came back with.
  std::set<std::string> stages;
  ASSERT_TRUE(Wait([&] {
    stages.insert(Label("label1112").toStdString());
    return notices_.Shown(TextId::kUpgradeSuccessful);
  }, 60)) << "bar at " << Basic().BarPosition() << "; notices " << notices_.Describe() << "; connected "
          << camera.connected.load();
  for (int stage : {TextId::kUpgradedConnecting, TextId::kVerifyVersion})
    EXPECT_TRUE(stages.count(LoadText(stage))) << LoadText(stage);
  // The camera object's current firmware number now matches the simulator's latest firmware text,
  // RVK_V206_1.
  EXPECT_EQ(camera.currentFirmware.load(), 206);
  // The version label shows the firmware text the camera reports, prefixed with "V".
  EXPECT_EQ(Label("label1056").toStdString(), LoadText(TextId::kCurrentVersion) + ":VRVK_V206_1");
  EXPECT_TRUE(upgrade->isHidden()) << "nothing newer to offer";
}

TEST_F(SettingsSimTest, ServerModeUpgradeEndsWithTheNewVersionShown) {
  // Type code 080 is a type 8 camera, so the upgrade runs in server mode.
  CMyCamera& camera = OpenCamera("RVKT-U-008", "Gate", "080");
  window_->findChild<QPushButton*>("button1058")->click();
  ASSERT_TRUE(Wait([&] { return notices_.Shown(TextId::kUpgradeSuccessful); }, 60))
      << "bar at " << Basic().BarPosition();
  // Server mode is checked by the packed version number rather than by a firmware text.
  EXPECT_EQ(uint32_t(camera.firmwareVersion.load()), Packed(1, 2, 3));
  // Read from the camera after its restart, not only assumed by the page.
  EXPECT_EQ(camera.Settings()->kestroFirmwareNumber(), Packed(1, 2, 3));
  EXPECT_EQ(Label("label1056").toStdString(), LoadText(TextId::kCurrentVersion) + ":V01.02.03");
}

TEST_F(SettingsSimTest, CameraThatNeverComesBackEndsInConnectionFailed) {
  // The fault is set before the window opens, so the camera is already marked not to come back
  // when the upgrade starts.
  SetUpgradeFault("RVKT-U-018", "noReturn=1");
  // Ten times faster: the wait for a camera that never returns is long, and
  // an early silence ends the same way.
  SetSettingsTimeScale(10);
  CMyCamera& camera = OpenCamera("RVKT-U-018", "Shed", "080");
  window_->findChild<QPushButton*>("button1058")->click();
  // If the wait fails, the message dumps the simulator's record of the camera to show where the
  // upgrade stopped.
  ASSERT_TRUE(Wait([&] { return notices_.Shown(TextId::kUpgradeConnectionFailed); }, 120))
      << notices_.Describe() << " connected " << camera.connected.load() << " camera "
      << Json::writeString(Json::StreamWriterBuilder(), Sim().ControlGet("/control/camera/RVKT-U-018"));
  EXPECT_FALSE(notices_.Shown(TextId::kUpgradeSuccessful));
  // After the failure the progress view is hidden again.
  EXPECT_FALSE(Basic().UpgradeViewShown());
}

TEST_F(SettingsSimTest, WatchdogEndsASilentUpgrade) {
  SetSettingsTimeScale(50);  // the watchdog after 5 s
  // The simulator's silent fault, so neither the camera's answers nor its silence end the upgrade;
  // only the watchdog does.
  SetUpgradeFault("RVKT-U-029", "silent=1");
  OpenCamera("RVKT-U-029", "Attic", "091");
  window_->findChild<QPushButton*>("button1058")->click();
  ASSERT_TRUE(Wait([&] { return notices_.Shown(TextId::kUpgradeFailedTryAgain); }, 60));
  // The watchdog puts the page back in its idle mode.
  EXPECT_EQ(Basic().Mode(), CDlgBasicSetting::UpgradeMode::None);
  EXPECT_FALSE(Basic().UpgradeViewShown());
}

TEST_F(SettingsSimTest, RenameReachesTheCloudTheCameraTheListAndTheStore) {
  CMyCamera& camera = OpenCamera("RVKT-U-039", "Hall", "091");
  std::vector<std::pair<std::string, std::string>> listed;
  // The window keeps its own copy of the hooks; reopen it with a recorder.
  window_.reset();
  // Every call the window makes to rename the camera in the list is recorded as a from/to pair.
  env_.renameInList = [&](const std::string& from, const std::string& to) { listed.emplace_back(from, to); };
  Open(camera);
  window_->findChild<QLineEdit*>("edit1045")->setText(QStringLiteral("Hallway"));
  window_->findChild<QPushButton*>("button1046")->click();
  // After the success notice, four places are checked: the camera object, the store, the list hook
  // and the simulator, both its camera record and its cloud account.
  ASSERT_TRUE(Wait([&] { return notices_.Shown(TextId::kSetupComplete); }, 60));
  EXPECT_EQ(camera.DeviceName(), "Hallway");
  EXPECT_EQ(db_->GetUidByName("Hallway"), "RVKT-U-039");
  EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{{"Hall", "Hallway"}}));
  // The simulator's camera record may change after the notice, so it is polled instead of read
  // once.
  ASSERT_TRUE(Wait([&] {
    return Sim().ControlGet("/control/camera/RVKT-U-039/settings")["nameSetByClient"].asString() == "Hallway";
  }));
  // Every account is scanned; if the UID appears more than once, the last entry decides.
  bool inCloud = false;
  for (const Json::Value& a : Sim().ControlGet("/control/cloud/accounts"))
    for (const Json::Value& c : a["cameras"])
      if (c["uid"].asString() == "RVKT-U-039") inCloud = c["deviceName"].asString() == "Hallway";
  EXPECT_TRUE(inCloud);
}

TEST_F(SettingsSimTest, RenameRefusedByTheCloudChangesNothingLocally) {
  CMyCamera& camera = OpenCamera("RVKT-U-039", "Hall", "091");
  Json::Value code;
  // Only the simulator's reply for the update-name endpoint is overridden.
  code["endpoint"] = "updatename.api";
  code["ret"] = 305;  // not the owner
  // An empty reply from the control request counts as a failure to install the override.
  ASSERT_NE(Sim().Control("/control/cloud/reply-code", code), "");
  // The simulator's name is captured before the click, because the earlier rename test on the same
  // camera may already have changed it.
  const std::string before = Sim().ControlGet("/control/camera/RVKT-U-039/settings")["nameSetByClient"].asString();
  window_->findChild<QLineEdit*>("edit1045")->setText(QStringLiteral("Lobby"));
  window_->findChild<QPushButton*>("button1046")->click();
  // The result is kept rather than asserted here so the override is removed on the next two lines
  // even when the wait fails. An ASSERT at this point would return and leave the refusal in place
  // for later tests.
  const bool refused = Wait([&] { return notices_.ShownText(LoadText(TextId::kNotCameraOwner)); }, 60);
  code.removeMember("ret");
  Sim().Control("/control/cloud/reply-code", code);
  ASSERT_TRUE(refused) << notices_.Describe();
  // Late answers get a chance to arrive before the local state is checked.
  Settle();
  EXPECT_EQ(camera.DeviceName(), "Hall");
  EXPECT_EQ(db_->GetUidByName("Lobby"), "");
  EXPECT_EQ(Sim().ControlGet("/control/camera/RVKT-U-039/settings")["nameSetByClient"].asString(), before);
  EXPECT_FALSE(notices_.Shown(TextId::kSetupComplete));
}

// ------------------------------------------------ Network, Alarm, Storage

class NetworkSimTest : public SettingsSimTest {
 protected:
  // Assumes the Network page object is a CDlgNetSetting.
  CDlgNetSetting& Net() { return *static_cast<CDlgNetSetting*>(window_->Page(SettingsPage::Network)); }
  template <typename W>
  W* On(SettingsPage page, const char* name) {
    return window_->Page(page)->findChild<W*>(QLatin1String(name));
  }
  // Returns an empty string when the tree has no rows; the slow-list test relies on this.
  QString TopEntry() {
    QTreeWidgetItem* top = Net().Tree()->topLevelItem(0);
    return top ? CTreeCtrlNetwork::LabelOf(top) : QString();
  }
  // Builds the label of a joined network, the SSID followed by the connected text in parentheses.
  QString Connected(const char* ssid) {
    return QString::fromUtf8(ssid) + QStringLiteral("(%1)").arg(QString::fromStdString(LoadText(TextId::kConnected)));
  }
  std::string SimConnectedSsid() {
    return Sim().ControlGet("/control/camera/RVKT-U-049/settings")["connectedSsid"].asString();
  }
  // Joins the listed network with this password and waits for the verdict.
  void Join(const std::string& ssid, const QString& password, int verdict) {
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < Net().Tree()->topLevelItemCount(); ++i)
      if (CTreeCtrlNetwork::SsidOf(Net().Tree()->topLevelItem(i)) == ssid) item = Net().Tree()->topLevelItem(i);
    ASSERT_NE(item, nullptr) << ssid;
    notices_.Clear();
    AnswerPasswordQuestion(password);
    Net().Join(item);
    ASSERT_TRUE(Wait([&] { return notices_.Shown(verdict) && !Net().ReconnectTimerRunning(); }, 90))
        << notices_.Describe();
  }
  // Reads the camera's record again, as ravik-cam settings does.
  CameraSettings Fresh(CMyCamera& camera) {
    camera.FreeSettings();
    camera.SendGetSettingsReq();
    EXPECT_TRUE(Wait([&] { return camera.Settings().has_value(); }, 30));
    return camera.Settings().value_or(CameraSettings());
  }
};

// The camera really leaves its network and comes back: on the new one with
// the right password, on the old one with a wrong one.
TEST_F(NetworkSimTest, WifiChangeMovesTheCameraAndAWrongPasswordLeavesItWhereItWas) {
  SetSettingsTimeScale(5);  // 30 offline ticks take 6 s
  CMyCamera& camera = OpenCamera("RVKT-U-049", "Den", "091");
  // Selecting the network entry shows the page that lists the camera's networks.
  window_->Tree()->setCurrentItem(window_->ItemOf(TextId::kNetworkSettings));
  ASSERT_TRUE(Wait([&] { return TopEntry() == Connected("HomeNet"); }, 30)) << TopEntry().toStdString();

  // The SSID has a '(' of its own and is joined whole.
  Join("Guest (2G)", QStringLiteral("guestpass1"), TextId::kSetupComplete);
  EXPECT_EQ(TopEntry(), Connected("Guest (2G)"));
  EXPECT_EQ(SimConnectedSsid(), "Guest (2G)");
  EXPECT_FALSE(notices_.Shown(TextId::kSetupFailed)) << notices_.Describe();
  EXPECT_EQ(camera.connected.load(), 1);

  // With the wrong password the verdict is a failure, and the camera must come back on the network
  // it was on before.
  Join("HomeNet", QStringLiteral("not-the-password"), TextId::kSetupFailed);
  EXPECT_EQ(TopEntry(), Connected("Guest (2G)"));
  EXPECT_EQ(SimConnectedSsid(), "Guest (2G)");
}

TEST_F(NetworkSimTest, ForcedMobileDataDropsTheLinkAndComesBackChanged) {
  SetSettingsTimeScale(5);
  CMyCamera& camera = OpenCamera("RVKT-U-049", "Den", "091");
  window_->Tree()->setCurrentItem(window_->ItemOf(TextId::kNetworkSettings));
  notices_.Clear();
  // On the Network page this box forces mobile data; the camera drops its link and comes back.
  On<QCheckBox>(SettingsPage::Network, "check1061")->click();
  ASSERT_TRUE(Wait([&] { return notices_.Shown(TextId::kSetupComplete) && !Net().ReconnectTimerRunning(); }, 90))
      << notices_.Describe();
  // The connecting notice must have been shown along the way.
  EXPECT_TRUE(notices_.Shown(TextId::kWifiConnecting));
  EXPECT_TRUE(On<QCheckBox>(SettingsPage::Network, "check1061")->isChecked());
  EXPECT_EQ(camera.Settings()->forceMobileData(), 1);

  On<QCheckBox>(SettingsPage::Network, "check1061")->click();
  // Clearing the box is confirmed both by the page's cached record and, on the next line, by a
  // fresh read from the camera.
  ASSERT_TRUE(Wait([&] { return !Net().ReconnectTimerRunning() && camera.Settings()->forceMobileData() == 0; }, 90));
  EXPECT_EQ(Fresh(camera).forceMobileData(), 0);
}

// A camera that takes longer to list its networks than the list is waited
// for: the page says it could not get the list, and the list that comes
// after still appears, without a Refresh.
TEST_F(NetworkSimTest, AWifiListSlowerThanItsWaitStillAppears) {
  OpenCamera("RVKT-U-049", "Den", "091");
  // The simulator delays one answer by 11000 ms.
  ASSERT_EQ(Sim().Request("POST", "/control/camera/RVKT-U-049/answers?fault=delay&count=1&delayMs=11000"), 200);
  notices_.Clear();
  window_->Tree()->setCurrentItem(window_->ItemOf(TextId::kNetworkSettings));
  // The grid sweeps the pending commands once a second; here the test does.
  ASSERT_TRUE(Wait([&] {
    // Sweeping the pending commands is what turns the unanswered list request into the failure
    // notice.
    channel_->SweepPendingCommands();
    return notices_.Shown(TextId::kWifiListFailed);
  }, 30)) << notices_.Describe();
  // When the failure notice shows, no list has arrived yet.
  EXPECT_TRUE(TopEntry().isEmpty());
  // The network the camera is on heads the list (an earlier test may have moved it).
  const std::string ssid = SimConnectedSsid();
  ASSERT_TRUE(Wait([&] { return TopEntry() == Connected(ssid.c_str()); }, 30)) << TopEntry().toStdString();
}

// Every alarm control changes the camera's own record.
TEST_F(NetworkSimTest, AlarmControlsChangeTheCameraRecord) {
  CMyCamera& camera = OpenCamera("RVKT-U-049", "Den", "091");
  window_->Tree()->setCurrentItem(window_->ItemOf(TextId::kEnableAlarm));
  auto* page = static_cast<CDlgAlarmSetting*>(window_->Page(SettingsPage::Alarm));
  // Each step changes one control. The loop waits for that step's completion notice before the
  // next, so two requests are never pending at once.
  const std::vector<std::function<void()>> steps = {
      [&] { On<QCheckBox>(SettingsPage::Alarm, "check1067")->click(); },
      [&] { On<QCheckBox>(SettingsPage::Alarm, "check1060")->click(); },
      [&] { On<QCheckBox>(SettingsPage::Alarm, "check1061")->click(); },
      [&] { page->ChooseRecordLength(2); },
      [&] { On<QRadioButton>(SettingsPage::Alarm, "radio1072")->click(); },
      [&] { On<QCheckBox>(SettingsPage::Alarm, "check1087")->click(); },
      [&] { On<QCheckBox>(SettingsPage::Alarm, "check1080")->click(); },
      [&] { page->ChooseCallCount(1); },
      [&] {
        On<QLineEdit>(SettingsPage::Alarm, "edit1086")->setText(QStringLiteral("13800000000"));
        On<QLineEdit>(SettingsPage::Alarm, "edit1090")->setText(QStringLiteral("13900000000"));
        On<QPushButton>(SettingsPage::Alarm, "button1094")->click();
      },
  };
  // A copy is taken before the changes. Toggled fields are compared with it rather than with fixed
  // values.
  const CameraSettings before = *camera.Settings();
  for (size_t i = 0; i < steps.size(); ++i) {
    notices_.Clear();
    steps[i]();
    ASSERT_TRUE(Wait([&] { return notices_.Shown(TextId::kSetupComplete); }, 30)) << "step " << i << ": "
                                                                                  << notices_.Describe();
  }
  const CameraSettings after = Fresh(camera);
  EXPECT_NE(after.motionNotifyOff(), before.motionNotifyOff());
  EXPECT_NE(after.recordMode(), before.recordMode());
  EXPECT_NE(after.mobileUploadAllowed(), before.mobileUploadAllowed());
  // Choice index 2 of the record lengths results in 15 seconds on the camera.
  EXPECT_EQ(after.alarmRecordSeconds(), 15);
  // The radio button selects the mute ring mode.
  EXPECT_EQ(after.ringMode(), kRingMute);
  EXPECT_NE(after.phoneCallOn(), before.phoneCallOn());
  EXPECT_NE(after.smsOn(), before.smsOn());
  // Choice index 1 of the call counts results in two calls per alarm.
  EXPECT_EQ(after.callsPerAlarm(), 2);
  // The two edited numbers land in phone slots 0 and 2.
  EXPECT_EQ(after.alarmPhone(0), "13800000000");
  EXPECT_EQ(after.alarmPhone(2), "13900000000");
  // The page's cache and the camera agree.
  EXPECT_EQ(*camera.Settings(), after);
}

TEST_F(NetworkSimTest, FormatEmptiesTheCard) {
  CMyCamera& camera = OpenCamera("RVKT-U-049", "Den", "091");
  window_->Tree()->setCurrentItem(window_->ItemOf(TextId::kFormatStorage));
  On<QPushButton>(SettingsPage::Storage, "button1104")->click();
  // The confirmation box is found by its object name among the window's children.
  auto* box = window_->findChild<QMessageBox*>(QStringLiteral("FormatQuestion"));
  ASSERT_NE(box, nullptr);
  notices_.Clear();
  box->button(QMessageBox::Ok)->click();
  ASSERT_TRUE(Wait([&] { return notices_.Shown(TextId::kFormatSuccess); }, 30)) << notices_.Describe();
  // The expected text uses a full-width colon before the size.
  EXPECT_EQ(On<QLabel>(SettingsPage::Storage, "label1101")->text(),
            QString::fromStdString(LoadText(TextId::kUsed)) + QStringLiteral("：0.00GB"));
  // After the format, free space equals the card's total of 15360 MB.
  EXPECT_EQ(Fresh(camera).sdFreeMB(), 15360u);
}

}  // namespace

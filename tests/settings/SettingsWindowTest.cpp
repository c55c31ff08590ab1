// The settings window and its Basic page over a camera whose commands a
// recording stand-in for the video library takes, answers delivered to the
// window's answer thread as the command channel delivers them.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "SettingsFixture.h"
#include "camera/CameraList.h"
#include "camera/CameraTestDoubles.h"
#include "camera/CommandChannel.h"
#include "camera/IoCtrlAnswers.h"
#include "camera/IoCtrlRequests.h"
#include "camera/PayloadBytes.h"
#include "controls/UiMetrics.h"
#include "settings/CSettingsPage.h"
#include "settings/CTreeCtrlSetting.h"
#include "settings/SettingsTiming.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "support/WindowLanguageChecks.h"

namespace {

// FakeLibrary is installed for each test and records every request the camera is sent. Answers are
// fed in through Deliver and DeliverTimeout, so no real camera or link is involved.
class SettingsWindowTest : public SettingsWindowFixture {
 protected:
  void SetUp() override {
    FakeLibrary::Install();
    notices_.Install();
    SetUpgradeServer("127.0.0.1", "127.0.0.1");
  }
  // The window is torn down first, then the cameras it refers to, and the fake library last.
  void TearDown() override {
    SettingsWindowFixture::TearDown();
    cameras_.Clear();
    FakeLibrary::Uninstall();
  }
  // A connected camera of that model with this settings record.
  CMyCamera& Camera(const char* typeCode, const CameraSettings& settings = Record()) {
    CMyCamera& c = cameras_.Append(std::make_unique<CMyCamera>("Porch", "RVKT-S-001", "pw1234"));
    c.SetTypeCode(typeCode);
    c.commands = &channel_;
    c.cameraHandle = CameraApi().createCameraObj("", "", "");
    c.connected = 1;
    c.StoreSettings(settings);
    return c;
  }
  // The channel is built without a database; this fixture only sends through it.
  CommandChannel channel_{nullptr, cameras_};
  // The default record's current firmware, RVK_V205_1, is older than its latest, RVK_V206_1, and
  // mobile data is not forced.
  static CameraSettings Record() {
    CameraSettings s;
    s.setFirmwareTexts("RVK_V205_1", "RVK_V206_1");
    s.setByte(SettingsOffset::ForceMobileData, 0);
    return s;
  }
  // Requests of that type the camera was sent.
  static std::vector<std::vector<uint8_t>> Sent(uint32_t type) {
    std::lock_guard<std::mutex> lock(FakeLibrary::Get().mutex);
    std::vector<std::vector<uint8_t>> out;
    for (const auto& s : FakeLibrary::Get().sent)
      if (s.type == type) out.push_back(s.payload);
    return out;
  }
  static size_t SentCount(uint32_t type) { return Sent(type).size(); }
  // With root set, the top-level item for the text is selected instead of the child.
  void Select(int textId, bool root = false) {
    QTreeWidgetItem* item = window_->ItemOf(textId, root);
    ASSERT_NE(item, nullptr) << textId;
    window_->Tree()->setCurrentItem(item);
  }
  template <typename W>
  W* Control(const char* name) {
    W* w = window_->findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
};

// Only the low 16 bits of each child's user-role data are kept as the text id. Returns an empty
// list when the root item is not found.
std::vector<int> ChildTextIds(CDlgDeviceSetting& window, int rootTextId) {
  std::vector<int> ids;
  QTreeWidgetItem* root = window.ItemOf(rootTextId, true);
  for (int i = 0; root && i < root->childCount(); ++i)
    ids.push_back(root->child(i)->data(0, Qt::UserRole).toInt() & 0xffff);
  return ids;
}

TEST_F(SettingsWindowTest, TreeOmitsPhoneNotificationOnlyForKestroCameras) {
  using namespace TextId;
  struct Case {
    const char* typeCode;
    std::vector<int> alarmChildren;
  } cases[] = {
      {"080", {kEnableAlarm, kAlarmType, kAlarmSchedule, kNotificationType}},
      {"091", {kEnableAlarm, kAlarmType, kAlarmSchedule, kNotificationType, kSmsPhoneNotification}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typeCode);
    Open(Camera(c.typeCode));
    EXPECT_EQ(window_->windowTitle().toStdString(), LoadText(kCameraSettings));
    EXPECT_EQ(window_->Tree()->topLevelItemCount(), 4);
    EXPECT_EQ(ChildTextIds(*window_, kAlarm), c.alarmChildren);
    EXPECT_EQ(ChildTextIds(*window_, kBasic),
              (std::vector<int>{kCameraName, kEnableLed, kVideoFlip, kNightVisionSetup, kTimeSynchronization,
                                kFirmwareVersion}));
    EXPECT_EQ(window_->ShownPage(), SettingsPage::Basic);
    // The window is closed before the cameras are cleared, because it refers to the camera.
    window_.reset();
    cameras_.Clear();
  }
}

TEST_F(SettingsWindowTest, SelectionWithinAPageMovesOnlyTheHighlight) {
  Open(Camera("091"));
  Select(TextId::kCameraName);
  // Group indices follow the order of Basic's children checked in the previous test: camera name
  // 0, time synchronisation 4, firmware version 5.
  EXPECT_EQ(Basic().HighlightedGroup(), 0);
  Select(TextId::kFirmwareVersion);
  EXPECT_EQ(window_->ShownPage(), SettingsPage::Basic);
  EXPECT_EQ(Basic().HighlightedGroup(), 5);

  Select(TextId::kFormatStorage);
  EXPECT_EQ(window_->ShownPage(), SettingsPage::Storage);
  // Format storage is group 1 of the Storage page.
  EXPECT_EQ(window_->Page(SettingsPage::Storage)->HighlightedGroup(), 1);
  EXPECT_TRUE(Basic().isHidden());
  Select(TextId::kTimeSynchronization);
  EXPECT_EQ(window_->ShownPage(), SettingsPage::Basic);
  EXPECT_EQ(Basic().HighlightedGroup(), 4);
}

TEST_F(SettingsWindowTest, NetworkEntryAsksForAccessPointsUnlessMobileDataIsForced) {
  for (uint8_t forced : {0, 1}) {
    SCOPED_TRACE(int(forced));
    CameraSettings s = Record();
    s.setByte(SettingsOffset::ForceMobileData, forced);
    Open(Camera("091", s));
    // The fake library's log persists across loop iterations, so only the increase is counted.
    const size_t before = SentCount(ListWifiApReq);
    Select(TextId::kNetworkSettings, true);
    EXPECT_EQ(window_->ShownPage(), SettingsPage::Network);
    Select(TextId::kNetworkSettings);  // its child: the page is shown (and asks) again
    EXPECT_EQ(window_->ShownPage(), SettingsPage::Network);
    // Both selections ask for the access-point list unless mobile data is forced: 2 requests for a
    // 0 flag, none for a 1 flag.
    EXPECT_EQ(SentCount(ListWifiApReq) - before, forced ? 0u : 2u);
    window_.reset();
    cameras_.Clear();
  }
}

// The record holds what the camera confirmed, whichever page shows when the
// answer comes, and a repeated answer does not flip the field back.
TEST_F(SettingsWindowTest, AnswerAfterThePageChangedStillChangesTheRecord) {
  CMyCamera& camera = Camera("091");
  Open(camera);
  Control<QCheckBox>("check1050")->click();  // light on → off
  ASSERT_EQ(SentCount(SetStatusLedReq), 1u);
  // The first 32-bit value of the request payload is 1.
  EXPECT_EQ(GetI32(Sent(SetStatusLedReq)[0].data()), 1) << "the light is on: the request sets light-off";
  Select(TextId::kAlarmType);
  notices_.Clear();
  // The answer arrives while the Alarm page is shown, not the Basic page.
  Deliver(SetStatusLedResp, Int32Payload(0));
  ASSERT_TRUE(Wait([&] { return camera.Settings()->statusLedOff(); }));
  Deliver(SetStatusLedResp, Int32Payload(0));  // a request sent twice is answered twice
  Settle();
  EXPECT_TRUE(camera.Settings()->statusLedOff());
  EXPECT_FALSE(notices_.Shown(TextId::kSetupComplete)) << "the Basic page is not shown: no notice";
}

TEST_F(SettingsWindowTest, AnswerAfterTheWindowClosedIsDropped) {
  CMyCamera& camera = Camera("091");
  Open(camera);
  Control<QCheckBox>("check1052")->click();
  window_.reset();
  // The poster returns false when no window is there to take the message.
  EXPECT_FALSE(poster_(ThreadMessage{SetVideoFlipResp, 0, 0, Int32Payload(0)}));
  Settle();
  // The video mode stays at the 0 the record started with.
  EXPECT_EQ(camera.Settings()->videoMode(), 0);
}

TEST_F(SettingsWindowTest, EachToggleAnswerChangesOnlyItsOwnField) {
  CameraSettings s = Record();
  // With the status light on, the picture upside down and night vision on, all three boxes start
  // ticked.
  s.setByte(SettingsOffset::VideoMode, kVideoUpsideDown);
  s.setByte(SettingsOffset::NightVision, 1);
  CMyCamera& camera = Camera("091", s);
  Open(camera);
  struct Case {
    const char* box;
    uint32_t answer;
    size_t changed;
  } cases[] = {
      {"check1050", SetStatusLedResp, SettingsOffset::StatusLedOff},
      {"check1052", SetVideoFlipResp, SettingsOffset::VideoMode},
      {"check1053", SetNightVisionResp, SettingsOffset::NightVision},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    const CameraSettings before = *camera.Settings();
    Control<QCheckBox>(c.box)->click();
    notices_.Clear();
    Deliver(c.answer, Int32Payload(0));
    ASSERT_TRUE(Wait([&] { return notices_.Shown(TextId::kSetupComplete); }));
    const CameraSettings after = *camera.Settings();
    // Exactly the one field named by the case may differ from the record taken before its click.
    for (size_t offset : {SettingsOffset::StatusLedOff, SettingsOffset::VideoMode, SettingsOffset::NightVision})
      EXPECT_EQ(after.byteAt(offset) != before.byteAt(offset), offset == c.changed) << offset;
  }
  // Filled again from the record, every box shows its own field.
  DeliverTimeout(SyncTimeResp);
  ASSERT_TRUE(Wait([&] { return notices_.Shown(TextId::kSetupFailed); }));
  EXPECT_FALSE(Control<QCheckBox>("check1050")->isChecked());
  EXPECT_FALSE(Control<QCheckBox>("check1052")->isChecked());
  EXPECT_FALSE(Control<QCheckBox>("check1053")->isChecked());
}

TEST_F(SettingsWindowTest, TimeOutsSayFailedAndPutTheBoxBack) {
  Open(Camera("091"));
  struct Case {
    uint32_t answer;
    const char* box;  // the box the user changed; null: none
  } cases[] = {
      {SetVideoFlipResp, "check1052"},   // ticked by the user, unticked again
      {SetStatusLedResp, "check1050"},   // unticked by the user, ticked again
      {SetNightVisionResp, "check1053"},
      {SyncTimeResp, nullptr},
      // The cloud took the new name but the camera never confirmed it.
      {SetCameraNameResp, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    notices_.Clear();
    QCheckBox* box = c.box ? Control<QCheckBox>(c.box) : nullptr;
    // False when the case names no box.
    const bool before = box && box->isChecked();
    if (box) box->click();
    // Simulates the channel reporting that the request got no answer.
    DeliverTimeout(c.answer);
    ASSERT_TRUE(Wait([&] { return notices_.Shown(TextId::kSetupFailed); }));
    if (box) {
      EXPECT_EQ(box->isChecked(), before);
    }
  }
  // Upgrade requests are repeated by their own timer: their time-outs say nothing.
  notices_.Clear();
  // Neither upgrade time-out may add any notice.
  DeliverTimeout(UpgradeStepResp);
  DeliverTimeout(UpgradeFromServerResp);
  Settle();
  EXPECT_TRUE(notices_.All().empty());
}

TEST_F(SettingsWindowTest, RenameChecksTheNameBeforeAnythingIsSent) {
  Open(Camera("091"));
  const std::string cjk = "\xe6\x91\x84";  // one Chinese character, 3 bytes of UTF-8
  // 21 characters make 63 bytes and are accepted; 22 characters make 66 bytes and are refused, as
  // are 64 ASCII letters. This is consistent with a limit counted in bytes.
  std::string cjk21, cjk22;
  for (int i = 0; i < 21; ++i) cjk21 += cjk;
  cjk22 = cjk21 + cjk;
  struct Case {
    std::string name;
    int refusal;  // 0: accepted (goes to the account service)
  } cases[] = {
      {"", TextId::kNameBlank},
      {"Porch", TextId::kNameExists},
      {cjk21, 0},
      {cjk22, TextId::kNameTooLong},
      {std::string(64, 'a'), TextId::kNameTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    notices_.Clear();
    Control<QLineEdit>("edit1045")->setText(QString::fromStdString(c.name));
    Control<QPushButton>("button1046")->click();
    // Each case shows exactly its own refusal, and the accepted case shows none.
    for (int refusal : {TextId::kNameBlank, TextId::kNameExists, TextId::kNameTooLong})
      EXPECT_EQ(notices_.Shown(refusal), refusal == c.refusal);
  }
  // Not even the accepted name reaches the camera through this path.
  EXPECT_EQ(SentCount(SetCameraNameReq), 0u);
}

TEST_F(SettingsWindowTest, TimeSynchronisationAsksFirst) {
  Open(Camera("091"));
  // Cancel is tried first and Ok second, so the request count goes from 0 to 1.
  for (auto button : {QMessageBox::Cancel, QMessageBox::Ok}) {
    Control<QPushButton>("button1049")->click();
    QMessageBox* box = nullptr;
    // The question box may appear only after the click has returned, so the test waits for it by
    // object name.
    ASSERT_TRUE(Wait([&] { return (box = window_->findChild<QMessageBox*>("SyncTimeQuestion")) != nullptr; }));
    EXPECT_EQ(box->text().toStdString(), LoadText(TextId::kTimeSyncWarning));
    box->button(button)->click();
    Settle();
    EXPECT_EQ(SentCount(SyncTimeReq), button == QMessageBox::Ok ? 1u : 0u);
  }
  Deliver(SyncTimeResp, Int32Payload(0));
  EXPECT_TRUE(Wait([&] { return notices_.Shown(TextId::kSetupComplete); }));
}

TEST_F(SettingsWindowTest, ServerModeRepeatsItsRequestUntilTheCameraAnswers) {
  SetSettingsTimeScale(20);  // the 5 s retry every 250 ms
  firmware_.latestFirmwareVersion = int(Packed(1, 2, 3));
  CMyCamera& camera = Camera("080");
  // The camera's 1.2.1 is older than the published 1.2.3, which makes the upgrade button visible.
  camera.firmwareVersion = int(Packed(1, 2, 1));
  Open(camera);
  QPushButton* upgrade = Control<QPushButton>("button1058");
  ASSERT_FALSE(upgrade->isHidden()) << "a newer firmware is published";
  upgrade->click();
  EXPECT_EQ(Basic().Mode(), CDlgBasicSetting::UpgradeMode::Server);
  EXPECT_EQ(SentCount(UpgradeFromServerReq), 1u);
  EXPECT_TRUE(Basic().UpgradeViewShown());
  // Three requests mean the retry timer has fired at least twice since the first send.
  ASSERT_TRUE(Wait([] { return SentCount(UpgradeFromServerReq) >= 3; }));
  // Accepting the upgrade stops the retry timer and starts the progress timer.
  Deliver(UpgradeFromServerResp, ServerResultPayload(UpgradeAccepted));
  ASSERT_TRUE(Wait([&] { return Basic().Accepted(); }));
  EXPECT_FALSE(Basic().RetryRunning());
  EXPECT_TRUE(Basic().ProgressRunning());
}

TEST_F(SettingsWindowTest, StepFailureStatusesShowTheirTextAndEndTheUpgrade) {
  struct Case {
    int32_t status;
    int text;
  } cases[] = {
      {13, TextId::kUpgradeFailedLowBattery},     {18, TextId::kUpgradeFailedLowBattery},
      {16, TextId::kUpgradeFailedOutOfMemory},    {17, TextId::kUpgradeFailedNoStorage},
      {101, TextId::kUpgradeFailedCheck},         {102, TextId::kUpgradeFailedDownload},
      {1605, TextId::kUpgradeFailedPacketMismatch}, {1606, TextId::kUpgradeFailedParity},
  };
  // One window serves every case. Each failure puts the mode back to None, so StartUpgrade can run
  // again.
  Open(Camera("091"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    notices_.Clear();
    Basic().StartUpgrade();
    ASSERT_TRUE(Basic().UpgradeViewShown());
    Deliver(UpgradeStepResp, Int32Payload(c.status));
    ASSERT_TRUE(Wait([&] { return notices_.Shown(c.text); }));
    EXPECT_FALSE(Basic().UpgradeViewShown()) << "the progress bar is hidden again";
    EXPECT_EQ(Basic().Mode(), CDlgBasicSetting::UpgradeMode::None);
  }
}

TEST_F(SettingsWindowTest, BarStepsAndTheConfirmationThatSpeedsItUp) {
  SetSettingsTimeScale(100);  // a progress tick every 10 ms
  CMyCamera& camera = Camera("091");
  Open(camera);
  Basic().StartUpgrade();
  // In step mode the bar advances by 0.004 per tick; the server-mode test expects 0.005.
  EXPECT_DOUBLE_EQ(Basic().Step(), 0.004);
  // The status is the character code of '0', not the number zero.
  Deliver(UpgradeStepResp, Int32Payload('0'));
  ASSERT_TRUE(Wait([&] { return Basic().BarPosition() >= 40; }));
  const int at = Basic().BarPosition();
  // The bar is read as soon as it reaches 40, so it can be at most one tick past.
  EXPECT_LE(at, 41);
  // The camera reports the new firmware: the bar takes ten more ticks.
  CameraSettings updated = Record();
  updated.setFirmwareTexts("RVK_V206_1", "RVK_V206_1");
  camera.StoreSettings(updated);
  Deliver(GetSettingsResp, RecordPayload(updated));
  ASSERT_TRUE(Wait([&] { return Basic().Step() > 0.01; }));
  // The step becomes the remaining fraction spread over ten ticks. For example, at 40 the step is
  // (1 − 0.4) / 10 = 0.06.
  EXPECT_NEAR(Basic().Step(), (1.0 - at / 100.0) / 10.0, 0.002);
  ASSERT_TRUE(Wait([&] { return notices_.Shown(TextId::kUpgradeSuccessful); }));
  EXPECT_EQ(Control<QLabel>("label1056")->text().toStdString(),
            LoadText(TextId::kCurrentVersion) + ":VRVK_V206_1");
}

TEST_F(SettingsWindowTest, ServerModeConfirmationWithoutAcceptanceAndItsRepeat) {
  SetSettingsTimeScale(100);
  firmware_.latestFirmwareVersion = int(Packed(1, 2, 3));
  CMyCamera& camera = Camera("080");
  camera.firmwareVersion = int(Packed(1, 2, 1));
  Open(camera);
  Basic().StartUpgrade();
  EXPECT_DOUBLE_EQ(Basic().Step(), 0.005);
  // An in-progress result starts the progress timer and stops the retry timer without setting
  // Accepted.
  Deliver(UpgradeFromServerResp, ServerResultPayload(UpgradeInProgress));
  ASSERT_TRUE(Wait([&] { return Basic().ProgressRunning() && !Basic().RetryRunning(); }));

  // Not confirmed, flag clear, below 50: the start is sent again.
  const size_t before = SentCount(UpgradeFromServerReq);
  CameraSettings old = Record();
  old.setKestroFirmwareNumber(Packed(1, 2, 1));
  // A record still showing 1.2.1 is not a confirmation, so the start request is sent again.
  Deliver(GetSettingsResp, RecordPayload(old));
  ASSERT_TRUE(Wait([&] { return SentCount(UpgradeFromServerReq) > before; }));
  EXPECT_FALSE(Basic().Accepted());

  // Confirmed while the flag is still clear: the bar speeds up all the same.
  CameraSettings updated = old;
  updated.setKestroFirmwareNumber(Packed(1, 2, 3));
  Deliver(GetSettingsResp, RecordPayload(updated));
  // 0.006 lies just above the server-mode base step of 0.005, so any speed-up passes the check.
  ASSERT_TRUE(Wait([&] { return Basic().Step() > 0.006; }));
  EXPECT_FALSE(Basic().Accepted());
}

}  // namespace

namespace {

// The window on each page in the four languages, written to the build folder
// for a look; the tree must show its gradient and its selected row in the
// skin colour whatever the language.
TEST_F(SettingsWindowTest, ScreenshotsOfEveryPageInEveryLanguage) {
  // Makes sure the screenshot folder exists before any file is saved.
  QDir().mkpath(QStringLiteral(RAVIK_SCREENSHOT_DIR));
  // The language in use is saved and restored at the end, so later tests are not affected.
  const UiLanguage before = GetUiLanguage();
  struct Page {
    const char* name;
    int textId;
  } pages[] = {{"basic", TextId::kCameraName},
               {"network", TextId::kNetworkSettings},
               {"alarm", TextId::kEnableAlarm},
               {"storage", TextId::kSdCardStorage}};
  for (UiLanguage language : {UiLanguage::Chinese, UiLanguage::English, UiLanguage::Hebrew, UiLanguage::Polish}) {
    SCOPED_TRACE(UiLanguageCode(language));
    SetUiLanguage(language);
    // Hebrew is laid out right to left; the other languages left to right.
    QApplication::setLayoutDirection(language == UiLanguage::Hebrew ? Qt::RightToLeft : Qt::LeftToRight);
    CameraSettings s = Record();
    s.setByte(SettingsOffset::NightVision, 1);
    firmware_.pallunNotes = "2.0.1";
    Open(Camera("091", s));
    for (const Page& page : pages) {
      Select(page.textId);
      Settle();
      const QImage shot = window_->grab().toImage();
      const QString file = QStringLiteral(RAVIK_SCREENSHOT_DIR "/settings-%1-%2.png")
                               .arg(QLatin1String(UiLanguageCode(language)), QLatin1String(page.name));
      EXPECT_TRUE(shot.save(file)) << file.toStdString();
      const QRect row = window_->Tree()->visualItemRect(window_->Tree()->currentItem());
      // Takes a point 2 pixels in from the left of the viewport, at the selected row's vertical
      // centre, and maps it into window coordinates to match the grabbed image.
      const QPoint inRow = window_->Tree()->viewport()->mapTo(window_.get(), QPoint(2, row.center().y()));
      EXPECT_EQ(shot.pixelColor(inRow), SkinQColor()) << page.name;
      // Takes a point 2 pixels above the bottom of the viewport, in window coordinates.
      const QPoint bottom = window_->Tree()->viewport()->mapTo(window_.get(), QPoint(2, window_->Tree()->viewport()->height() - 2));
      EXPECT_GT(shot.pixelColor(bottom).blue(), 240) << "the gradient's light end";
    }
    window_.reset();
    cameras_.Clear();
  }
  SetUiLanguage(before);
  QApplication::setLayoutDirection(Qt::LeftToRight);
}

// Every page's texts whole in every language; in Hebrew every page reads
// from the right (a look at build/screenshots/he/settings-<page>.png).
TEST_F(SettingsWindowTest, EveryTextFitsAndHebrewIsMirrored) {
  window_checks::ExpectProjectFonts();
  const struct {
    const char* name;
    int textId;
  } pages[] = {{"basic", TextId::kCameraName},
               {"network", TextId::kNetworkSettings},
               {"alarm", TextId::kEnableAlarm},
               {"storage", TextId::kSdCardStorage}};
  for (UiLanguage language : window_checks::kLanguages) {
    SCOPED_TRACE(UiLanguageCode(language));
    // The scoped object restores the language when each iteration ends.
    window_checks::ScopedLanguage scoped(language);
    CameraSettings s = Record();
    firmware_.pallunNotes = "2.0.1";
    Open(Camera("092", s));
    for (const auto& page : pages) {
      SCOPED_TRACE(page.name);
      Select(page.textId);
      Settle();
      window_checks::ExpectTextsFit(window_.get(), page.name);
      // Only Hebrew gets the mirroring checks and the saved screenshot.
      if (language != UiLanguage::Hebrew) continue;
      window_checks::ExpectRowsStartAtTheRight(window_.get(), page.name);
      // In Hebrew the tree's left edge must lie in the right half of the window.
      EXPECT_GT(window_->Tree()->geometry().left(), window_->width() / 2) << "the tree on the right";
      window_checks::SaveHebrewShot(window_.get(), QStringLiteral("settings-%1").arg(QLatin1String(page.name)));
    }
    window_.reset();
    cameras_.Clear();
  }
}

}  // namespace

// The Network, Alarm and Storage pages of the settings window over a camera
// whose commands a recording stand-in for the video library takes, answers
// delivered to the window's answer thread as the command channel delivers
// them.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "SettingsFixture.h"
#include "camera/CameraList.h"
#include "camera/CameraTestDoubles.h"
#include "camera/CommandChannel.h"
#include "camera/IoCtrlAnswers.h"
#include "camera/IoCtrlRequestLayout.h"
#include "camera/IoCtrlRequests.h"
#include "controls/UiMetrics.h"
#include "settings/CDlgAlarmSetting.h"
#include "settings/CDlgNetSetting.h"
#include "settings/CDlgStorageSetting.h"
#include "settings/CDlgWiFiInput.h"
#include "settings/CTreeCtrlNetwork.h"
#include "settings/CTreeCtrlSetting.h"
#include "settings/SettingsTiming.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"

namespace {

// Three-period cameras are the ones opened with this firmware value; the plain Camera default of 0
// gives the six-period schedule on the same type code.
constexpr uint32_t kThreePeriod = threePeriodFirmware;

// Every test runs with a fake video library and the notice recorder installed. Cameras made by
// Camera share one command channel, and the window is opened through the base fixture.
class SettingsPagesTest : public SettingsWindowFixture {
 public:
  // The fake library goes in before any camera is made, because Camera asks CameraApi for a
  // handle. The recorder goes in before any page can show a notice.
  void SetUp() override {
    FakeLibrary::Install();
    notices_.Install();
  }
  // Teardown runs in reverse: the window closes first, then the cameras it showed are cleared, and
  // only then is the library that made their handles uninstalled.
  void TearDown() override {
    SettingsWindowFixture::TearDown();
    cameras_.Clear();
    FakeLibrary::Uninstall();
  }
  // A connected camera of that model with this settings record.
  CMyCamera& Camera(const char* typeCode, const CameraSettings& settings, uint32_t firmware = 0) {
    // The camera is owned by cameras_ and returned by reference. Loops that make several cameras
    // clear the list between cases, so each case uses a fresh one.
    CMyCamera& c = cameras_.Append(std::make_unique<CMyCamera>("Porch", "RVKT-P-001", "pw1234"));
    c.SetTypeCode(typeCode);
    // Commands from the pages go out through channel_. The fake library records them, and Sent
    // reads them back.
    c.commands = &channel_;
    // The handle comes from the fake library installed in SetUp. The empty arguments are enough
    // for it.
    c.cameraHandle = CameraApi().createCameraObj("", "", "");
    c.connected = 1;
    // The firmware value is what chooses the three-period schedule. For example, a "091" camera
    // with kThreePeriod opens with ThreePeriod() true, while "080" stays on six periods even with
    // that value.
    c.firmwareVersion = int(firmware);
    // The record is stored on the camera before the window opens, so every page fills its controls
    // from it without asking the camera.
    c.StoreSettings(settings);
    return c;
  }
  // The channel is built over this fixture's camera list. Base-class members are built before this
  // one, so cameras_ already exists here.
  CommandChannel channel_{nullptr, cameras_};
  // The baseline record: 5 s recordings, one call per alarm, ring-and-vibrate, and the first alarm
  // period covering 00:00–23:59. That period is the one the six-period page reads as "all day".
  static CameraSettings Record() {
    CameraSettings s;
    s.setByte(SettingsOffset::AlarmRecordSeconds, 5);
    s.setByte(SettingsOffset::CallsPerAlarm, 1);
    s.setByte(SettingsOffset::RingMode, kRingAndVibrate);
    s.setAlarmPeriod(0, AlarmPeriod{0, 0, 23, 59});
    return s;
  }
  // Sends are recorded by the fake library, possibly from other threads, so they are copied out
  // under its mutex. Only the payloads of the given message type are returned, in send order.
  static std::vector<std::vector<uint8_t>> Sent(uint32_t type) {
    std::lock_guard<std::mutex> lock(FakeLibrary::Get().mutex);
    std::vector<std::vector<uint8_t>> out;
    for (const auto& s : FakeLibrary::Get().sent)
      if (s.type == type) out.push_back(s.payload);
    return out;
  }
  // Counts are taken since the last Reset of the fake library. Loop cases reset it so that each
  // case counts only its own sends.
  static size_t SentCount(uint32_t type) { return Sent(type).size(); }
  // This counts every recorded send whatever its type. It is used to prove that an action sent
  // nothing at all.
  static size_t SentTotal() {
    std::lock_guard<std::mutex> lock(FakeLibrary::Get().mutex);
    return FakeLibrary::Get().sent.size();
  }
  // Selecting a tree item by its text id shows the matching page. Showing the Network page is what
  // sends the Wi-Fi list request the tests count. ASSERT_NE only leaves this helper, not the
  // calling test.
  void Select(int textId) {
    QTreeWidgetItem* item = window_->ItemOf(textId);
    ASSERT_NE(item, nullptr) << textId;
    window_->Tree()->setCurrentItem(item);
  }
  // Pages reuse control ids, so a control is looked up on the page showing.
  template <typename W>
  W* Control(const char* name) {
    W* w = window_->Page(window_->ShownPage())->findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // These casts rely on the window placing each page type at its SettingsPage slot.
  CDlgNetSetting& Net() { return *static_cast<CDlgNetSetting*>(window_->Page(SettingsPage::Network)); }
  CDlgAlarmSetting& Alarm() { return *static_cast<CDlgAlarmSetting*>(window_->Page(SettingsPage::Alarm)); }
  CDlgStorageSetting& Storage() { return *static_cast<CDlgStorageSetting*>(window_->Page(SettingsPage::Storage)); }
  // When the camera holds no record, this gives a default-built one, so checks on it compare
  // against empty fields instead of failing to read.
  CameraSettings Cached(CMyCamera& c) { return c.Settings().value_or(CameraSettings()); }
  // Delivers an answer and waits until the page has handled it.
  void Answer(uint32_t type, std::vector<uint8_t> payload = Int32Payload(0)) {
    // Notices are cleared first, so that the wait below is released only by a notice caused by
    // this answer.
    notices_.Clear();
    Deliver(type, std::move(payload));
    ASSERT_TRUE(Wait([&] { return !notices_.All().empty(); })) << std::hex << type;
    // Settle lets any hand-overs queued after the first notice finish before the test checks the
    // cache and the controls.
    Settle();
  }
  // A time-out may show no notice at all, for example the all-day switch on three-period cameras.
  // So this only settles and does not wait for a notice.
  void TimeOut(uint32_t type) {
    DeliverTimeout(type);
    Settle();
  }
};

// Entries are {ssid, a, security, signal, connected}, as the tests use them. The third field picks
// the label: 10 gives "WPA2 PSK", 1 gives "NONE", 2 gives "WEP". The last field marks the
// connected network.
std::vector<uint8_t> ApList(const std::vector<WifiApEntry>& entries) { return EncodeWifiApList(entries); }

// The labels come from CTreeCtrlNetwork's own label reader, in tree order, so the test compares
// what the user reads, security suffix included.
QStringList Labels(CTreeCtrlNetwork* tree) {
  QStringList out;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) out << CTreeCtrlNetwork::LabelOf(tree->topLevelItem(i));
  return out;
}

// A network is found by the SSID the camera reported, not by its label. Labels carry a suffix,
// such as "Cafe (5G)(WPA2 PSK)".
QTreeWidgetItem* ItemWithSsid(CTreeCtrlNetwork* tree, const std::string& ssid) {
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (CTreeCtrlNetwork::SsidOf(tree->topLevelItem(i)) == ssid) return tree->topLevelItem(i);
  return nullptr;
}

// ---------------------------------------------------------------- Network

TEST(NetworkList, SignalIconsFollowTheBands) {
  // Signal bands: 0 gives icon 0, 1–25 gives 1, 26–49 gives 2, 50–74 gives 3, and 75 and up gives
  // 4.
  struct Case {
    int signal;
    int icon;
  } cases[] = {{0, 0}, {1, 1}, {25, 1}, {26, 2}, {49, 2}, {50, 3}, {74, 3}, {75, 4}, {100, 4}, {127, 4},
               {-1, 4}, {-100, 4}};
  // Negative cases go through int8_t to uint8_t, so -1 arrives as 255 and -100 as 156. Both fall
  // in the top band, just as 127 does.
  for (const Case& c : cases)
    EXPECT_EQ(CTreeCtrlNetwork::SignalIconIndex(uint8_t(int8_t(c.signal))), c.icon) << c.signal;
}

// Five networks are listed and two carry the connected flag. Only the later one, HomeNet, shows,
// placed first with the "connected" suffix. OldNet is dropped, and the rest keep their order with
// their security in brackets.
TEST_F(SettingsPagesTest, ListShowsTheLastConnectedNetworkFirstAndTheOthersWithTheirSecurity) {
  Open(Camera("091", Record()));
  Select(TextId::kNetworkSettings);
  // Showing the Network page sends exactly one list request before any answer arrives.
  ASSERT_EQ(SentCount(ListWifiApReq), 1u);
  Answer(kWifiListMessage, ApList({{"Alpha", 1, 10, 80, 0},
                                   {"OldNet", 1, 10, 60, 1},
                                   {"Open", 1, 1, 20, 0},
                                   {"HomeNet", 1, 10, 90, 1},
                                   {"Wep", 1, 2, 0, 0}}));
  const QString connected = QStringLiteral("(%1)").arg(QString::fromStdString(LoadText(TextId::kConnected)));
  EXPECT_EQ(Labels(Net().Tree()), (QStringList{"HomeNet" + connected, "Alpha(WPA2 PSK)", "Open(NONE)", "Wep(WEP)"}));
  // The last notice must close the busy notice, so nothing is left on screen after the list
  // arrives.
  EXPECT_TRUE(notices_.All().back().close) << notices_.Describe();
}

// Joining the network already marked connected opens no password question and sends no request.
TEST_F(SettingsPagesTest, DoubleClickingTheConnectedNetworkDoesNothing) {
  Open(Camera("091", Record()));
  Select(TextId::kNetworkSettings);
  Answer(kWifiListMessage, ApList({{"HomeNet", 1, 10, 90, 1}, {"Other", 1, 10, 50, 0}}));
  Net().Join(Net().Tree()->topLevelItem(0));
  Settle();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(SentCount(SetWifiReq), 0u);
}

// The SSID goes out as the camera listed it; the password decides the encryption.
TEST_F(SettingsPagesTest, JoiningSendsTheListedSsidWithTheTypedPassword) {
  // A 7-character password gives encryption 2 and an 8-character one gives 10. An empty password
  // is refused with the blank-password notice. A 33-character password is refused too, only
  // checked to show some notice.
  struct Case {
    std::string ssid;
    QString password;
    bool sent;
    int encryption;
    int notice;
  } cases[] = {
      {"Cafe (5G)", "1234567", true, 2, TextId::kSettingInProgress},
      {"Cafe (5G)", "12345678", true, 10, TextId::kSettingInProgress},
      {"Plain", "", false, 0, TextId::kPasswordBlank},
      {"Plain", QString(33, 'p'), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ssid + " / " + c.password.toStdString());
    // The fake library is reset and a new window and camera are made for each case, so each case's
    // count of SetWifiReq is its own.
    FakeLibrary::Get().Reset();
    Open(Camera("091", Record()));
    Select(TextId::kNetworkSettings);
    Answer(kWifiListMessage, ApList({{"HomeNet", 1, 10, 90, 1}, {c.ssid, 1, 10, 50, 0}}));
    notices_.Clear();
    // The answer is armed before Join, because the question opens modally inside Join.
    AnswerPasswordQuestion(c.password);
    Net().Join(ItemWithSsid(Net().Tree(), c.ssid));
    Settle();
    const auto sent = Sent(SetWifiReq);
    ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
    if (c.sent) {
      // The SSID must come back byte for byte, with spaces and brackets kept, as the camera listed
      // it, not as the tree label shows it.
      const WifiFields f = DecodeSetWifi(sent[0].data());
      EXPECT_EQ(f.ssid, c.ssid);
      EXPECT_EQ(f.password, c.password.toStdString());
      EXPECT_EQ(f.encryption, c.encryption);
    }
    if (c.notice) {
      EXPECT_TRUE(notices_.Shown(c.notice)) << notices_.Describe();
    }
    if (!c.sent) {
      EXPECT_FALSE(notices_.All().empty()) << "a refusal says why";
    }
    // The window is closed before its camera is cleared, as in TearDown.
    window_.reset();
    cameras_.Clear();
  }
}

TEST_F(SettingsPagesTest, ClosingThePasswordQuestionSendsNothing) {
  Open(Camera("091", Record()));
  Select(TextId::kNetworkSettings);
  Answer(kWifiListMessage, ApList({{"HomeNet", 1, 10, 90, 1}, {"Other", 1, 10, 50, 0}}));
  // false closes the question instead of pressing OK, so even a valid password sends nothing.
  AnswerPasswordQuestion(QStringLiteral("secret123"), false);
  Net().Join(ItemWithSsid(Net().Tree(), "Other"));
  Settle();
  EXPECT_EQ(SentCount(SetWifiReq), 0u);
}

// After a change the camera drops, comes back, and the next list tells
// whether it moved: the network it had before still connected means failure.
TEST_F(SettingsPagesTest, WifiChangeWaitsForTheCameraThenJudgesByTheList) {
  // Case "Other" means the camera moved, which gives setup complete. Case "HomeNet" means it is
  // still on the old network, which gives setup failed.
  struct Case {
    const char* connectedAfter;
    int verdict;
  } cases[] = {{"Other", TextId::kSetupComplete}, {"HomeNet", TextId::kSetupFailed}};
  // The settings time scale is set to 20 before any window opens, so the pages use the scaled
  // timings for the reconnect wait.
  SetSettingsTimeScale(20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connectedAfter);
    FakeLibrary::Get().Reset();
    CMyCamera& camera = Camera("091", Record());
    Open(camera);
    Select(TextId::kNetworkSettings);
    Answer(kWifiListMessage, ApList({{"HomeNet", 1, 10, 90, 1}, {"Other", 1, 10, 50, 0}}));

    // The SetWifi answer is delivered directly, without a join. The page then enters the Wi-Fi
    // pending state and starts its reconnect timer.
    Deliver(SetWifiResp, Int32Payload(0));
    ASSERT_TRUE(Wait([&] { return Net().PendingChange() == CDlgNetSetting::Pending::Wifi; }));
    EXPECT_TRUE(Net().ReconnectTimerRunning());
    ASSERT_TRUE(Wait([&] { return camera.connected == 0; })) << "the change drops the link";
    // The counter is checked right after the drop, so the first reconnect attempt is known to have
    // started at this value.
    EXPECT_EQ(camera.reconnectCounter.load(), 27);

    const size_t listsBefore = SentCount(ListWifiApReq);
    // The link is restored by hand. The page notices this and asks for a new list, which the next
    // wait detects by the growing send count.
    camera.connected = 1;  // back on some network
    ASSERT_TRUE(Wait([&] { return SentCount(ListWifiApReq) > listsBefore; }));
    EXPECT_GT(Net().ReconnectTicks(), 0);
    notices_.Clear();
    // Only the connected flags differ between the cases. The page judges the change by which
    // network carries the flag in this list.
    Deliver(kWifiListMessage, ApList({{"HomeNet", 1, 10, 90, uint8_t(std::string(c.connectedAfter) == "HomeNet")},
                                      {"Other", 1, 10, 50, uint8_t(std::string(c.connectedAfter) == "Other")}}));
    ASSERT_TRUE(Wait([&] { return !Net().ReconnectTimerRunning() && notices_.Shown(c.verdict); }))
        << notices_.Describe();
    // The verdict is the last word.
    EXPECT_EQ(notices_.All().back().textId, c.verdict) << notices_.Describe();
    // After the verdict, the pending change and the tick count are both back to rest, ready for
    // another change.
    EXPECT_EQ(Net().PendingChange(), CDlgNetSetting::Pending::None);
    EXPECT_EQ(Net().ReconnectTicks(), 0);
    window_.reset();
    cameras_.Clear();
  }
}

// The camera never comes back here. Over the wait there is exactly one more reconnect attempt,
// then the connection-failed notice, and the timer and pending state end.
TEST_F(SettingsPagesTest, CameraOfflineForMoreThanThirtyTicksEndsTheWait) {
  // A larger scale than the Wi-Fi test is used here, because this test waits out the whole offline
  // limit.
  SetSettingsTimeScale(50);
  CMyCamera& camera = Camera("091", Record());
  Open(camera);
  Select(TextId::kNetworkSettings);
  Deliver(SetWifiResp, Int32Payload(0));
  ASSERT_TRUE(Wait([&] { return camera.connected == 0; }));
  // Every tenth tick starts a new attempt.
  ASSERT_TRUE(Wait([&] { return camera.reconnectCounter == 28; }));
  ASSERT_TRUE(Wait([&] { return notices_.Shown(TextId::kCameraConnectionFailed); })) << notices_.Describe();
  EXPECT_FALSE(Net().ReconnectTimerRunning());
  EXPECT_EQ(Net().PendingChange(), CDlgNetSetting::Pending::None);
  // The single list request is the one sent when the page opened. The camera being offline
  // triggers no others.
  EXPECT_EQ(SentCount(ListWifiApReq), 1u) << "nothing asked while the camera was away";
}

// With forced mobile data on, opening the page asks for no Wi-Fi list. The refresh button still
// asks, and shows a busy notice first.
TEST_F(SettingsPagesTest, ForcedMobileDataSkipsTheListButRefreshStillAsks) {
  CameraSettings s = Record();
  s.setByte(SettingsOffset::ForceMobileData, 1);
  Open(Camera("091", s));
  Select(TextId::kNetworkSettings);
  Settle();
  EXPECT_EQ(SentCount(ListWifiApReq), 0u);
  // On the Network page "check1061" is the forced-link box. The Alarm page reuses the same name
  // for the mobile-upload box.
  auto* box = Control<QCheckBox>("check1061");
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(box->isEnabled());
  notices_.Clear();
  Control<QPushButton>("button1063")->click();
  EXPECT_EQ(SentCount(ListWifiApReq), 1u);
  ASSERT_FALSE(notices_.All().empty());
  EXPECT_EQ(notices_.All().front().style, HudBusy) << notices_.Describe();
}

// On "091", byte 0 gives unticked and 1 gives ticked, both enabled. Byte 2 gives unticked and
// disabled. On "080" the box is unticked and disabled even with byte 1.
TEST_F(SettingsPagesTest, ForcedLinkBoxByKindAndByte) {
  struct Case {
    const char* typeCode;
    uint8_t byte;
    bool ticked, enabled;
  } cases[] = {{"091", 0, false, true}, {"091", 1, true, true}, {"091", 2, false, false}, {"080", 1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typeCode) + " byte " + std::to_string(c.byte));
    CameraSettings s = Record();
    s.setByte(SettingsOffset::ForceMobileData, c.byte);
    Open(Camera(c.typeCode, s));
    Select(TextId::kNetworkSettings);
    auto* box = Control<QCheckBox>("check1061");
    EXPECT_EQ(box->isChecked(), c.ticked);
    EXPECT_EQ(box->isEnabled(), c.enabled);
    window_.reset();
    cameras_.Clear();
  }
}

// Ticking the box sends the value 1. After the accepted answer the page waits for the camera to
// drop and return, then asks for the settings record. It reports success only once that record
// arrives.
TEST_F(SettingsPagesTest, ForcedLinkChangeWaitsForTheSettingsRecord) {
  SetSettingsTimeScale(20);
  CMyCamera& camera = Camera("091", Record());
  Open(camera);
  Select(TextId::kNetworkSettings);
  Control<QCheckBox>("check1061")->click();
  auto sent = Sent(SetForceMobileDataReq);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(DecodeSingleValue(sent[0].data()), 1);
  Answer(SetForceMobileDataResp);
  EXPECT_TRUE(notices_.Shown(TextId::kWifiConnecting)) << notices_.Describe();
  // The drop is caused by the page after the accepted answer, and the test then restores the link
  // to let the wait move on.
  ASSERT_TRUE(Wait([&] { return camera.connected == 0; }));
  camera.connected = 1;
  ASSERT_TRUE(Wait([&] { return SentCount(GetSettingsReq) > 0; }));
  // As the command channel does: the record is stored before the page hears of it.
  CameraSettings changed = Record();
  changed.setByte(SettingsOffset::ForceMobileData, 1);
  // The record is stored on the camera before the answer is delivered, because the page reads the
  // cached record when it hears of the answer.
  camera.StoreSettings(changed);
  Answer(GetSettingsResp, RecordPayload(changed));
  EXPECT_TRUE(notices_.Shown(TextId::kSetupComplete)) << notices_.Describe();
  EXPECT_TRUE(Control<QCheckBox>("check1061")->isChecked());
  EXPECT_FALSE(Net().ReconnectTimerRunning());
  EXPECT_EQ(Net().PendingChange(), CDlgNetSetting::Pending::None);
}

// Each time-out is delivered while the same Network page is open. The cases run in order, and each
// clears the notices first, so each notice is checked on its own.
TEST_F(SettingsPagesTest, NetworkTimeOuts) {
  struct Case {
    uint32_t type;
    int notice;
  } cases[] = {{kWifiListMessage, TextId::kWifiListFailed},
               {SetWifiResp, TextId::kSetWifiFailed},
               {SetForceMobileDataResp, TextId::kSetupFailed}};
  Open(Camera("091", Record()));
  Select(TextId::kNetworkSettings);
  for (const Case& c : cases) {
    notices_.Clear();
    TimeOut(c.type);
    EXPECT_TRUE(notices_.Shown(c.notice)) << c.type << ": " << notices_.Describe();
  }
}

// ---------------------------------------------------------------- Alarm

TEST_F(SettingsPagesTest, SixPeriodScheduleOpensAsAllDayOnlyForTheWholeDay) {
  // Only 00:00–23:59 counts as all day, so one minute short is customized. In custom mode the hour
  // combos show the start and end hours as indices, for example 8 and 18.
  struct Case {
    AlarmPeriod first;
    bool allDay;
    int start, end;
  } cases[] = {{{0, 0, 23, 59}, true, 0, 0}, {{0, 0, 23, 58}, false, 0, 23}, {{8, 0, 18, 0}, false, 8, 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.first.endMinute));
    CameraSettings s = Record();
    s.setAlarmPeriod(0, c.first);
    Open(Camera("091", s));
    Select(TextId::kAlarmSchedule);
    EXPECT_FALSE(Alarm().ThreePeriod());
    EXPECT_EQ(Control<QRadioButton>("radio1075")->isChecked(), c.allDay);
    EXPECT_EQ(Control<QRadioButton>("radio1076")->isChecked(), !c.allDay);
    // The hour combos and the set button are visible only in custom mode. combo1184, a
    // three-period row, stays hidden on six-period cameras.
    EXPECT_EQ(Control<QComboBox>("combo1077")->isVisible(), !c.allDay);
    EXPECT_EQ(Control<QComboBox>("combo1078")->isVisible(), !c.allDay);
    EXPECT_EQ(Control<QPushButton>("button1093")->isVisible(), !c.allDay);
    EXPECT_FALSE(Control<QComboBox>("combo1184")->isVisible());
    if (!c.allDay) {
      EXPECT_EQ(Control<QComboBox>("combo1077")->currentIndex(), c.start);
      EXPECT_EQ(Control<QComboBox>("combo1078")->currentIndex(), c.end);
    }
    window_.reset();
    cameras_.Clear();
  }
}

// Switching to custom on a six-period camera sends 08:00–18:00 at once and sets the combos to
// indices 8 and 18. The cache takes the period only when the answer arrives.
TEST_F(SettingsPagesTest, CustomizeOnASixPeriodCameraSendsAndStoresEightToSix) {
  CMyCamera& camera = Camera("091", Record());
  Open(camera);
  Select(TextId::kAlarmSchedule);
  Control<QRadioButton>("radio1076")->click();
  auto sent = Sent(SetAlarmPeriodsReq);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(DecodeAlarmPeriods(sent[0].data())[0], (AlarmPeriod{8, 0, 18, 0}));
  EXPECT_EQ(Control<QComboBox>("combo1077")->currentIndex(), 8);
  EXPECT_EQ(Control<QComboBox>("combo1078")->currentIndex(), 18);
  Answer(SetAlarmPeriodsResp);
  EXPECT_EQ(Cached(camera).alarmPeriod(0), (AlarmPeriod{8, 0, 18, 0}));
  EXPECT_TRUE(Control<QRadioButton>("radio1076")->isChecked());

  // Switching back to all day sends 00:00–23:59. The accepted answer stores it and hides the hour
  // combos again.
  Control<QRadioButton>("radio1075")->click();
  Answer(SetAlarmPeriodsResp);
  EXPECT_EQ(Cached(camera).alarmPeriod(0), (AlarmPeriod{0, 0, 23, 59}));
  EXPECT_FALSE(Control<QComboBox>("combo1077")->isVisible());
}

// The recording list runs in 5-second steps from index 0. A record of 10 s opens at index 1, and
// choosing index 2 sends 15. The cache and the selection follow the accepted answer.
TEST_F(SettingsPagesTest, RecordingLengthListAndItsAnswer) {
  CameraSettings s = Record();
  s.setByte(SettingsOffset::AlarmRecordSeconds, 10);
  CMyCamera& camera = Camera("091", s);
  Open(camera);
  Select(TextId::kEnableAlarm);
  auto* list = Control<QComboBox>("combo1091");
  EXPECT_EQ(list->currentIndex(), 1);
  Alarm().ChooseRecordLength(2);
  auto sent = Sent(SetAlarmRecordSecondsReq);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(DecodeSingleValue(sent[0].data()), 15);
  Answer(SetAlarmRecordSecondsResp);
  EXPECT_EQ(Cached(camera).alarmRecordSeconds(), 15);
  EXPECT_EQ(list->currentIndex(), 2);
  EXPECT_TRUE(notices_.Shown(TextId::kSetupComplete));
}

// Each box sends the opposite of the cached state; the answer flips the cache.
TEST_F(SettingsPagesTest, SingleValueBoxesSendAndTheirAnswersFlipTheCache) {
  // Each case clicks a box once on the same page and checks the value sent and the cached byte
  // after the answer. channelValue picks which payload decoder reads the sent value.
  struct Case {
    const char* control;
    uint32_t request, answer;
    int32_t sent;
    size_t offset;
    uint8_t cachedAfter;
    bool channelValue;
  } cases[] = {
      {"check1067", SetMotionNotifyReq, SetMotionNotifyResp, 1, SettingsOffset::MotionNotifyOff, 1, false},
      {"check1060", SetRecordModeReq, SetRecordModeResp, kRecordOnMotion, SettingsOffset::RecordMode, 103, true},
      {"check1061", SetMobileUploadReq, SetMobileUploadResp, 1, SettingsOffset::MobileUpload, 2, false},
  };
  // The starting bytes are set so that every box is in a known state. RecordMode holds the other
  // mode, so the click sends record-on-motion, and MobileUpload is 1.
  CameraSettings s = Record();
  s.setByte(SettingsOffset::RecordMode, kRecordOtherMode);
  s.setByte(SettingsOffset::MobileUpload, 1);
  CMyCamera& camera = Camera("091", s);
  Open(camera);
  Select(TextId::kEnableAlarm);
  // The cases share one window and camera, so the counts for each request type stay at one. Answer
  // clears notices before each delivery.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    Control<QCheckBox>(c.control)->click();
    auto sent = Sent(c.request);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(c.channelValue ? DecodeChannelValue(sent[0].data()) : DecodeSingleValue(sent[0].data()), c.sent);
    Answer(c.answer);
    EXPECT_EQ(Cached(camera).byteAt(c.offset), c.cachedAfter);
    EXPECT_TRUE(notices_.Shown(TextId::kSetupComplete));
  }
  // Motion detection is the Kestro cameras' own; the others show it off.
  EXPECT_FALSE(Control<QCheckBox>("check1064")->isEnabled());
  EXPECT_FALSE(Control<QCheckBox>("check1073")->isVisible());
}

TEST_F(SettingsPagesTest, ThreePeriodSlotSettingSendsItsHoursAndATimeOutRestoresThem) {
  // Slot 2 (index 1) is off but holds 20:00–22:00, and the all-day byte is 0, so the page opens in
  // custom mode. The slot shows 00:00 because it is off.
  CameraSettings s = Record();
  s.setByte(SettingsOffset::AllDayAlarm, 0);
  s.setByte(SettingsOffset::AlarmSlotEnabled + 1, 0);
  s.setAlarmPeriod(1, AlarmPeriod{20, 0, 22, 0});
  CMyCamera& camera = Camera("091", s, kThreePeriod);
  Open(camera);
  Select(TextId::kAlarmSchedule);
  ASSERT_TRUE(Alarm().ThreePeriod());
  EXPECT_TRUE(Control<QRadioButton>("radio1076")->isChecked());
  EXPECT_TRUE(Control<QComboBox>("combo1186")->isVisible());
  EXPECT_EQ(Control<QComboBox>("combo1186")->currentIndex(), 0) << "a slot that is off shows 00:00";

  Control<QRadioButton>("radio1181")->setChecked(true);
  // combo1186 holds the start hour and combo1185 the end hour, as the sent fields 8 and 18 show.
  Control<QComboBox>("combo1186")->setCurrentIndex(8);
  Control<QComboBox>("combo1185")->setCurrentIndex(18);
  // The set button sends one request for each of the three slots. The cache marks slot 2 on before
  // any answer arrives.
  Control<QPushButton>("button1093")->click();
  auto sent = Sent(SetAlarmSlot2Req);
  ASSERT_EQ(sent.size(), 1u);
  const AlarmSlotFields f = DecodeAlarmSlot(sent[0].data());
  EXPECT_EQ(std::vector<int>({f.enabled, f.period.startHour, f.period.startMinute, f.period.endHour,
                              f.period.endMinute}),
            (std::vector<int>{1, 8, 0, 18, 0}));
  EXPECT_EQ(SentCount(SetAlarmSlot1Req), 1u);
  EXPECT_EQ(SentCount(SetAlarmSlot3Req), 1u);
  EXPECT_TRUE(Cached(camera).alarmSlotEnabled(2));

  notices_.Clear();
  // A time-out for slot 2 restores its enabled flag, its old period and its radio button, as the
  // camera had them before the send.
  TimeOut(SetAlarmSlot2Resp);
  EXPECT_TRUE(notices_.Shown(TextId::kSetupFailed));
  EXPECT_FALSE(Cached(camera).alarmSlotEnabled(2));
  EXPECT_EQ(Cached(camera).alarmPeriod(1), (AlarmPeriod{20, 0, 22, 0}));
  EXPECT_FALSE(Control<QRadioButton>("radio1181")->isChecked());

  // The all-day switch of these cameras fails silently.
  Control<QRadioButton>("radio1075")->click();
  EXPECT_EQ(SentCount(SetAllDayAlarmReq), 1u);
  notices_.Clear();
  TimeOut(SetAllDayAlarmResp);
  EXPECT_TRUE(notices_.All().empty()) << notices_.Describe();
}

// On a three-period camera, choosing custom sends nothing. It only clears the cached all-day flag
// and shows the slot rows.
TEST_F(SettingsPagesTest, ThreePeriodCustomizeShowsTheRowsAndSendsNothing) {
  CameraSettings s = Record();
  s.setByte(SettingsOffset::AllDayAlarm, 1);
  CMyCamera& camera = Camera("091", s, kThreePeriod);
  Open(camera);
  Select(TextId::kAlarmSchedule);
  EXPECT_FALSE(Control<QComboBox>("combo1184")->isVisible());
  const size_t before = SentTotal();
  Control<QRadioButton>("radio1076")->click();
  EXPECT_EQ(SentTotal(), before);
  EXPECT_FALSE(Cached(camera).allDayAlarm());
  EXPECT_TRUE(Control<QComboBox>("combo1184")->isVisible());
}

// Checks run first to third and the first bad number decides the notice. In the first case the
// first number is valid and the second empty, so the third is reported. An empty number passes,
// and nothing is sent while any number is invalid.
TEST_F(SettingsPagesTest, PhoneNumbersAreCheckedInOrderBeforeAnythingIsSent) {
  struct Case {
    const char* numbers[3];
    int error;  // 0: sent
  } cases[] = {
      {{"13800000000", "", "12ab"}, TextId::kThirdPhoneInvalid},
      {{"abc", "13800000000", ""}, TextId::kFirstPhoneInvalid},
      {{"13800000000", "x", "13900000000"}, TextId::kSecondPhoneInvalid},
      {{"13800000000", "", "13900000000"}, 0},
  };
  CMyCamera& camera = Camera("091", Record());
  Open(camera);
  Select(TextId::kSmsPhoneNotification);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.numbers[0]) + "," + c.numbers[1] + "," + c.numbers[2]);
    FakeLibrary::Get().Reset();
    notices_.Clear();
    // These three edits hold the first, second and third numbers in that order, as the expected
    // notices show.
    const char* edits[] = {"edit1086", "edit1089", "edit1090"};
    for (int i = 0; i < 3; ++i) Control<QLineEdit>(edits[i])->setText(QString::fromLatin1(c.numbers[i]));
    Control<QPushButton>("button1094")->click();
    if (c.error) {
      EXPECT_TRUE(notices_.Shown(c.error)) << notices_.Describe();
      EXPECT_EQ(SentCount(SetAlarmPhoneReq), 0u);
      continue;
    }
    auto sent = Sent(SetAlarmPhoneReq);
    ASSERT_EQ(sent.size(), 1u);
    const AlarmPhoneFields f = DecodeSetAlarmPhone(sent[0].data());
    // A full-number request is marked AlarmPhoneNumbers, which tells it apart from the call-count
    // request sent through the same message type.
    EXPECT_EQ(f.what, AlarmPhoneNumbers);
    EXPECT_EQ(f.numbers[0], "13800000000");
    EXPECT_EQ(f.numbers[2], "13900000000");
    Answer(SetAlarmPhoneResp);
    EXPECT_EQ(Cached(camera).alarmPhone(0), "13800000000");
    EXPECT_EQ(Cached(camera).alarmPhone(1), "");
    EXPECT_EQ(Cached(camera).alarmPhone(2), "13900000000");
  }
}

// The call and SMS boxes and the call count all go through SetAlarmPhoneReq. Each accepted answer
// changes only its own field and leaves the others as they were.
TEST_F(SettingsPagesTest, PhoneSwitchesAndCallCountChangeTheirOwnByte) {
  CMyCamera& camera = Camera("091", Record());
  Open(camera);
  Select(TextId::kSmsPhoneNotification);
  Control<QCheckBox>("check1087")->click();
  Answer(SetAlarmPhoneResp);
  EXPECT_TRUE(Cached(camera).phoneCallOn());
  EXPECT_FALSE(Cached(camera).smsOn());
  Control<QCheckBox>("check1080")->click();
  Answer(SetAlarmPhoneResp);
  EXPECT_TRUE(Cached(camera).smsOn());
  // The call-count list starts at one call, so index 2 sends 3.
  Alarm().ChooseCallCount(2);
  const AlarmPhoneFields f = DecodeSetAlarmPhone(Sent(SetAlarmPhoneReq).back().data());
  EXPECT_EQ(f.what, AlarmPhoneCallCount);
  EXPECT_EQ(f.callCount, 3);
  Answer(SetAlarmPhoneResp);
  EXPECT_EQ(Cached(camera).callsPerAlarm(), 3);
  EXPECT_EQ(Control<QComboBox>("combo1085")->currentIndex(), 2);
  EXPECT_TRUE(Cached(camera).phoneCallOn());
}

// A ring-mode change is undone by its own time-out or by a refusal. A time-out of another request
// leaves it as the user chose.
TEST_F(SettingsPagesTest, RingModeRevertsOnTimeOutOrRefusalButNotOnOtherTimeOuts) {
  struct Case {
    const char* name;
    std::function<void(SettingsPagesTest&)> outcome;
    uint8_t modeAfter;
  } cases[] = {
      {"ring time-out", [](SettingsPagesTest& t) { t.TimeOut(SetRingModeResp); }, kRingAndVibrate},
      {"ring refused", [](SettingsPagesTest& t) { t.Answer(SetRingModeResp, {1}); }, kRingAndVibrate},
      {"ring accepted", [](SettingsPagesTest& t) { t.Answer(SetRingModeResp, {0}); }, kRingMute},
      {"other time-out", [](SettingsPagesTest& t) { t.TimeOut(SetMotionNotifyResp); }, kRingMute},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMyCamera& camera = Camera("091", Record());
    Open(camera);
    Select(TextId::kNotificationType);
    // The radio buttons show the new mode as soon as it is sent. Only the outcome decides whether
    // the cache and the buttons go back.
    Control<QRadioButton>("radio1072")->click();
    ASSERT_EQ(Sent(SetRingModeReq).size(), 1u);
    EXPECT_FALSE(Control<QRadioButton>("radio1071")->isChecked());
    c.outcome(*this);
    EXPECT_EQ(Cached(camera).ringMode(), c.modeAfter);
    EXPECT_EQ(Control<QRadioButton>("radio1071")->isChecked(), c.modeAfter == kRingAndVibrate);
    EXPECT_EQ(Control<QRadioButton>("radio1072")->isChecked(), c.modeAfter == kRingMute);
    window_.reset();
    cameras_.Clear();
    FakeLibrary::Get().Reset();
  }
  // Choosing the mode the camera already has sends nothing.
  Open(Camera("091", Record()));
  Select(TextId::kNotificationType);
  Control<QRadioButton>("radio1071")->click();
  EXPECT_EQ(SentCount(SetRingModeReq), 0u);
  EXPECT_TRUE(Control<QRadioButton>("radio1071")->isChecked());
}

// An "080" camera keeps six periods even with the three-period firmware. It hides the whole phone
// section and shows mobile upload unticked and disabled, even though the byte is 2. Its own
// detection boxes are shown and enabled.
TEST_F(SettingsPagesTest, KestroCameraHasNoPhoneSectionAndNoMobileUpload) {
  CameraSettings s = Record();
  s.setByte(SettingsOffset::MobileUpload, 2);
  Open(Camera("080", s, kThreePeriod));
  Select(TextId::kEnableAlarm);
  EXPECT_FALSE(Alarm().ThreePeriod()) << "a Kestro camera keeps the six-period schedule";
  for (const char* name : {"group1084", "check1087", "check1080", "check1092", "button1094", "edit1086", "combo1085"})
    EXPECT_FALSE(Control<QWidget>(name)->isVisible()) << name;
  EXPECT_FALSE(Control<QCheckBox>("check1061")->isChecked());
  EXPECT_FALSE(Control<QCheckBox>("check1061")->isEnabled());
  EXPECT_TRUE(Control<QCheckBox>("check1073")->isVisible());
  EXPECT_TRUE(Control<QCheckBox>("check1064")->isEnabled());
}

// Motion and sound detection, the Kestro cameras' own boxes: off sends the
// sensitivity that switches it on, on sends 0.
TEST_F(SettingsPagesTest, KestroDetectionBoxesSendTheirSensitivity) {
  // A box that is off sends the sensitivity that switches it on: motion at 0 sends 50. A box that
  // is on sends 0: sound at 25 sends 0. The tick then follows the cached byte.
  struct Case {
    const char* control;
    uint32_t request, answer;
    size_t offset;
    int32_t sent;
    uint8_t cachedAfter;
  } cases[] = {
      {"check1064", SetMotionDetectReq, SetMotionDetectResp, SettingsOffset::MotionSensitivity, 50, 50},
      {"check1073", SetSoundDetectReq, SetSoundDetectResp, SettingsOffset::SoundSensitivity, 0, 0},
  };
  CameraSettings s = Record();
  s.setByte(SettingsOffset::MotionSensitivity, 0);
  s.setByte(SettingsOffset::SoundSensitivity, 25);
  CMyCamera& camera = Camera("080", s);
  Open(camera);
  Select(TextId::kAlarmType);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    Control<QCheckBox>(c.control)->click();
    auto sent = Sent(c.request);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(DecodeChannelValue(sent[0].data()), c.sent);
    Answer(c.answer);
    EXPECT_EQ(Cached(camera).byteAt(c.offset), c.cachedAfter);
    EXPECT_EQ(Control<QCheckBox>(c.control)->isChecked(), c.cachedAfter != 0);
  }
}

// ---------------------------------------------------------------- Storage

TEST_F(SettingsPagesTest, StorageSizesAndBar) {
  // 15360 MB total and 1024 MB free give 15.00GB total, 14.00GB used and 1.00GB left. The bar
  // shows 14336/15360, about 93.3%, as 93. For 30000 MB, 30000/1024 is about 29.30GB. A 10 MB card
  // shows 0GB on the right-hand label, zero-padded sizes, an empty bar and no format button.
  struct Case {
    uint32_t total, free;
    const char *right, *total_, *used, *surplus;
    int bar;
    bool format;
  } cases[] = {
      {15360, 1024, "15.00GB", "15.00GB", "14.00GB", "1.00GB", 93, true},
      {10, 10, "0GB", "00.00GB", "00.00GB", "00.00GB", 0, false},
      {30000, 30000, "29.30GB", "29.30GB", "0.00GB", "29.30GB", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    CameraSettings s = Record();
    s.setSdSizes(c.total, c.free);
    Open(Camera("091", s));
    Select(TextId::kSdCardStorage);
    // Each size line is the localized caption, a full-width colon, and the value.
    auto line = [](int id, const char* v) { return QString::fromStdString(LoadText(id)) + QStringLiteral("：") + v; };
    EXPECT_EQ(Control<QLabel>("label1098")->text(), QLatin1String(c.right));
    EXPECT_EQ(Control<QLabel>("label1099")->text(), line(TextId::kTotal, c.total_));
    EXPECT_EQ(Control<QLabel>("label1101")->text(), line(TextId::kUsed, c.used));
    EXPECT_EQ(Control<QLabel>("label1100")->text(), line(TextId::kSurplus, c.surplus));
    EXPECT_EQ(Control<QProgressBar>("progress1096")->value(), c.bar);
    EXPECT_EQ(Control<QPushButton>("button1104")->isEnabled(), c.format);
    window_.reset();
    cameras_.Clear();
  }
}

// The format button asks first. Cancel sends nothing and shows nothing. OK sends one request and
// shows the formatting notice with its own duration.
TEST_F(SettingsPagesTest, FormatAsksFirstAndEmptiesTheCard) {
  CameraSettings s = Record();
  s.setSdSizes(15360, 1024);
  CMyCamera& camera = Camera("091", s);
  Open(camera);
  Select(TextId::kFormatStorage);
  // Cancel is tried first, so the single request counted after the loop can only have come from
  // OK.
  for (QMessageBox::StandardButton button : {QMessageBox::Cancel, QMessageBox::Ok}) {
    Control<QPushButton>("button1104")->click();
    // The question is found by its object name among the window's children, while it is open.
    auto* box = window_->findChild<QMessageBox*>(QStringLiteral("FormatQuestion"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(), LoadText(TextId::kFormatWarning));
    notices_.Clear();
    box->button(button)->click();
    Settle();
    if (button == QMessageBox::Cancel) {
      EXPECT_EQ(SentCount(FormatStorageReq), 0u);
      EXPECT_TRUE(notices_.All().empty());
    }
  }
  ASSERT_EQ(SentCount(FormatStorageReq), 1u);
  ASSERT_FALSE(notices_.All().empty());
  EXPECT_EQ(notices_.All().front().textId, TextId::kFormatting);
  EXPECT_EQ(notices_.All().front().durationMs, CDlgStorageSetting::kFormatNoticeMs);

  // An accepted format makes the free size equal the total (15360 MB), so used reads 0.00GB and
  // the bar empties.
  Answer(FormatStorageResp);
  EXPECT_TRUE(notices_.Shown(TextId::kFormatSuccess));
  EXPECT_EQ(Cached(camera).sdFreeMB(), 15360u);
  EXPECT_EQ(Control<QLabel>("label1101")->text(),
            QString::fromStdString(LoadText(TextId::kUsed)) + QStringLiteral("：0.00GB"));
  EXPECT_EQ(Control<QProgressBar>("progress1096")->value(), 0);

  notices_.Clear();
  // A format time-out, delivered on the same page, shows the format-failed notice.
  TimeOut(FormatStorageResp);
  EXPECT_TRUE(notices_.Shown(TextId::kFormatFailed));
}

// The three pages with content, in the four languages, into the build folder.
TEST_F(SettingsPagesTest, ScreenshotsOfTheFilledPagesInEveryLanguage) {
  // The folder is created first, because saving to a missing folder fails the save check below.
  QDir().mkpath(QStringLiteral(RAVIK_SCREENSHOT_DIR));
  // The language is saved so it can be restored after the loop; later tests would otherwise run in
  // the last language set.
  const UiLanguage before = GetUiLanguage();
  for (UiLanguage language : {UiLanguage::Chinese, UiLanguage::English, UiLanguage::Hebrew, UiLanguage::Polish}) {
    SCOPED_TRACE(UiLanguageCode(language));
    SetUiLanguage(language);
    // Hebrew is laid out right to left. The direction is set back to left to right after the loop.
    QApplication::setLayoutDirection(language == UiLanguage::Hebrew ? Qt::RightToLeft : Qt::LeftToRight);
    CameraSettings s = Record();
    s.setSdSizes(15360, 1024);
    // The record fills every page: a part-used card, a custom schedule with slot 1 on at
    // 08:00–18:00, and a first phone number.
    s.setByte(SettingsOffset::AllDayAlarm, 0);
    s.setByte(SettingsOffset::AlarmSlotEnabled, 1);
    s.setAlarmPeriod(0, AlarmPeriod{8, 0, 18, 0});
    s.setAlarmPhone(0, "13800000000");
    Open(Camera("091", s, kThreePeriod));
    const std::pair<const char*, int> pages[] = {
        {"network-list", TextId::kNetworkSettings}, {"alarm-filled", TextId::kEnableAlarm},
        {"storage-card", TextId::kSdCardStorage}};
    for (const auto& [name, textId] : pages) {
      Select(textId);
      // Only the Network page needs an answer before its shot; the other pages show the stored
      // record.
      if (textId == TextId::kNetworkSettings)
        Answer(kWifiListMessage, ApList({{"HomeNet", 1, 10, 90, 1}, {"Cafe (5G)", 1, 10, 40, 0},
                                         {"Guest", 1, 1, 10, 0}, {"Attic", 1, 2, 60, 0}}));
      // Settle lets the page finish laying out and painting before the window is grabbed.
      Settle();
      const QImage shot = window_->grab().toImage();
      // Each file is named by language code and page, so the four languages do not overwrite each
      // other.
      const QString file = QStringLiteral(RAVIK_SCREENSHOT_DIR "/settings-%1-%2.png")
                               .arg(QLatin1String(UiLanguageCode(language)), QLatin1String(name));
      EXPECT_TRUE(shot.save(file)) << file.toStdString();
    }
    window_.reset();
    cameras_.Clear();
  }
  // The language and layout direction are restored here, after every window is closed.
  SetUiLanguage(before);
  QApplication::setLayoutDirection(Qt::LeftToRight);
}

}  // namespace

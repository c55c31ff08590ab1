// The command channel against a real Camera.db: sending, pending entries,
// answer routing to the camera's settings window (never through a view) and
// the sweep with an injected pending clock.
#include <gtest/gtest.h>

#include <cstdlib>

#include "CameraTestDoubles.h"
#include "camera/CameraSessions.h"
#include "camera/CameraList.h"
#include "camera/CommandChannel.h"
#include "camera/IoCtrlAnswers.h"
#include "store/CameraDB.h"
#include "strings/TextIds.h"
#include "util/Log.h"
#include "util/LogLimit.h"
#include "support/DatabaseWriteLock.h"

namespace {

// Each test gets its own database file named after the test, a channel whose pending clock reads
// the fixture's clock field, and one camera, "Porch", attached to pane 5 and marked connected. The
// fake settings window is bound to that camera, so answers and time-outs for it can be read back
// from the window.
class CommandChannelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeLibrary::Install();
    path = std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") +
                       "/channel-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                       ".db";
    // A file left by an earlier run of the same test is deleted first, so every table starts
    // empty.
    std::remove(path.c_str());
    db = std::make_unique<CCameraDB>(path);
    // The lambda reads clock each time a request is tracked, so a test moves the send time by
    // assigning clock. SweepPendingCommands takes its own explicit time.
    channel = std::make_unique<CommandChannel>(db.get(), cameras, [this] { return clock; });
    camera = &cameras.Append(std::make_unique<CMyCamera>("Porch", "UID-1", "pw"));
    // Setting this pointer makes the camera's Send helpers go through this channel.
    camera->commands = channel.get();
    sessions = std::make_unique<CameraSessions>(cameras, channel.get());
    window = std::make_unique<FakeSettingsWindow>(*channel, *camera);
    sessions->Attach(pane, *camera, false);
    camera->connected = 1;
  }
  // Teardown runs in the reverse of SetUp's dependencies: the window and the pane go first, then
  // the cameras (which point at the channel), then the channel, and the fake library last.
  void TearDown() override {
    window.reset();
    sessions->Detach(pane, false);
    sessions.reset();
    cameras.Clear();
    channel.reset();
    FakeLibrary::Uninstall();
  }
  // Delivers an answer through the fake library as if it came from the camera's current handle.
  // This is the path a real answer takes into the channel.
  void Answer(uint32_t type, const std::vector<uint8_t>& payload) {
    lib.Answer(camera->cameraHandle.load(), type, payload.data(), int(payload.size()));
  }
  // Keeps only the window messages whose wParam is 1, which these tests read as time-out notices.
  // Real answers reach the window with wParam 0.
  std::vector<ThreadMessage> TimeOuts() {
    std::vector<ThreadMessage> out;
    for (auto& m : window->Messages())
      if (m.wParam == 1) out.push_back(m);
    return out;
  }

  std::string path;
  CCameraList cameras;
  std::unique_ptr<CCameraDB> db;
  std::unique_ptr<CommandChannel> channel;
  std::unique_ptr<CameraSessions> sessions;
  std::unique_ptr<FakeSettingsWindow> window;
  // Sends are stamped 1000 unless a test changes this. A request sent at 1000 is still pending at
  // sweep time 1007 and expires at 1008.
  int64_t clock = 1000;
  // The pane has index 5, the same grid index the camera keeps in videoWndIndex while it is shown.
  FakeView pane{5};
  CMyCamera* camera = nullptr;
  HudRecorder hud;
  FakeLibrary& lib = FakeLibrary::Get();
};

TEST_F(CommandChannelFixture, OfflineCameraGetsNoticeAndNothingIsSentOrTracked) {
  camera->connected = 0;
  camera->SendGetSettingsReq();
  EXPECT_TRUE(lib.sent.empty());
  EXPECT_EQ(hud.ErrorIds(), std::vector<int>{TextId::kCameraOffline});
  channel->FlushWrites();
  // The sweep time 1 << 30 lies far past any deadline, so it removes and counts every stored row.
  // A count of 0 proves nothing was tracked, and FlushWrites first pushes out any deferred writes.
  EXPECT_EQ(db->SweepIOSendInfo(1 << 30, nullptr, nullptr), 0);
}

TEST_F(CommandChannelFixture, SendHandsThePayloadOverAndTracksItsAnswer) {
  camera->Send(BuildSetVideoFlipReq(kVideoUpsideDown));
  ASSERT_EQ(lib.sent.size(), 1u);
  EXPECT_EQ(lib.sent[0].type, uint32_t(SetVideoFlipReq));
  // kVideoUpsideDown travels as the value 3, so both builders produce the same payload.
  EXPECT_EQ(lib.sent[0].payload, BuildSetVideoFlipReq(3).payload);
  window->Open();
  channel->SweepPendingCommands(1007);
  EXPECT_TRUE(TimeOuts().empty());
  channel->SweepPendingCommands(1008);
  ASSERT_EQ(TimeOuts().size(), 1u);
  EXPECT_EQ(TimeOuts()[0].message, unsigned(SetVideoFlipResp));
  // The time-out notice names the answer type the request waited for, SetVideoFlipResp, and
  // carries lParam 0.
  EXPECT_EQ(TimeOuts()[0].lParam, 0);
}

TEST_F(CommandChannelFixture, SecondSendOfTheSameTypeIsNotTrackedTwice) {
  window->Open();
  camera->SendGetSettingsReq();
  clock = 1005;
  camera->SendGetSettingsReq();
  EXPECT_EQ(lib.sent.size(), 2u);
  // The first send at 1000 sets the deadline at 1008. The repeat at 1005 would have meant 1013,
  // and the sweep there finds nothing more, so only one entry existed.
  channel->SweepPendingCommands(1008);  // the first entry's time holds
  channel->SweepPendingCommands(1013);
  EXPECT_EQ(TimeOuts().size(), 1u);
}

TEST_F(CommandChannelFixture, SettingsTimeOutWithoutWindowRaisesNotice) {
  camera->SendGetSettingsReq();
  channel->SweepPendingCommands(1008);
  // With no window open, an expired settings request raises the kSettingsListFailed notice on the
  // HUD.
  EXPECT_EQ(hud.ErrorIds(), std::vector<int>{TextId::kSettingsListFailed});
  // Any other request expiring without a window passes silently.
  camera->SendUpgradeStepReq(1);
  channel->SweepPendingCommands(2000);
  EXPECT_EQ(hud.ErrorIds().size(), 1u);
}

TEST_F(CommandChannelFixture, WifiChangeWaitsTenThousandSeconds) {
  ASSERT_TRUE(camera->SendSetWifiReq("HomeNet", "secret123", kSetWifiAnswerTimeout));
  // The request was sent at 1000 with kSetWifiAnswerTimeout. At 10999 it is still pending, and the
  // table sweep at 11000 removes exactly its one row.
  channel->SweepPendingCommands(1000 + 9999);
  EXPECT_TRUE(hud.requests.empty());
  channel->FlushWrites();
  EXPECT_EQ(db->SweepIOSendInfo(1000 + 10000, nullptr, nullptr), 1);
}

TEST_F(CommandChannelFixture, OverlongWifiTextsAreRefusedBeforeSending) {
  EXPECT_FALSE(camera->SendSetWifiReq(std::string(33, 'n'), "pw", kSetWifiAnswerTimeout));
  EXPECT_FALSE(camera->SendSetWifiReq("n", std::string(33, 'p'), kSetWifiAnswerTimeout));
  EXPECT_TRUE(lib.sent.empty());
  // Both 33-character texts are refused. Each refusal raises its own notice, in call order.
  EXPECT_EQ(hud.ErrorIds(), (std::vector<int>{TextId::kWifiNameTooLong, TextId::kWifiPasswordTooLong}));
}

TEST_F(CommandChannelFixture, PhoneNumbersThatAreNoWholeCharactersAreNotSent) {
  // The second number is refused, which fails the whole request: nothing is sent and no row is
  // written. The list holding only "555" then goes out.
  EXPECT_FALSE(camera->SendSetAlarmPhoneReq({"555", std::string(20, '\x80')}));
  EXPECT_TRUE(lib.sent.empty());
  channel->FlushWrites();
  EXPECT_EQ(db->SweepIOSendInfo(1 << 30, nullptr, nullptr), 0) << "nothing waits for an answer";
  EXPECT_TRUE(camera->SendSetAlarmPhoneReq({"555"}));
  EXPECT_EQ(lib.sent.size(), 1u);
}

// Requests go out from the user-interface thread: the table's writes must
// not hold them up when the disk (here another program's lock) is slow.
TEST_F(CommandChannelFixture, RequestsAnswersAndTheSweepDoNotWaitForTheTable) {
  // Holds the database file's write lock, so any table write made now would have to wait.
  DatabaseWriteLock otherProgram(path);
  window->Open();
  camera->SendGetSettingsReq();
  camera->Send(BuildSetVideoFlipReq(kVideoUpsideDown));
  EXPECT_EQ(lib.sent.size(), 2u);
  CameraSettings s;
  Answer(GetSettingsResp, std::vector<uint8_t>(s.data(), s.data() + CameraSettings::kSize));
  // The settings request was answered, but the flip request, stamped at 1000, expires here.
  channel->SweepPendingCommands(1008);  // the flip request times out
  std::vector<unsigned> messages;
  // Each message is packed into one number: its type, with wParam in the top bit. An answer keeps
  // its bare type, while a time-out gains bit 31.
  for (auto& m : window->Messages()) messages.push_back(m.message | unsigned(m.wParam) << 31);
  EXPECT_EQ(messages, (std::vector<unsigned>{GetSettingsResp, SetVideoFlipResp | 1u << 31}));
  // While the lock is held, no row for this camera is visible yet.
  EXPECT_EQ(otherProgram.Count("IOSendInfo", "uid", "UID-1"), 0) << "nothing written yet";
  otherProgram.Release();
  channel->FlushWrites();
  // Once the lock is released, FlushWrites applies the deferred inserts and deletes. Each row is
  // added and then taken away, so none are left.
  EXPECT_EQ(db->SweepIOSendInfo(1 << 30, nullptr, nullptr), 0) << "each row added and taken away";
  EXPECT_EQ(otherProgram.FailedOperations(), 0);
}

TEST_F(CommandChannelFixture, SettingsAnswerIsStoredThenRoutedAndClearsItsEntry) {
  window->Open();
  camera->SendGetSettingsReq();
  CameraSettings s;
  // The current firmware text ends in V301, which the camera reports as currentFirmware 301.
  s.setFirmwareTexts("X_V301", "X_V302");
  std::vector<uint8_t> payload(s.data(), s.data() + CameraSettings::kSize);
  Answer(GetSettingsResp, payload);
  ASSERT_TRUE(camera->Settings());
  EXPECT_EQ(camera->currentFirmware, 301);
  auto msgs = window->Messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].message, unsigned(GetSettingsResp));
  EXPECT_EQ(msgs[0].wParam, 0u);
  // The window gets the whole payload with wParam 0. The HUD is closed once, and the pane shows
  // the "settings arrived" notice.
  EXPECT_EQ(msgs[0].data, payload);  // a copy the receiver owns
  EXPECT_EQ(hud.Closes(), 1);
  EXPECT_EQ(pane.Notices(), std::vector<std::string>{"settings arrived"});
  channel->SweepPendingCommands(5000);
  // The answer removed its entry, so even a sweep at 5000 finds nothing to time out.
  EXPECT_TRUE(TimeOuts().empty());
}

// A camera that lists its networks slowly: the wait ends with "Cannot get
// Wi-Fi list", and the list that comes after still reaches the open window
// (once); with no window open it is dropped.
TEST_F(CommandChannelFixture, AWifiListAfterItsWaitStillReachesTheOpenWindow) {
  const std::vector<uint8_t> list = EncodeWifiApList({{"HomeNet", 1, 10, 80, 1}});
  window->Open();
  camera->SendListWifiApReq();
  // The list request expires. The time-out reaches the window as kWifiListMessage with wParam 1,
  // rather than as ListWifiApResp.
  channel->SweepPendingCommands(5000);
  Answer(ListWifiApResp, list);
  // The first late answer is delivered and the second is dropped, which leaves two messages.
  Answer(ListWifiApResp, list);
  auto msgs = window->Messages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].message, kWifiListMessage);
  EXPECT_EQ(msgs[0].wParam, 1u);
  EXPECT_EQ(msgs[1].message, kWifiListMessage);
  EXPECT_EQ(msgs[1].wParam, 0u);
  EXPECT_EQ(msgs[1].data, list);

  window->Close();
  camera->SendListWifiApReq();
  // The window is closed, so this expiry and the answer that follows are both dropped.
  channel->SweepPendingCommands(9000);
  Answer(ListWifiApResp, list);
  EXPECT_EQ(window->Messages().size(), 2u);
  // A window opened later is not handed an answer that already went by.
  window->Open();
  Answer(ListWifiApResp, list);
  EXPECT_EQ(window->Messages().size(), 2u);
}

TEST_F(CommandChannelFixture, WifiListTravelsAsItsOwnMessage) {
  window->Open();
  camera->SendListWifiApReq();
  Answer(ListWifiApResp, EncodeWifiApList({{"HomeNet", 1, 10, 80, 1}}));
  auto msgs = window->Messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].message, kWifiListMessage);
  EXPECT_TRUE(pane.Notices().empty());
}

// A hostile camera repeating the settings answer (0x842: a HUD close and a
// worker message each) must cost nothing once nobody waits for it.
TEST_F(CommandChannelFixture, AnswersNobodyWaitsForAreDroppedBeforeTheyCostAnything) {
  std::vector<std::string> lines;
  SetLogSink([&](const std::string& line) { lines.push_back(line); });
  window->Open();
  CameraSettings s;
  const std::vector<uint8_t> settings(s.data(), s.data() + CameraSettings::kSize);
  const std::vector<uint8_t> result{0, 0, 0, 0};

  // None of these 1000 answers was requested. Each is dropped with no window message, pane notice,
  // HUD close or stored settings, and the log gets at most kBurst lines.
  for (int i = 0; i < 1000; ++i) Answer(GetSettingsResp, settings);  // never asked for
  EXPECT_TRUE(window->Messages().empty());
  EXPECT_TRUE(pane.Notices().empty());
  EXPECT_EQ(hud.Closes(), 0);
  EXPECT_FALSE(camera->Settings());
  EXPECT_LE(lines.size(), size_t(LogLimiter::kBurst)) << "the flood is not logged line by line";

  camera->SendGetSettingsReq();
  for (int i = 0; i < 1000; ++i) Answer(GetSettingsResp, settings);
  // The answer, and the one repeat a request sent twice may bring; the
  // window opens once.
  EXPECT_EQ(window->Messages().size(), 2u);
  EXPECT_EQ(pane.Notices(), std::vector<std::string>{"settings arrived"});
  EXPECT_EQ(hud.Closes(), 1);

  camera->Send(BuildSetNightVisionReq(kNightVisionAuto));
  // An answer of another type neither clears nor satisfies the pending SetNightVisionResp entry.
  Answer(SetStatusLedResp, result);  // a type other than the one asked for
  // clock is still 1000, so the night-vision request expires at 1008, and its time-out becomes
  // message 2.
  channel->SweepPendingCommands(1008);
  for (int i = 0; i < 1000; ++i) Answer(SetNightVisionResp, result);  // after its time-out
  auto msgs = window->Messages();
  ASSERT_EQ(msgs.size(), 4u);
  EXPECT_EQ(msgs[2].message, unsigned(SetNightVisionResp));
  EXPECT_EQ(msgs[2].wParam, 1u) << "the time-out notice";
  EXPECT_EQ(msgs[3].message, unsigned(SetNightVisionResp));
  EXPECT_EQ(msgs[3].wParam, 0u) << "then the late answer, once";
  EXPECT_LE(lines.size(), size_t(2 * LogLimiter::kBurst)) << "the floods are not logged line by line";
  SetLogSink({});
}

TEST_F(CommandChannelFixture, MalformedAnswersAreTreatedAsNeverArriving) {
  window->Open();
  camera->SendGetSettingsReq();
  camera->SendListWifiApReq();
  camera->Send(BuildSetRingModeReq(kRingMute));
  // The list holds 4 bytes of count followed by 29 entries of 36 bytes each, with the count set to
  // 29. This is one entry over the 28 that are accepted.
  std::vector<uint8_t> tooMany(4 + 29 * 36, 0);
  tooMany[0] = 29;
  struct Bad { const char* why; uint32_t type; std::vector<uint8_t> payload; } bad[] = {
      {"short settings", GetSettingsResp, std::vector<uint8_t>(459, 0)},
      {"list over 28", ListWifiApResp, tooMany},
      {"list beyond payload", ListWifiApResp, {2, 0, 0, 0, 1}},
      {"empty result", SetRingModeResp, {}},
      {"unknown type", GetSettingsResp | 0x10000, std::vector<uint8_t>(460, 0)},
  };
  // None of these answers matches a valid shape: the settings one is 459 bytes where 460 are
  // needed, and the last list claims 2 entries with only one byte after its count. So all are
  // dropped and the three entries stay pending.
  for (const auto& b : bad) Answer(b.type, b.payload);
  EXPECT_TRUE(window->Messages().empty());
  EXPECT_FALSE(camera->Settings());
  channel->SweepPendingCommands(1008);
  EXPECT_EQ(TimeOuts().size(), 3u);  // every entry stayed and timed out
}

TEST_F(CommandChannelFixture, AnswersFromAnotherObjectOrWithoutPayloadAreIgnored) {
  window->Open();
  std::vector<uint8_t> ok(4, 0);
  camera->Send(BuildSetStatusLedReq(1));
  // The first answer comes from a handle other than the camera's, and the next two have no payload
  // pointer or zero length. All three are ignored.
  lib.Answer(reinterpret_cast<VELMOR_HANDLE>(0x1), SetStatusLedResp, ok.data(), 4);
  lib.Answer(camera->cameraHandle.load(), SetStatusLedResp, nullptr, 4);
  lib.Answer(camera->cameraHandle.load(), SetStatusLedResp, ok.data(), 0);
  EXPECT_TRUE(window->Messages().empty());
}

TEST_F(CommandChannelFixture, ExpiryOfARemovedCameraIsSkipped) {
  window->Open();
  // The pane is detached first, so TearDown's later Detach finds an empty pane.
  sessions->Detach(pane, false);
  // A request of a camera that is then removed from the list.
  camera->cameraHandle = reinterpret_cast<VELMOR_HANDLE>(0x77);
  camera->connected = 1;
  camera->SendGetSettingsReq();
  camera->cameraHandle = nullptr;
  window.reset();
  cameras.Remove(camera);
  camera = nullptr;
  channel->SweepPendingCommands(1008);
  EXPECT_TRUE(hud.requests.empty());
  channel->FlushWrites();
  // The entry of the removed camera is skipped without a HUD request, and its row is still
  // deleted.
  EXPECT_EQ(db->SweepIOSendInfo(1 << 30, nullptr, nullptr), 0);
  // TearDown detaches an empty pane.
}

TEST_F(CommandChannelFixture, ExpiryOfACameraNoLongerShownClosesTheHud) {
  camera->SendGetSettingsReq();
  // With the camera no longer in the grid, expiry only closes the HUD and raises no error.
  camera->videoWndIndex = -1;  // the camera left the grid meanwhile
  channel->SweepPendingCommands(1008);
  EXPECT_EQ(hud.Closes(), 1);
  EXPECT_TRUE(hud.ErrorIds().empty());
  // The index is restored to 5 so the camera matches the pane again when TearDown detaches it.
  camera->videoWndIndex = 5;
}

TEST_F(CommandChannelFixture, ClosingThePaneDropsPendingCommands) {
  window->Open();
  camera->SendGetSettingsReq();
  camera->Send(BuildSetNightVisionReq(2));
  // Detaching the pane drops both pending entries, so the sweep at 5000 raises no time-out and no
  // HUD request.
  sessions->Detach(pane, false);
  channel->SweepPendingCommands(5000);
  EXPECT_TRUE(TimeOuts().empty());
  EXPECT_TRUE(hud.requests.empty());
}

}  // namespace

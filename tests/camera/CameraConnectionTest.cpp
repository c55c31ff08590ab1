// Model data, settings storage, the status-message decision table, the
// reconnection poll over ticks, and the sessions: opening, watching,
// moving and closing.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "CameraTestDoubles.h"
#include "support/WaitUntil.h"
#include "camera/CameraConnection.h"
#include "camera/CameraSessions.h"
#include "camera/CameraList.h"
#include "cloud/DeviceEntries.h"
#include "store/CameraDB.h"
#include "strings/TextIds.h"

namespace {

// Installs the fake camera library before each test and removes it after; `lib` is a reference to
// that fake, through which tests set the channel state it reports and read back the names of the
// calls made to it, in order.
class CameraConnection : public ::testing::Test {
 protected:
  void SetUp() override { FakeLibrary::Install(); }
  void TearDown() override { FakeLibrary::Uninstall(); }
  FakeLibrary& lib = FakeLibrary::Get();
};

// Builds a VELMOR_MSG_CONNECT_STATUS message whose payload is the raw bytes of a
// CameraConnectStatus {kind, link, channel}, copied with memcpy so the handler can read the struct
// back; e.g. Status(0, 2, 2) is the "connected" record used in several tests.
ThreadMessage Status(int kind, int link, int channel) {
  CameraConnectStatus r{kind, link, channel};
  ThreadMessage m{VELMOR_MSG_CONNECT_STATUS, 0, 0, std::vector<uint8_t>(sizeof r)};
  std::memcpy(m.data.data(), &r, sizeof r);
  return m;
}

// Each row is a type code and the model index, group and kind it should give: "080" gives 1, 8, 8;
// "168" gives 18, 9, 9; "211" gives 20, 21, 9. Unknown codes such as "000" and "999", and the
// empty code, give zeros, while typeCode still keeps the text as passed.
TEST(CameraModel, TypeCodeFillsModelData) {
  struct Case { const char* code; int index, group, kind; } cases[] = {
      {"080", 1, 8, 8}, {"063", 6, 8, 8}, {"091", 7, 9, 9}, {"168", 18, 9, 9},
      {"211", 20, 21, 9}, {"000", 0, 0, 0}, {"999", 0, 0, 0}, {"", 0, 0, 0}};
  for (auto c : cases) {
    CMyCamera cam("n", "uid", "pw");
    cam.SetTypeCode(c.code);
    EXPECT_EQ(cam.typeCode, c.code);
    EXPECT_EQ(cam.modelIndex, c.index) << c.code;
    EXPECT_EQ(cam.modelGroup, c.group) << c.code;
    EXPECT_EQ(cam.kind, c.kind) << c.code;
  }
}

// The firmware numbers come from the digits after "V" in the stored texts: "ABC_V205_X" gives 205
// and "V207" gives 207. A text without such a number leaves the previous value, yet the stored
// settings still hold the new text. For a camera with type code "080" the latest number stays 0,
// though the settings are still kept.
TEST(CameraModel, StoredSettingsGiveFirmwareNumbersExceptForKestroCameras) {
  CameraSettings s;
  s.setFirmwareTexts("ABC_V205_X", "ABC_V206_X");
  CMyCamera pallun("n", "u", "p");
  pallun.SetTypeCode("091");
  pallun.StoreSettings(s);
  EXPECT_EQ(pallun.currentFirmware, 205);
  EXPECT_EQ(pallun.latestFirmware, 206);
  s.setFirmwareTexts("ABC_X", "V207");  // no number in the first: it stays
  pallun.StoreSettings(s);
  EXPECT_EQ(pallun.currentFirmware, 205);
  EXPECT_EQ(pallun.latestFirmware, 207);
  ASSERT_TRUE(pallun.Settings());
  EXPECT_EQ(pallun.Settings()->currentFirmwareText(), "ABC_X");

  CMyCamera kestro("n", "u", "p");
  kestro.SetTypeCode("080");
  kestro.StoreSettings(s);
  EXPECT_EQ(kestro.latestFirmware, 0);
  EXPECT_TRUE(kestro.Settings());
}

// Without a library handle Rename changes nothing. With any nonzero handle the fake accepts, the
// name changes and the library sees exactly one "rename New" call.
TEST_F(CameraConnection, RenameNeedsLibraryObject) {
  CMyCamera cam("Old", "u", "p");
  cam.Rename("New");
  EXPECT_EQ(cam.DeviceName(), "Old");
  cam.cameraHandle = reinterpret_cast<VELMOR_HANDLE>(0x99);
  cam.Rename("New");
  EXPECT_EQ(cam.DeviceName(), "New");
  EXPECT_EQ(lib.Count("rename New"), 1);
}

// Each row gives the camera's connected flag before the message, the message (kind, link,
// channel), the state the library reports for the channel and whether a handle exists. It then
// expects the flag after, whether "show" and "disconnect" were called, and whether the pane heard
// of a change. The "connected" row (0 → 1 with link and channel 2, library state 2) shows once;
// the same message with library state 1 leaves the camera unconnected.
TEST_F(CameraConnection, StatusMessageDecisionTable) {
  struct Case {
    const char* name;
    int before, kind, link, channel, libState;
    bool handle;
    int after;
    bool show, disconnect, changed;
  } cases[] = {
      {"connected", 0, 0, 2, 2, 2, true, 1, true, false, true},
      {"channel up, object not", 0, 0, 2, 2, 1, true, 0, false, false, true},
      // The library's attempt retries these by itself: no stop that would start it over.
      {"channel lost", 1, 0, 2, 14, 2, true, 0, false, false, true},
      {"link timed out", 1, 0, 11, 0, 2, true, 0, false, false, true},
      {"link refused", 0, 0, 14, 1, 2, true, 0, false, false, true},
      {"still connecting", 0, 0, 1, 1, 1, true, 0, false, false, true},
      {"device report while up", 1, 1, 2, 2, 2, true, 1, false, false, false},
      {"device report, link gone", 1, 1, 3, 2, 2, true, 0, false, false, false},
      {"device report, channel down", 1, 1, 2, 1, 2, true, 0, false, false, true},
      {"no library object", 0, 0, 2, 2, 2, false, 0, false, false, true},
  };
  // Every row starts from an empty call record, so the counts below belong to this row's message
  // alone.
  for (const auto& c : cases) {
    lib.Reset();
    lib.channelState = c.libState;
    CMyCamera cam("n", "u", "p");
    cam.connected = c.before;
    cam.reconnectCounter = 10;  // a multiple of 10 keeps refreshing an idle pane
    if (c.handle) cam.cameraHandle = reinterpret_cast<VELMOR_HANDLE>(0x10);
    CameraSession session(cam);
    FakeView pane(0);
    session.Subscribe(pane);
    EXPECT_TRUE(session.HandleStatusMessage(Status(c.kind, c.link, c.channel)));
    EXPECT_EQ(cam.connected, c.after) << c.name;
    EXPECT_EQ(lib.Count("show"), c.show ? 1 : 0) << c.name;
    EXPECT_EQ(lib.Count("disconnect"), c.disconnect ? 1 : 0) << c.name;
    EXPECT_EQ(pane.Count("connection changed"), c.changed ? 1 : 0) << c.name;
    // Only a row that shows is checked for the counter: the show resets it from 10 to 0.
    if (c.show) {
      EXPECT_EQ(cam.reconnectCounter, 0) << c.name;
    }
    // Dropping the fake handle keeps the destructor from issuing its stopRecording, disconnect and
    // release calls on it.
    cam.cameraHandle = nullptr;
  }
}

// The quit message returns false, while each failure message returns true. Each failure raises one
// HUD error and one notice on every subscribed view, whether or not the view sits in the grid
// (index 3 and -1). Both microphone failures share one HUD text but give different notices.
TEST_F(CameraConnection, StatusMessagesOtherThanConnect) {
  CMyCamera cam("n", "u", "p");
  CameraSession session(cam);
  // Every view of the camera hears of its failures.
  FakeView pane(3), other(-1);
  session.Subscribe(pane);
  session.Subscribe(other);
  EXPECT_FALSE(session.HandleStatusMessage(ThreadMessage{kStatusQuit, 0, 0, {}}));
  // Records the HUD error ids raised while it exists, so the quit message above adds none.
  HudRecorder hud;
  EXPECT_TRUE(session.HandleStatusMessage(ThreadMessage{VELMOR_MSG_SPEAKER_FAILED, 0, 0, {}}));
  EXPECT_TRUE(session.HandleStatusMessage(ThreadMessage{VELMOR_MSG_MIC_FAILED, MIC_FAILURE_MISSING, 0, {}}));
  EXPECT_TRUE(session.HandleStatusMessage(ThreadMessage{VELMOR_MSG_MIC_FAILED, MIC_FAILURE_BUSY, 0, {}}));
  EXPECT_EQ(hud.ErrorIds(), (std::vector<int>{TextId::kSpeakerFailed, TextId::kMicrophoneFailed,
                                              TextId::kMicrophoneFailed}));
  const std::vector<std::string> expected{"speaker failed", "microphone failed", "microphone busy"};
  EXPECT_EQ(pane.Notices(), expected);
  EXPECT_EQ(other.Notices(), expected);
  // A view that left hears nothing more.
  session.Unsubscribe(other);
  session.HandleStatusMessage(ThreadMessage{VELMOR_MSG_SPEAKER_FAILED, 0, 0, {}});
  // Four: the three earlier failures plus this speaker failure, while the unsubscribed view stays
  // at three.
  EXPECT_EQ(pane.Notices().size(), 4u);
  EXPECT_EQ(other.Notices(), expected);
}

// A full disk says so; any other write error must not send the user to free space.
TEST_F(CameraConnection, AWriteErrorShowsItsReason) {
  struct Case {
    int error;
    int text;
  };
  // ENOSPC and EDQUOT give the disk-full text. EIO, EROFS and even 0 give the general
  // write-failure text. The errno rides in the message's second field, and the pane's notice
  // carries that raw number.
  const Case cases[] = {
      {ENOSPC, TextId::kDiskFullRecordingStopped},
      {EDQUOT, TextId::kDiskFullRecordingStopped},
      {EIO, TextId::kRecordingWriteFailed},
      {EROFS, TextId::kRecordingWriteFailed},
      {0, TextId::kRecordingWriteFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("errno " + std::to_string(c.error));
    CMyCamera cam("n", "u", "p");
    CameraSession session(cam);
    FakeView pane(3);
    session.Subscribe(pane);
    HudRecorder hud;
    EXPECT_TRUE(session.HandleStatusMessage(ThreadMessage{VELMOR_MSG_RECORD_FAILED, uintptr_t(c.error), 0, {}}));
    EXPECT_EQ(hud.ErrorIds(), (std::vector<int>{c.text}));
    EXPECT_EQ(pane.Count("recording failed " + std::to_string(c.error)), 1);
  }
}

// A camera refused for a changed key is marked for the pane until a later
// connection record (a new attempt, a success) clears the mark.
TEST_F(CameraConnection, AChangedIdentityIsMarkedUntilTheNextAttempt) {
  // An identity-changed record sets the mark, clears connected and tells the pane. A later
  // connecting record clears the mark again.
  CMyCamera cam("n", "u", "p");
  cam.cameraHandle = reinterpret_cast<VELMOR_HANDLE>(0x10);
  CameraSession session(cam);
  FakeView pane(0);
  session.Subscribe(pane);
  session.HandleStatusMessage(Status(STATUS_KIND_CONNECTION, CONNECTION_STATE_IDENTITY_CHANGED, 0));
  EXPECT_EQ(cam.identityChanged.load(), 1);
  EXPECT_EQ(cam.connected.load(), 0);
  EXPECT_GE(pane.Count("connection changed"), 1);
  session.HandleStatusMessage(Status(STATUS_KIND_CONNECTION, CONNECTION_STATE_CONNECTING, 0));
  EXPECT_EQ(cam.identityChanged.load(), 0);
  cam.cameraHandle = nullptr;
}

// A connected status asks for nothing, but a status with channel 14 while the camera is connected
// and recording asks the pane to stop recording, exactly once.
TEST_F(CameraConnection, LosingTheConnectionStopsARecording) {
  CMyCamera cam("n", "u", "p");
  cam.cameraHandle = reinterpret_cast<VELMOR_HANDLE>(0x10);
  cam.connected = 1;
  cam.recording = 1;
  CameraSession session(cam);
  FakeView pane(0);
  session.Subscribe(pane);
  session.HandleStatusMessage(Status(0, 2, 2));
  EXPECT_EQ(pane.Count("stop recording"), 0);
  session.HandleStatusMessage(Status(0, 2, 14));
  EXPECT_EQ(pane.Count("stop recording"), 1);
  cam.cameraHandle = nullptr;
}

// Counts the calls of one tick.
struct Tick { int disconnects, connects; };

// A camera whose attempt is over (stopped, or ended by a wrong password or
// unknown UID) is stopped and connected again every 31 ticks; one whose
// attempt runs is left to the library's own retry schedule.
TEST_F(CameraConnection, PollRestartsOnlyAttemptsThatAreOver) {
  // Each case runs 70 ticks, each on a fresh call record, and notes the ticks that stopped or
  // connected. For an attempt that is over, the stops fall on ticks 1, 32 and 63 (31 apart), and
  // each connect follows two ticks later: 3, 34, 65. States where the library's attempt still runs
  // produce no calls at all.
  struct Case {
    int libState;
    std::vector<int> connects, disconnects;
  };
  const std::vector<int> none;
  const Case cases[] = {
      {CONNECTION_STATE_NONE, {3, 34, 65}, {1, 32, 63}},
      {CONNECTION_STATE_WRONG_PASSWORD, {3, 34, 65}, {1, 32, 63}},
      {CONNECTION_STATE_UNKNOWN_UID, {3, 34, 65}, {1, 32, 63}},
      {CONNECTION_STATE_IDENTITY_CHANGED, {3, 34, 65}, {1, 32, 63}},
      {CONNECTION_STATE_CONNECTING, none, none},
      {CONNECTION_STATE_DISCONNECTED, none, none},
      {CONNECTION_STATE_TIMEOUT, none, none},
      {CONNECTION_STATE_REFUSED, none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("library state " + std::to_string(c.libState));
    CCameraList list;
    CMyCamera& cam = list.Append(std::make_unique<CMyCamera>("n", "u", "p"));
    cam.videoWndIndex = 0;
    cam.cameraHandle = reinterpret_cast<VELMOR_HANDLE>(0x10);
    std::vector<int> connectTicks, disconnectTicks;
    for (int t = 1; t <= 70; ++t) {
      lib.Reset();
      lib.channelState = c.libState;
      ReconnectPollTick(list, nullptr);
      if (lib.Count("connect")) connectTicks.push_back(t);
      if (lib.Count("disconnect")) disconnectTicks.push_back(t);
    }
    EXPECT_EQ(connectTicks, c.connects);
    EXPECT_EQ(disconnectTicks, c.disconnects);
    cam.cameraHandle = nullptr;
  }
}

// A user's retry hurries a running attempt in the library; a camera without
// one is connected by the poll's next tick.
TEST_F(CameraConnection, RetryNowHurriesTheLibraryOrThePoll) {
  // Statics, because the hook assigned below is a capture-free lambda; `retries` is reset since a
  // static keeps its value across repeated runs.
  static int retries = 0;
  static int running = 1;
  retries = 0;
  // The hook's return value tells RetryNow whether the library still has an attempt running; 1
  // here, 0 from the fourth retry on.
  CameraApi().cameraRetryNow = [](VELMOR_HANDLE) { ++retries; return running; };
  CCameraList list;
  CMyCamera& cam = list.Append(std::make_unique<CMyCamera>("n", "u", "p"));
  cam.videoWndIndex = 0;
  cam.RetryNow();
  EXPECT_EQ(retries, 0) << "no library object";
  cam.cameraHandle = reinterpret_cast<VELMOR_HANDLE>(0x10);
  cam.connected = 1;
  cam.RetryNow();
  EXPECT_EQ(retries, 0) << "a connected camera is left alone";
  cam.connected = 0;
  // A counter of 9 shows that a retry the library accepts leaves the poll's counter untouched.
  cam.reconnectCounter = 9;
  cam.RetryNow();
  EXPECT_EQ(retries, 1);
  EXPECT_EQ(cam.reconnectCounter, 9) << "the library's attempt tries at once";
  running = 0;
  cam.RetryNow();
  lib.Reset();
  lib.channelState = CONNECTION_STATE_NONE;
  ReconnectPollTick(list, nullptr);
  EXPECT_EQ(lib.Count("connect"), 1) << "no attempt runs: the next tick connects";
  cam.cameraHandle = nullptr;
}

// "up" is placed, connected, recording and holds a handle. "idle" has no pane index set, and
// "noObject" is placed but has no password and no handle. Forty ticks make no library call: up's
// counter stays 0 while recordSeconds rises by one per tick to 40, and idle's counter is cleared
// from 7.
TEST_F(CameraConnection, PollLeavesConnectedAndUnplacedCamerasAlone) {
  CCameraList list;
  CMyCamera& up = list.Append(std::make_unique<CMyCamera>("a", "u1", "p"));
  up.videoWndIndex = 0;
  up.connected = 1;
  up.recording = 1;
  up.cameraHandle = reinterpret_cast<VELMOR_HANDLE>(0x10);
  CMyCamera& idle = list.Append(std::make_unique<CMyCamera>("b", "u2", "p"));
  idle.reconnectCounter = 7;
  CMyCamera& noObject = list.Append(std::make_unique<CMyCamera>("c", "u3", ""));
  noObject.videoWndIndex = 1;
  for (int t = 0; t < 40; ++t) ReconnectPollTick(list, nullptr);
  EXPECT_TRUE(lib.Calls().empty());
  EXPECT_EQ(up.reconnectCounter, 0);
  EXPECT_EQ(up.recordSeconds, 40);
  EXPECT_EQ(idle.reconnectCounter, 0);

  // A link that drops under a camera still marked connected is the
  // library's to retry; an attempt that is over is cut at once.
  lib.channelState = CONNECTION_STATE_DISCONNECTED;
  ReconnectPollTick(list, nullptr);
  EXPECT_EQ(lib.Count("disconnect"), 0);
  lib.channelState = CONNECTION_STATE_NONE;
  ReconnectPollTick(list, nullptr);
  EXPECT_EQ(lib.Count("disconnect"), 1);
  EXPECT_EQ(up.connected, 1);  // the next status message decides
  up.cameraHandle = nullptr;
}

// The list the poll walks, for the stop below that looks at it from another thread.
CCameraList* polledList = nullptr;
// Globals, because the stop hook below is a capture-free lambda; the count is atomic because the
// hook runs on whichever thread calls it.
std::atomic<int> stopsWithListFree{0};

// The list is static so that a detached helper thread, still blocked in Size(), never outlives it.
// The stop hook gives another thread up to 3000 × 10 ms = 30 s to read the list. It counts one
// success only if that read finished while the poll was still inside the stop.
TEST_F(CameraConnection, PollStopsAndConnectsOutsideTheListLock) {
  static CCameraList list;
  polledList = &list;
  CMyCamera& cam = list.Append(std::make_unique<CMyCamera>("n", "u", "p"));
  cam.videoWndIndex = 0;
  cam.cameraHandle = reinterpret_cast<VELMOR_HANDLE>(0x10);
  lib.channelState = CONNECTION_STATE_NONE;  // no attempt runs: the poll stops and restarts it
  // A stop waits for camera threads; meanwhile another thread (the tree on
  // the user-interface thread) must still get the list.
  CameraApi().cameraStopAndDisconnect = [](VELMOR_HANDLE) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread other([done] {
      // Reading the size needs the list itself; if the poll held the list while stopping, this
      // call would block until the poll let go.
      polledList->Size();
      *done = true;
    });
    for (int i = 0; i < 3000 && !*done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (*done) {
      ++stopsWithListFree;
      other.join();
    } else {
      other.detach();  // it ends when the poll lets the list go
    }
  };
  ReconnectPollTick(list, nullptr);
  EXPECT_EQ(stopsWithListFree, 1);
  cam.cameraHandle = nullptr;
  list.Clear();
}

// The second argument is asked whether the walk may go on. Here it answers true the first time and
// false the second, so only the first of three cameras is ticked: counters {0, 5, 5}.
TEST_F(CameraConnection, PollWalkEndsWhenTheTimerStops) {
  CCameraList list;
  for (int i = 0; i < 3; ++i) list.Append(std::make_unique<CMyCamera>("n", "u" + std::to_string(i), "p"));
  int asked = 0;
  // ForEach's callback returns true to go on to the next camera.
  list.ForEach([](CMyCamera& c) { c.reconnectCounter = 5; return true; });
  ReconnectPollTick(list, [&] { return ++asked < 2; });
  std::vector<int> counters;
  list.ForEach([&](CMyCamera& c) { counters.push_back(c.reconnectCounter); return true; });
  EXPECT_EQ(counters, (std::vector<int>{0, 5, 5}));
}

// Attaching a placed camera gives the pane the camera and the session, sets the camera's pane
// index to 4 and inPane to 1, resets the battery level while keeping isHD, and opens a status
// mailbox. The library sees the calls in this order: create, the registrations, connect, start.
TEST_F(CameraConnection, AttachCreatesConnectsAndInstallsCallbacks) {
  CMyCamera cam("n", "uid", "pw");
  cam.isHD = 1;
  cam.batteryLevel = 50;
  CCameraList cameras;
  CameraSessions sessions(cameras, nullptr);
  FakeView pane(4);
  sessions.Attach(pane, cam, false);
  EXPECT_EQ(pane.Camera(), &cam);
  ASSERT_NE(sessions.Find(cam), nullptr);
  EXPECT_EQ(pane.Session(), sessions.Find(cam));
  EXPECT_EQ(cam.videoWndIndex, 4);
  EXPECT_EQ(cam.inPane, 1);
  EXPECT_EQ(cam.batteryLevel, 0);
  EXPECT_EQ(cam.isHD, 1);
  EXPECT_NE(sessions.Find(cam)->StatusMailbox(), 0u);
  EXPECT_EQ(lib.Calls(), (std::vector<std::string>{"create", "reg status", "reg extra", "set slot",
                                                   "reg picture", "reg frameInfo", "reg ioctrl",
                                                   "connect", "start"}));
  EXPECT_EQ(pane.Count("attached"), 1);
  sessions.Detach(pane, false);
  EXPECT_EQ(sessions.Find(cam), nullptr);
}

// With an empty password the camera is only marked as in a pane. No library object and no mailbox
// are made, and detaching clears the mark.
TEST_F(CameraConnection, AttachWithoutPasswordCreatesNothing) {
  CMyCamera cam("n", "uid", "");
  CCameraList cameras;
  CameraSessions sessions(cameras, nullptr);
  FakeView pane(0);
  sessions.Attach(pane, cam, false);
  EXPECT_TRUE(lib.Calls().empty());
  EXPECT_EQ(cam.inPane, 1);
  EXPECT_EQ(sessions.Find(cam)->StatusMailbox(), 0u);
  sessions.Detach(pane, false);
  EXPECT_EQ(cam.inPane, 0);
}

// A detach and attach that both keep move only the subscription. The session pointer, the four
// flags (sum 4) and the mailbox survive, the pane index becomes 1, and the library sees no call.
TEST_F(CameraConnection, MoveWithKeepKeepsConnectionRecordingAndSound) {
  CMyCamera cam("n", "uid", "pw");
  CCameraList cameras;
  CameraSessions sessions(cameras, nullptr);
  FakeView from(0), to(1);
  sessions.Attach(from, cam, false);
  CameraSession* session = sessions.Find(cam);
  cam.connected = cam.recording = cam.listening = cam.speaking = 1;
  lib.Reset();
  sessions.Detach(from, true);
  sessions.Attach(to, cam, true);
  EXPECT_EQ(from.Camera(), nullptr);
  EXPECT_EQ(to.Camera(), &cam);
  EXPECT_EQ(sessions.Find(cam), session) << "the subscription moves, not the session";
  EXPECT_EQ(cam.videoWndIndex, 1);
  EXPECT_EQ(cam.connected + cam.recording + cam.listening + cam.speaking, 4);
  EXPECT_TRUE(lib.Calls().empty()) << "the library saw nothing of the move";
  EXPECT_NE(session->StatusMailbox(), 0u);
  sessions.Detach(to, false);
}

// Exchange swaps the cameras and their pane indices without touching the library. Notices then
// follow the camera: a's speaker failure reaches only `second`. Exchanging with an empty view
// moves b there (index 2) and leaves `first` empty.
TEST_F(CameraConnection, ExchangeSwapsWhatTwoViewsShow) {
  CMyCamera a("a", "uid-a", "pw"), b("b", "uid-b", "pw");
  CCameraList cameras;
  CameraSessions sessions(cameras, nullptr);
  FakeView first(0), second(1);
  sessions.Attach(first, a, false);
  sessions.Attach(second, b, false);
  lib.Reset();
  sessions.Exchange(first, second);
  EXPECT_EQ(first.Camera(), &b);
  EXPECT_EQ(second.Camera(), &a);
  EXPECT_EQ(a.videoWndIndex, 1);
  EXPECT_EQ(b.videoWndIndex, 0);
  EXPECT_TRUE(lib.Calls().empty());
  // Each session tells only the view that shows it now.
  HudRecorder hud;
  sessions.Find(a)->HandleStatusMessage(ThreadMessage{VELMOR_MSG_SPEAKER_FAILED, 0, 0, {}});
  EXPECT_EQ(second.Notices(), (std::vector<std::string>{"speaker failed"}));
  EXPECT_TRUE(first.Notices().empty());
  // With an empty view the camera simply moves.
  FakeView empty(2);
  sessions.Exchange(first, empty);
  EXPECT_EQ(first.Camera(), nullptr);
  EXPECT_EQ(empty.Camera(), &b);
  EXPECT_EQ(b.videoWndIndex, 2);
  sessions.Detach(second, false);
  sessions.Detach(empty, false);
  EXPECT_EQ(sessions.OpenCount(), 0u);
}

// One camera watched by two views (the grid and a second window) has one
// link; it closes only when the last view lets go.
TEST_F(CameraConnection, TwoViewsShareOneLink) {
  // The second view reuses the session: one create, one connect, a view count of 2. The window's
  // index -1 leaves the camera's pane index at the grid's 0. The link is cut only when the last
  // view detaches.
  CMyCamera cam("n", "uid", "pw");
  CCameraList cameras;
  CameraSessions sessions(cameras, nullptr);
  FakeView grid(0), window(-1);
  sessions.Attach(grid, cam, false);
  sessions.Attach(window, cam, false);
  EXPECT_EQ(lib.Count("create"), 1);
  EXPECT_EQ(lib.Count("connect"), 1);
  EXPECT_EQ(grid.Session(), window.Session());
  EXPECT_EQ(grid.Session()->ViewCount(), 2u);
  EXPECT_EQ(cam.videoWndIndex, 0) << "a view outside the grid names no pane";
  HudRecorder hud;
  grid.Session()->HandleStatusMessage(ThreadMessage{VELMOR_MSG_SPEAKER_FAILED, 0, 0, {}});
  EXPECT_EQ(grid.Notices().size(), 1u);
  EXPECT_EQ(window.Notices().size(), 1u);
  sessions.Detach(grid, false);
  EXPECT_EQ(lib.Count("disconnect"), 0) << "the window still watches";
  EXPECT_EQ(sessions.OpenCount(), 1u);
  sessions.Detach(window, false);
  EXPECT_EQ(lib.Count("disconnect"), 1);
  EXPECT_EQ(sessions.OpenCount(), 0u);
}

// A closing detach clears every callback and the slot first, then stops recording, disconnects and
// releases. The handle is then null, the settings are gone, connected, recording, the counter and
// inPane are all 0, and the pane index is -1.
TEST_F(CameraConnection, DetachClosesInOrderAndFreesSettings) {
  CMyCamera cam("n", "uid", "pw");
  CCameraList cameras;
  CameraSessions sessions(cameras, nullptr);
  FakeView pane(2);
  sessions.Attach(pane, cam, false);
  cam.StoreSettings(CameraSettings());
  cam.connected = cam.recording = 1;
  cam.reconnectCounter = 5;
  lib.Reset();
  sessions.Detach(pane, false);
  EXPECT_EQ(lib.Calls(), (std::vector<std::string>{
                             "clear delegate", "clear status", "clear extra", "clear ioctrl",
                             "clear frameInfo", "clear frame", "clear picture", "clear timeline",
                             "clear record", "clear audioFrame", "clear audio", "clear slot",
                             "stopRecording", "disconnect", "release"}));
  EXPECT_EQ(cam.cameraHandle.load(), nullptr);
  EXPECT_FALSE(cam.Settings());
  EXPECT_EQ(cam.connected + cam.recording + cam.reconnectCounter + cam.inPane, 0);
  EXPECT_EQ(cam.videoWndIndex, -1);
  EXPECT_EQ(pane.Count("detached"), 1);
  EXPECT_EQ(pane.Camera(), nullptr);
}

// The message goes through the session's own status thread, so the result arrives asynchronously
// and the test waits for the flag rather than reading it at once.
TEST_F(CameraConnection, StatusThreadRunsTheDecisionTable) {
  CMyCamera cam("n", "uid", "pw");
  CCameraList cameras;
  CameraSessions sessions(cameras, nullptr);
  FakeView pane(0);
  sessions.Attach(pane, cam, false);
  ASSERT_TRUE(PostThreadMessageTo(sessions.Find(cam)->StatusMailbox(), Status(0, 2, 2)));
  EXPECT_TRUE(WaitUntil([&] { return cam.connected == 1; }));
  sessions.Detach(pane, false);
}

// The registry closes what is still open when it goes (exit with a camera
// that was only moving).
TEST_F(CameraConnection, RegistryClosesWhatIsLeftOpen) {
  // The camera is declared outside the scope so that it outlives the registry. A keeping detach
  // leaves one session open, and destroying the registry then releases it once and clears the
  // handle.
  CMyCamera cam("n", "uid", "pw");
  {
    CCameraList cameras;
    CameraSessions sessions(cameras, nullptr);
    FakeView pane(0);
    sessions.Attach(pane, cam, false);
    sessions.Detach(pane, true);
    EXPECT_EQ(sessions.OpenCount(), 1u);
    lib.Reset();
  }
  EXPECT_EQ(lib.Count("release"), 1);
  EXPECT_EQ(cam.cameraHandle.load(), nullptr);
}

// With a handle still held, the destructor's last three library calls are stopRecording,
// disconnect and release, in that order.
TEST_F(CameraConnection, DestructorClosesAHeldObject) {
  {
    CMyCamera cam("n", "uid", "pw");
    cam.cameraHandle = reinterpret_cast<VELMOR_HANDLE>(0x10);
  }
  auto calls = lib.Calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[calls.size() - 3], "stopRecording");
  EXPECT_EQ(calls[calls.size() - 2], "disconnect");
  EXPECT_EQ(calls.back(), "release");
}

// FindByUid matches case-sensitively and returns the first of two cameras sharing a UID; the empty
// UID finds nothing. An identity resolves only while its camera is in the list: after Remove,
// WithCamera returns false without calling the callback. New cameras get new identities even when
// reusing the freed address, and identity 0 belongs to nullptr.
TEST(CameraListTest, FindByUidIsExactAndIdentitiesResolveOnlyLiveCameras) {
  CCameraList list;
  CMyCamera& a = list.Append(std::make_unique<CMyCamera>("a", "ABC", "p"));
  list.Append(std::make_unique<CMyCamera>("b", "ABC", "p"));
  EXPECT_EQ(list.FindByUid("ABC"), &a);
  EXPECT_EQ(list.FindByUid("abc"), nullptr);
  EXPECT_EQ(list.FindByUid(""), nullptr);
  int64_t id = CCameraList::IdentityOf(&a);
  EXPECT_TRUE(list.WithCamera(id, [](CMyCamera&) {}));
  EXPECT_EQ(list.FindByIdentity(id), &a);
  list.Remove(&a);
  EXPECT_FALSE(list.WithCamera(id, [](CMyCamera&) { FAIL() << "followed a removed camera"; }));
  EXPECT_EQ(list.Size(), 1u);
  // Cameras made after it, wherever they are allocated (often at the freed
  // address), never answer to the removed camera's identity.
  for (int i = 0; i < 20; ++i) {
    CMyCamera& next = list.Append(std::make_unique<CMyCamera>("c", "ABC", "p"));
    EXPECT_NE(CCameraList::IdentityOf(&next), id);
    EXPECT_EQ(list.FindByIdentity(id), nullptr);
    EXPECT_EQ(list.FindByIdentity(CCameraList::IdentityOf(&next)), &next);
    list.Remove(&next);
  }
  EXPECT_EQ(list.FindByIdentity(0), nullptr);
  EXPECT_EQ(CCameraList::IdentityOf(nullptr), 0);
}

TEST(CameraListTest, DeviceEntriesBecomeCamerasAndRows) {
  // The database file is removed first so that each run starts from an empty file; std::remove
  // simply fails when there is none.
  std::string path = std::string(std::getenv("HOME")) + "/entries.db";
  std::remove(path.c_str());
  CCameraDB db(path);
  // Both entries become cameras and rows. Type code "080" gives kind 8 and "168" gives model index
  // 18, as in the type table. The stored rows map "Shed" to UID-B, and UID-A gets pane index -1.
  DeviceEntry own{"Porch", "pw1", "UID-A", 0, 8, 1, "080"};
  DeviceEntry shared{"Shed", "pw2", "UID-B", 1, 168, 0, "168"};
  CCameraList list;
  AddCamerasFromDeviceEntries({own, shared}, list, &db, "me@ravik.test", nullptr);
  ASSERT_EQ(list.Size(), 2u);
  CMyCamera* a = list.FindByUid("UID-A");
  CMyCamera* b = list.FindByUid("UID-B");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->DeviceName(), "Porch");
  EXPECT_EQ(a->devicePass, "pw1");
  EXPECT_EQ(a->kind, 8);
  EXPECT_EQ(a->ownerFlag, 1);
  EXPECT_EQ(b->modelIndex, 18);
  EXPECT_EQ(b->ownerFlag, 0);
  EXPECT_EQ(b->hiddenFlag, 0);
  EXPECT_EQ(db.GetUidByName("Shed"), "UID-B");
  EXPECT_EQ(db.GetVideoWndIndex("UID-A"), -1);
}

}  // namespace

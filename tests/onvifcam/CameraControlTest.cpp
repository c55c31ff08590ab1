// One camera's controls against a moving camera on loopback: a hold sends
// one move and one stop whatever the key repeats, a quick tap's stop never
// overtakes its move, presets round trip, the clock is set, and a camera
// hours off or with another password is told apart.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <optional>

#include "PtzCamera.h"
#include "onvifcam/CameraControls.h"
#include "onvifcam/MoveDirections.h"
#include "support/QtCoreTestEnvironment.h"
#include "support/QtWaitUntil.h"

namespace {

using namespace std::chrono_literals;
using onvif::CallError;
using onvifcam::CallResult;
using onvifcam::CameraControl;
using onvifcam::MoveDirection;
using onvifcam_test::PtzCamera;
using onvifcam_test::PtzCameraOptions;

// Registering at static initialisation sets up the Qt core environment before any test; the
// variable exists only to run the call, and the pointer goes to GoogleTest.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtCoreTestEnvironment("onvifcam_tests"));

onvif::Credentials Admin(std::string password = "secret") { return {"admin", std::move(password)}; }

// Turns a callback-style call into a blocking one: start receives a callback that stores the
// answer, and events spin until it arrives; if it never does, kUnreachable is returned.
CallResult Wait(const std::function<void(std::function<void(const CallResult&)>)>& start) {
  std::optional<CallResult> result;
  start([&](const CallResult& answer) { result = answer; });
  EXPECT_TRUE(WaitUntilWithEvents([&] { return result.has_value(); }));
  CallResult missing;
  missing.error = CallError::kUnreachable;
  return result.value_or(missing);
}

TEST(CameraControl, AHoldSendsOneMoveAndOneStopWhateverTheKeyRepeats) {
  struct Case {
    const char* what;
    int repeats;             // presses while held: a key's auto-repeat
    bool releaseBeforeReply;  // a quick tap: released while the move is in flight
  };
  const Case cases[] = {
      {"one press, one release", 0, false},
      {"a held key repeating", 25, false},
      {"a quick tap", 0, true},
      {"a quick tap with repeats", 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtzCamera camera({});
    // Holding the move's answer for 300 ms makes the release happen while ContinuousMove is still
    // in flight.
    if (c.releaseBeforeReply) camera.DelayAnswers("ContinuousMove", 300ms);
    CameraControl control(camera.DeviceUrl(), Admin());
    ASSERT_TRUE(Wait([&](auto done) { control.Learn(done); }).ok());
    control.StartMove(onvifcam::VelocityFor(MoveDirection::kLeft));
    if (!c.releaseBeforeReply) {
      // In the held cases the move must reach the camera before repeats and the release, so those
      // happen mid-hold.
      ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.Count("ContinuousMove") == 1; }));
    }
    // Repeats while held must send no further ContinuousMove.
    for (int i = 0; i < c.repeats; ++i) control.StartMove(onvifcam::VelocityFor(MoveDirection::kLeft));
    control.StopMove();
    control.StopMove();  // a second release (the key's, then the window's) owes nothing
    // Waiting for MaybeMoving to clear as well as for the Stop means no request is owed once the
    // log is checked.
    ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.Count("Stop") == 1 && !control.MaybeMoving(); }));
    // The exact log shows a single move and a single stop, and in the tap cases that the stop came
    // after the move.
    EXPECT_EQ(camera.PtzLog(), (std::vector<std::string>{"ContinuousMove", "Stop"}));
    // The safety net: the camera stops by itself should the Stop be lost.
    EXPECT_EQ(camera.LastMoveTimeout(), "PT8.000S");
  }
}

// A press before Learn has been called must still move the camera, with the control learning the
// camera first.
TEST(CameraControl, APressBeforeTheCameraIsLearntWaitsForIt) {
  PtzCamera camera({});
  CameraControl control(camera.DeviceUrl(), Admin());
  control.StartMove(onvifcam::VelocityFor(MoveDirection::kZoomIn));
  ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.Count("ContinuousMove") == 1; }));
  control.StopMove();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.Count("Stop") == 1; }));

  // Released before the camera was learnt: the camera was never told to move.
  PtzCamera slow({});
  // Delaying GetProfiles keeps learning unfinished while the key is pressed and released.
  slow.DelayAnswers("GetProfiles", 300ms);
  CameraControl tapped(slow.DeviceUrl(), Admin());
  tapped.StartMove(onvifcam::VelocityFor(MoveDirection::kUp));
  tapped.StopMove();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return tapped.learnState() == onvifcam::LearnState::kLearnt; }));
  // The log records Stop as well as ContinuousMove, so an empty log means neither was sent once
  // learning ended.
  EXPECT_TRUE(slow.PtzLog().empty());
}

TEST(CameraControl, ACameraHoursOffMovesOnTheFirstTry) {
  // The fake camera refuses tokens more than 5 s off its own clock, so no refused request at
  // either offset means the control learnt the camera's time before signing its first call.
  for (const auto offset : {5h, -72h}) {
    PtzCamera camera({.clockOffset = offset});
    CameraControl control(camera.DeviceUrl(), Admin());
    control.StartMove(onvifcam::VelocityFor(MoveDirection::kRight));
    ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.Count("ContinuousMove") == 1; }));
    control.StopMove();
    ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.Count("Stop") == 1; }));
    EXPECT_EQ(camera.refusedRequests(), 0);
    // The clock is reported off while the password is not reported refused, so an hours-off camera
    // is not taken for a wrong password.
    EXPECT_TRUE(control.ClockOff());
    EXPECT_FALSE(control.PasswordRefused());
  }
}

// Another password gives kWrongPassword; a main profile without a PTZ configuration gives kFault.
TEST(CameraControl, FailuresReachTheHookAndLeaveNothingOwed) {
  struct Case {
    const char* what;
    PtzCameraOptions options;
    CallError expected;
  };
  const Case cases[] = {
      {"another password", {.password = "other"}, CallError::kWrongPassword},
      {"a main profile without PTZ", {.mainHasPtz = false}, CallError::kFault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtzCamera camera(c.options);
    CameraControl control(camera.DeviceUrl(), Admin());
    std::optional<CallResult> failure;
    control.SetFailureHook([&](const CallResult& result) { failure = result; });
    control.StartMove(onvifcam::VelocityFor(MoveDirection::kDown));
    ASSERT_TRUE(WaitUntilWithEvents([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->error, c.expected);
    EXPECT_EQ(control.PasswordRefused(), c.expected == CallError::kWrongPassword);
    // After the failure nothing is held, a later StopMove leaves nothing moving, and no move or
    // stop ever reached the camera.
    EXPECT_FALSE(control.Held());
    control.StopMove();
    EXPECT_FALSE(control.MaybeMoving());
    EXPECT_TRUE(camera.PtzLog().empty());
  }
}

TEST(CameraControl, PresetsRoundTrip) {
  PtzCamera camera({});
  CameraControl control(camera.DeviceUrl(), Admin());
  std::string token;
  ASSERT_TRUE(Wait([&](auto done) {
                // The callback copies done by value and takes the token by reference, so it can be
                // called after this lambda returns.
                control.SavePreset("Gate & drive", [&token, done](const CallResult& r, std::string t) {
                  token = std::move(t);
                  done(r);
                });
              }).ok());
  // The fake camera stores the name as a regex captured it from the XML, so it stays escaped.
  EXPECT_EQ(camera.Presets().at(token), "Gate &amp; drive");  // as it went on the wire

  std::vector<onvif::PtzPreset> listed;
  ASSERT_TRUE(Wait([&](auto done) {
                control.ListPresets([&listed, done](const CallResult& r, std::vector<onvif::PtzPreset> p) {
                  listed = std::move(p);
                  done(r);
                });
              }).ok());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].token, token);
  // Listing returns the unescaped name, since the camera echoes the escaped text and the client
  // decodes it.
  EXPECT_EQ(listed[0].name, "Gate & drive");

  ASSERT_TRUE(Wait([&](auto done) { control.GoToPreset(token, done); }).ok());
  EXPECT_EQ(camera.LastPresetGoneTo(), token);
  ASSERT_TRUE(Wait([&](auto done) { control.GoHome(done); }).ok());
  ASSERT_TRUE(Wait([&](auto done) { control.RemovePreset(token, done); }).ok());
  EXPECT_TRUE(camera.Presets().empty());
  // A preset another client removed meanwhile: the camera's reason is shown.
  const CallResult gone = Wait([&](auto done) { control.GoToPreset(token, done); });
  EXPECT_EQ(gone.error, CallError::kFault);
  EXPECT_EQ(gone.fault.reason, "No such preset");
}

TEST(CameraControl, SynchronisingSetsTheCameraClock) {
  PtzCamera camera({.clockOffset = -3h});
  CameraControl control(camera.DeviceUrl(), Admin());
  // CheckClock only learns the offset; the camera's clock stays three hours behind.
  ASSERT_TRUE(Wait([&](auto done) { control.CheckClock(done); }).ok());
  EXPECT_TRUE(control.ClockOff());
  EXPECT_LT(control.ClockOffset(), -2h);

  ASSERT_TRUE(Wait([&](auto done) { control.SyncClock(done); }).ok());
  // SetSystemDateAndTime is sent in whole seconds, so the camera lands within a small margin of
  // local time, not exactly on it.
  EXPECT_LE(std::chrono::abs(camera.ClockOffset()), 2s);
  EXPECT_FALSE(control.ClockOff());
  // No request was refused before or after the change, so the signed time stamps followed the
  // camera's clock throughout.
  EXPECT_EQ(camera.refusedRequests(), 0);
}

TEST(CameraControls, AChangedCameraStopsItsOldControlFirst) {
  PtzCamera camera({});
  onvifcam::CameraControls controls;
  const onvifcam::CameraAddress address{camera.DeviceUrl(), Admin()};
  // The same id and address give back the same control; an empty address gives none.
  CameraControl* control = controls.For("cam-1", address);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(controls.For("cam-1", address), control);
  EXPECT_EQ(controls.For("rtsp-only", {}), nullptr);

  control->StartMove(onvifcam::VelocityFor(MoveDirection::kUp));
  ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.Count("ContinuousMove") == 1; }));
  // QPointer turns null once the old control is deleted, which shows it was destroyed, not merely
  // replaced in the map.
  QPointer<CameraControl> old(control);
  // A changed password counts as a changed address: a new control comes back at once while the old
  // one sends its Stop and is then deleted.
  CameraControl* renewed = controls.For("cam-1", {camera.DeviceUrl(), Admin("changed")});
  EXPECT_NE(renewed, nullptr);
  ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.Count("Stop") == 1 && old.isNull(); }));

  // Forgotten while turning: stopped, then gone.
  renewed = controls.For("cam-1", address);
  renewed->StartMove(onvifcam::VelocityFor(MoveDirection::kDown));
  ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.Count("ContinuousMove") == 2; }));
  // Forget removes the control from lookup at once, yet its Stop still reaches the camera
  // afterwards.
  controls.Forget("cam-1");
  EXPECT_EQ(controls.Find("cam-1"), nullptr);
  ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.Count("Stop") == 2; }));
}

TEST(CameraControls, StopAllEndsEveryHold) {
  PtzCamera first({}), second({});
  onvifcam::CameraControls controls;
  for (auto* camera : {&first, &second}) {
    // Each camera's device URL doubles as its id, so the two controls are separate entries.
    controls.For(camera->DeviceUrl(), {camera->DeviceUrl(), Admin()})
        ->StartMove(onvifcam::VelocityFor(MoveDirection::kZoomOut));
  }
  ASSERT_TRUE(WaitUntilWithEvents([&] { return first.Count("ContinuousMove") == 1 && second.Count("ContinuousMove") == 1; }));
  controls.StopAll();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return first.Count("Stop") == 1 && second.Count("Stop") == 1; }));
}

}  // namespace

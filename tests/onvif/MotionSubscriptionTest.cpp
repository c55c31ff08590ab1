// Motion from a camera's event service over a real subscription on
// loopback: only changes reported, renewed in time, made again after a
// reboot, and a camera that is gone retried ever less often.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <vector>

#include "FakeOnvifCamera.h"
#include "onvif/MotionSubscription.h"
#include "support/QtWaitUntil.h"

namespace {

using namespace std::chrono_literals;
using onvif::MotionSubscription;
using onvif::MotionSubscriptionTiming;
using onvif::SubscriptionState;
using onvif_test::FakeOnvifCamera;

// Holds a subscription together with every motion value its callback delivered, in arrival order,
// so that tests can wait on the count and compare the whole sequence.
struct Watch {
  std::unique_ptr<MotionSubscription> subscription;
  std::vector<bool> changes;
};

// Points the events address at the fake camera's events path and starts the subscription at once.
// The Watch is allocated on the heap so that the raw pointer captured by the callback stays valid
// when the unique_ptr is returned to the caller.
std::unique_ptr<Watch> Subscribe(const FakeOnvifCamera& camera, MotionSubscriptionTiming timing) {
  auto watch = std::make_unique<Watch>();
  onvif::ServiceAddresses services;
  services.events = camera.BaseUrl() + "/onvif/events";
  watch->subscription = std::make_unique<MotionSubscription>(camera.DeviceUrl(), onvif::Credentials{"admin", "secret"},
                                                             services, timing);
  // Each callback appends one value, so the tests read changes.size() as the number of state
  // transitions reported so far.
  watch->subscription->Start([w = watch.get()](bool motion) { w->changes.push_back(motion); });
  return watch;
}

TEST(MotionSubscription, OnlyChangesOfTheMotionStateAreReported) {
  // The three-hour clock offset on the fake camera is what the refusedRequests check at the end of
  // this test depends on.
  FakeOnvifCamera camera({.clockOffset = 3h});
  auto watch = Subscribe(camera, {.pullWait = 1s});
  ASSERT_TRUE(WaitUntilWithEvents([&] { return watch->subscription->State() == SubscriptionState::kRunning; }));
  // Two identical true pushes must yield a single entry, because the second one repeats a state
  // that has already been reported.
  camera.PushMotion(true);
  camera.PushMotion(true);
  ASSERT_TRUE(WaitUntilWithEvents([&] { return watch->changes.size() == 1; }));
  // A further true while motion is already on adds nothing, so the only new entry is the false.
  // That makes the full sequence exactly true, false.
  camera.PushMotion(true);
  camera.PushMotion(false);
  ASSERT_TRUE(WaitUntilWithEvents([&] { return watch->changes.size() == 2; }));
  EXPECT_EQ(watch->changes, (std::vector<bool>{true, false}));
  // A single subscription served the whole test, so nothing was recreated while events were
  // flowing.
  EXPECT_EQ(camera.subscriptions(), 1);
  EXPECT_EQ(camera.refusedRequests(), 0) << "signed on the camera's clock, 3 hours off";
}

TEST(MotionSubscription, RenewedBeforeItsTermEnds) {
  FakeOnvifCamera camera({});
  // With a three-second term, two renewals within 20 seconds require the same subscription to be
  // extended repeatedly rather than left to lapse.
  auto watch = Subscribe(camera, {.term = 3s, .pullWait = 1s});
  ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.renewals() >= 2; }, 20s));
  EXPECT_EQ(camera.subscriptions(), 1) << "renewed, never made again";
  EXPECT_EQ(watch->subscription->State(), SubscriptionState::kRunning);
}

TEST(MotionSubscription, MadeAgainAfterARebootAndAnEventInProgressEnds) {
  FakeOnvifCamera camera({});
  // A first retry of 100 ms keeps the re-subscription after the reboot quick.
  auto watch = Subscribe(camera, {.pullWait = 1s, .firstRetry = 100ms});
  ASSERT_TRUE(WaitUntilWithEvents([&] { return watch->subscription->State() == SubscriptionState::kRunning; }));
  camera.PushMotion(true);
  ASSERT_TRUE(WaitUntilWithEvents([&] { return watch->changes.size() == 1; }));
  camera.Reboot();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.subscriptions() == 2; }));
  // By the time the second subscription exists, the motion that was on before the reboot has
  // already been reported as ended with a false.
  EXPECT_EQ(watch->changes, (std::vector<bool>{true, false}));
  ASSERT_TRUE(WaitUntilWithEvents([&] { return watch->subscription->State() == SubscriptionState::kRunning; }));
  // Motion on the new subscription is reported as a fresh true after that false, which makes three
  // entries.
  camera.PushMotion(true);
  ASSERT_TRUE(WaitUntilWithEvents([&] { return watch->changes.size() == 3; }));
  EXPECT_TRUE(watch->changes.back());
}

TEST(MotionSubscription, ACameraThatIsGoneIsRetriedEverLessOften) {
  std::string deviceUrl;
  std::unique_ptr<Watch> watch;
  {
    // The camera lives only in this block, so leaving the block destroys it and every later
    // attempt fails.
    FakeOnvifCamera camera({});
    // Starting at 50 ms and doubling up to a cap of 400 ms, NextRetry reaches 400 only after the
    // 50, 100 and 200 ms attempts have all failed.
    watch = Subscribe(camera, {.pullWait = 1s, .firstRetry = 50ms, .lastRetry = 400ms});
    ASSERT_TRUE(WaitUntilWithEvents([&] { return watch->subscription->State() == SubscriptionState::kRunning; }));
  }
  // 50, 100, 200, then 400 ms for ever.
  ASSERT_TRUE(WaitUntilWithEvents([&] { return watch->subscription->NextRetry() == 400ms; }, 20s));
  // The failed attempts leave a non-empty description behind.
  EXPECT_FALSE(watch->subscription->LastFailure().empty());
  EXPECT_NE(watch->subscription->State(), SubscriptionState::kRunning);
}

TEST(MotionSubscription, StoppedOrDeletedItCallsNothingBack) {
  FakeOnvifCamera camera({});
  auto watch = Subscribe(camera, {.pullWait = 1s});
  // A pull has reached the camera, so the subscription is past its setup when Stop is called.
  ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.pulls() >= 1; }));
  watch->subscription->Stop();
  camera.PushMotion(true);
  // The condition is never true, so this call only pumps Qt events for 1.5 seconds. That is longer
  // than the one-second pull wait, which gives any stray callback time to arrive.
  WaitUntilWithEvents([] { return false; }, 1500ms);
  EXPECT_TRUE(watch->changes.empty());
  EXPECT_EQ(watch->subscription->State(), SubscriptionState::kStopped);
  // Destroying the stopped subscription while changes still exists must also happen without any
  // callback.
  watch->subscription.reset();
}

}  // namespace

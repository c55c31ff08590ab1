/*
 * Drives one camera's PTZ commands and clock through its OnvifClient. Every call except CheckClock
 * goes through Ask, which records whether the password was refused. Learn runs GetServices,
 * falling back to GetCapabilities, and then GetProfiles, queueing callers until the chain ends;
 * the preset and home commands wait on it through WithPtz. Hold-to-move is a small state machine
 * over held_, cameraMoving_ and inFlight_. StartMove, StopMove, the renewal timer and each answer
 * only change that state and call Pump, which alone decides whether to send a move or a stop, or
 * to let a retiring control delete itself.
 */
#include "onvifcam/CameraControl.h"

#include "onvif/DeviceReplies.h"
#include "onvif/DeviceRequests.h"
#include "onvif/MediaReplies.h"
#include "onvif/MediaRequests.h"

namespace onvifcam {
namespace {

// Pump resends a move only when this is false or the camera is not yet marked moving, so an
// unchanged velocity costs no request.
bool SameVelocity(const onvif::PtzVelocity& a, const onvif::PtzVelocity& b) {
  return a.pan == b.pan && a.tilt == b.tilt && a.zoom == b.zoom;
}

// Used when an answer arrived but could not be parsed.
CallResult Unreadable() {
  CallResult result;
  result.error = onvif::CallError::kBadAnswer;
  return result;
}

// A camera that answered but lacks what was asked for: a SOAP fault with a
// reason the user can read.
CallResult NoPtz() {
  CallResult result;
  result.error = onvif::CallError::kFault;
  result.fault.reason = kNoPtzReason;
  return result;
}

}  // namespace

CameraControl::CameraControl(std::string deviceUrl, onvif::Credentials credentials, QObject* parent)
    : QObject(parent), client_(new onvif::OnvifClient(std::move(deviceUrl), std::move(credentials), this)) {
  // The timer fires every 6 s, two seconds before the 8 s move timeout would stop the camera, so a
  // long hold keeps moving.
  renewal_.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(kMoveRenewal));
  QObject::connect(&renewal_, &QTimer::timeout, this, [this] { Renew(); });
}

CameraControl::~CameraControl() = default;

void CameraControl::Ask(const onvif::SoapRequest& request, std::function<void(CallResult)> next) {
  client_->Call(request, [this, next = std::move(next)](CallResult result) {
    // Only a wrong password sets the flag and only a success clears it; a timeout or other failure
    // leaves the last verdict standing.
    if (result.error == onvif::CallError::kWrongPassword) {
      passwordRefused_ = true;
    } else if (result.ok()) {
      passwordRefused_ = false;
    }
    next(std::move(result));
  });
}

// --- learning

void CameraControl::Learn(std::function<void(const CallResult&)> done) {
  if (learnState_ == LearnState::kLearnt) {
    done(CallResult{});
    return;
  }
  // A caller arriving while learning already runs just queues here; only the first one starts the
  // request chain.
  learnWaiters_.push_back(std::move(done));
  if (learnState_ == LearnState::kLearning) return;
  // kFailed also reaches this point, so a failed learn starts over from GetServices.
  learnState_ = LearnState::kLearning;
  LearnServices(false);
}

void CameraControl::LearnServices(bool withCapabilities) {
  const onvif::SoapRequest request =
      withCapabilities ? onvif::GetCapabilitiesRequest() : onvif::GetServicesRequest();
  Ask(request, [this, withCapabilities](CallResult result) {
    using onvif::CallError;
    if (!result.ok()) {
      // An older camera faults on GetServices: GetCapabilities says the same.
      const bool tryOlder = !withCapabilities && (result.error == CallError::kFault ||
                                                  result.error == CallError::kHttpStatus ||
                                                  result.error == CallError::kBadAnswer);
      if (tryOlder) return LearnServices(true);
      return FinishLearning(result);
    }
    const auto services = withCapabilities ? onvif::ParseCapabilities(result.body) : onvif::ParseServices(result.body);
    if (!services.ok()) {
      // A GetServices answer that cannot be parsed falls back to GetCapabilities in the same way.
      if (!withCapabilities) return LearnServices(true);
      return FinishLearning(Unreadable());
    }
    client_->SetServiceAddresses(services.value);
    LearnProfiles();
  });
}

void CameraControl::LearnProfiles() {
  Ask(onvif::GetProfilesRequest(), [this](CallResult result) {
    if (!result.ok()) return FinishLearning(result);
    const auto profiles = onvif::ParseProfiles(result.body);
    if (!profiles.ok()) return FinishLearning(Unreadable());
    const onvif::StreamChoice choice = onvif::ChooseStreams(profiles.value);
    ptzProfile_.clear();
    // Only the chosen main profile is checked. If it lacks PTZ, ptzProfile_ stays empty and HasPtz
    // is false.
    if (choice.main >= 0 && profiles.value[choice.main].HasPtz()) ptzProfile_ = profiles.value[choice.main].token;
    FinishLearning(CallResult{});
  });
}

void CameraControl::FinishLearning(const CallResult& result) {
  learnState_ = result.ok() ? LearnState::kLearnt : LearnState::kFailed;
  // A waiter may start another request (and so learn again after a failure).
  auto waiters = std::move(learnWaiters_);
  // The moved-from vector is cleared explicitly because its state after a move is only valid but
  // unspecified.
  learnWaiters_.clear();
  for (auto& waiter : waiters) waiter(result);
}

void CameraControl::WithPtz(std::function<void()> then, std::function<void(const CallResult&)> fail) {
  Learn([this, then = std::move(then), fail = std::move(fail)](const CallResult& learnt) {
    if (!learnt.ok()) return fail(learnt);
    if (!HasPtz()) return fail(NoPtz());
    then();
  });
}

// --- hold-to-move

void CameraControl::StartMove(const onvif::PtzVelocity& velocity) {
  if (held_ || retiring_) return;  // the key's auto-repeat, or a second button
  held_ = true;
  wanted_ = velocity;
  // The failure shows once, at the press; the release then owes nothing.
  Learn([this](const CallResult& learnt) {
    if (!held_) return;  // released before the camera was learnt
    // The failure is the learn's own error if it failed, otherwise a fault when the main profile
    // has no PTZ, otherwise none.
    const CallResult failure = !learnt.ok() ? learnt : HasPtz() ? CallResult{} : NoPtz();
    if (failure.ok()) return Pump();
    // Clearing held_ here makes the later StopMove return at once.
    held_ = false;
    if (failureHook_) failureHook_(failure);
  });
}

void CameraControl::StopMove() {
  if (!held_) return;
  held_ = false;
  renewal_.stop();
  Pump();
}

void CameraControl::Pump() {
  // Only one request is in flight at a time, and every answer calls Pump again. Press, then
  // release before the move is answered: StopMove's Pump returns here, and Pump in the move's
  // answer sees !held_ with cameraMoving_ and sends the Stop.
  if (inFlight_ || learnState_ != LearnState::kLearnt) return;
  if (held_ && HasPtz() && (!cameraMoving_ || !SameVelocity(wanted_, sent_))) return SendMove();
  if (!held_ && cameraMoving_) return SendStop();
  if (retiring_) deleteLater();  // nothing in flight and nothing owed
}

void CameraControl::SendMove() {
  inFlight_ = true;
  cameraMoving_ = true;  // from now on a release owes the camera a Stop
  sent_ = wanted_;
  const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kMoveTimeout);
  Ask(onvif::ContinuousMoveRequest(ptzProfile_, sent_, timeout), [this](CallResult result) {
    inFlight_ = false;
    // A move that timed out may still have reached the camera: keep the Stop owed.
    if (!result.ok() && result.error != onvif::CallError::kTimedOut) {
      cameraMoving_ = false;
      // Any other failure ends the hold, so the next Pump sends nothing and the user must press
      // again.
      held_ = false;
      renewal_.stop();
    }
    if (!result.ok() && failureHook_) failureHook_(result);
    // Renewal starts after the first move's answer rather than at the press, so its six seconds
    // count from that answer.
    if (held_ && !renewal_.isActive()) renewal_.start();
    Pump();
  });
}

void CameraControl::SendStop() {
  inFlight_ = true;
  // Marked not moving before the answer, so a press during the stop finds cameraMoving_ false and
  // Pump sends a fresh move afterwards.
  cameraMoving_ = false;
  Ask(onvif::StopRequest(ptzProfile_), [this](CallResult result) {
    inFlight_ = false;
    if (!result.ok() && failureHook_) failureHook_(result);
    Pump();
  });
}

void CameraControl::Renew() {
  if (!held_) return renewal_.stop();
  // A tick that finds a request in flight is skipped, and the next tick renews instead.
  if (inFlight_) return;
  cameraMoving_ = false;  // resend the same move with a fresh timeout
  Pump();
}

void CameraControl::RetireWhenIdle() {
  retiring_ = true;
  held_ = false;
  renewal_.stop();
  if (learnState_ != LearnState::kLearnt && !inFlight_) {
    // Nothing was ever sent to move it; a learning in flight just ends here.
    deleteLater();
    return;
  }
  // Once learnt, Pump sends any owed Stop and deletes the control when idle; if a request is in
  // flight, its answer calls Pump later.
  Pump();
}

// --- presets and home

void CameraControl::ListPresets(std::function<void(const CallResult&, std::vector<onvif::PtzPreset>)> done) {
  // A failure before the request, from learning or from missing PTZ, reports an empty preset list.
  auto fail = [done](const CallResult& result) { done(result, {}); };
  WithPtz(
      [this, done] {
        Ask(onvif::GetPresetsRequest(ptzProfile_), [done](CallResult result) {
          if (!result.ok()) return done(result, {});
          auto presets = onvif::ParsePresets(result.body);
          if (!presets.ok()) return done(Unreadable(), {});
          done(result, std::move(presets.value));
        });
      },
      fail);
}

void CameraControl::GoToPreset(const std::string& token, std::function<void(const CallResult&)> done) {
  // The same `done` serves as both the failure path and the handler of the camera's answer.
  WithPtz([this, token, done] { Ask(onvif::GotoPresetRequest(ptzProfile_, token), done); }, done);
}

void CameraControl::SavePreset(const std::string& name,
                               std::function<void(const CallResult&, std::string token)> done) {
  auto fail = [done](const CallResult& result) { done(result, {}); };
  WithPtz(
      [this, name, done] {
        Ask(onvif::SetPresetRequest(ptzProfile_, name), [done](CallResult result) {
          if (!result.ok()) return done(result, {});
          auto token = onvif::ParseSetPreset(result.body);
          if (!token.ok()) return done(Unreadable(), {});
          done(result, std::move(token.value));
        });
      },
      fail);
}

void CameraControl::RemovePreset(const std::string& token, std::function<void(const CallResult&)> done) {
  WithPtz([this, token, done] { Ask(onvif::RemovePresetRequest(ptzProfile_, token), done); }, done);
}

void CameraControl::GoHome(std::function<void(const CallResult&)> done) {
  WithPtz([this, done] { Ask(onvif::GotoHomePositionRequest(ptzProfile_), done); }, done);
}

// --- the clock

std::chrono::seconds CameraControl::ClockOffset() const {
  // Rounded to whole seconds, so an offset of 2.6 s reads as 3 s.
  return std::chrono::round<std::chrono::seconds>(client_->clock().Offset());
}

void CameraControl::CheckClock(std::function<void(const CallResult&)> done) {
  // Bypasses Ask, so a clock check never changes PasswordRefused.
  client_->RefreshClock([done = std::move(done)](CallResult result) { done(result); });
}

void CameraControl::SyncClock(std::function<void(const CallResult&)> done) {
  // Sends this computer's current time; the following CheckClock then learns the offset anew.
  Ask(onvif::SetSystemDateAndTimeRequest(std::chrono::system_clock::now()),
      [this, done = std::move(done)](CallResult result) {
        if (!result.ok()) return done(result);
        // The next signed request is stamped on the camera's new clock.
        CheckClock(done);
      });
}

}  // namespace onvifcam

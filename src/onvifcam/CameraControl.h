#pragma once
// The controls of one ONVIF camera: it owns the camera's OnvifClient, so the
// clock offset learnt at sign-in is this camera's own, and it learns the PTZ
// service and the main profile (the most pixels) once.
//
// Hold-to-move.  A press sends one ContinuousMove, the release one Stop; a
// second press while held (a key's auto-repeat) sends nothing.  Requests go
// one at a time: a quick tap whose Stop would otherwise overtake its move on
// another connection (the camera would then turn until its timeout) waits
// for the move's answer first.  Every move carries a timeout of
// kMoveTimeout, so a Stop that never arrives (the program killed, the network
// gone) still stops the camera; a hold longer than kMoveRenewal renews the
// move once per kMoveRenewal, so a common hold sends exactly one move and one
// stop and a long one never stalls half-way.  A press before the camera is
// learnt waits for it; released before then, nothing is sent.
//
// Failures of moves, which have no caller waiting, go to the failure hook;
// the other commands hand their CallResult to their `done`.
//
// Threads: the thread that made it, which runs a Qt event loop (the
// user-interface thread).  Nothing here waits.  Deleting the control ends its
// requests: no `done` or hook runs after.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "onvif/OnvifClient.h"
#include "onvif/PtzReplies.h"
#include "onvif/PtzRequests.h"

namespace onvifcam {

using onvif::CallResult;

inline constexpr std::chrono::seconds kMoveTimeout{8};
inline constexpr std::chrono::seconds kMoveRenewal{6};
// A camera clock further off than this is worth telling the user about.
inline constexpr std::chrono::seconds kClockTolerance{5};

// The fault reason of a command that needs PTZ on a camera whose main profile
// has none; the windows show their own words for it.
inline constexpr char kNoPtzReason[] = "no PTZ on the main profile";

enum class LearnState { kNotAsked, kLearning, kLearnt, kFailed };

class CameraControl : public QObject {
 public:
  CameraControl(std::string deviceUrl, onvif::Credentials credentials, QObject* parent = nullptr);
  ~CameraControl() override;

  // Learns the service addresses and profiles once (again after a failure);
  // `done` gets kNone once learnt, at once when it already is.
  void Learn(std::function<void(const CallResult&)> done);
  LearnState learnState() const { return learnState_; }
  // Whether the main profile moves the camera; false until learnt.
  bool HasPtz() const { return !ptzProfile_.empty(); }
  // The last call was refused for the user name or password.
  bool PasswordRefused() const { return passwordRefused_; }

  // --- hold-to-move
  void StartMove(const onvif::PtzVelocity& velocity);
  void StopMove();
  bool Held() const { return held_; }
  // The camera may be moving: a move was sent and no Stop after it.
  bool MaybeMoving() const { return cameraMoving_; }
  void SetFailureHook(std::function<void(const CallResult&)> hook) { failureHook_ = std::move(hook); }

  // --- presets and home; each learns first when needed
  void ListPresets(std::function<void(const CallResult&, std::vector<onvif::PtzPreset>)> done);
  void GoToPreset(const std::string& token, std::function<void(const CallResult&)> done);
  void SavePreset(const std::string& name, std::function<void(const CallResult&, std::string token)> done);
  void RemovePreset(const std::string& token, std::function<void(const CallResult&)> done);
  void GoHome(std::function<void(const CallResult&)> done);

  // --- the camera's clock
  // Asks the camera's time (no credentials needed) and learns the offset.
  void CheckClock(std::function<void(const CallResult&)> done);
  // Sets the camera's clock to this computer's UTC, then asks it again.
  void SyncClock(std::function<void(const CallResult&)> done);
  bool ClockKnown() const { return !client_->clock().NeedsRefresh(); }
  // Camera minus local, by the last answer.
  std::chrono::seconds ClockOffset() const;
  bool ClockOff() const { return ClockKnown() && client_->clock().IsOffBy(kClockTolerance); }

  // Stops the camera if it may be moving, then deletes itself once nothing
  // is in flight (a control replaced or forgotten while turning).
  void RetireWhenIdle();

 private:
  void LearnServices(bool withCapabilities);
  void LearnProfiles();
  void FinishLearning(const CallResult& result);
  // Sends the next move or stop the hold asks for, when nothing is in flight.
  void Pump();
  void SendMove();
  void SendStop();
  void Renew();
  // Calls the client and notes a refused password.
  void Ask(const onvif::SoapRequest& request, std::function<void(CallResult)> next);
  // Runs `then` once learnt with PTZ; else hands the failure to `fail`.
  void WithPtz(std::function<void()> then, std::function<void(const CallResult&)> fail);

  onvif::OnvifClient* client_;  // child
  LearnState learnState_ = LearnState::kNotAsked;
  std::vector<std::function<void(const CallResult&)>> learnWaiters_;
  std::string ptzProfile_;
  bool passwordRefused_ = false;

  bool held_ = false;
  bool cameraMoving_ = false;
  bool inFlight_ = false;
  bool retiring_ = false;
  onvif::PtzVelocity wanted_;
  onvif::PtzVelocity sent_;
  QTimer renewal_;
  std::function<void(const CallResult&)> failureHook_;
};

}  // namespace onvifcam

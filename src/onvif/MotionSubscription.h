#pragma once
// Motion from a camera's event service, kept up for as long as it is
// wanted: a pull-point subscription, renewed before it ends, pulled with a
// long poll, and made again when the camera lost it (a reboot, a renewal
// refused) or stopped answering, waiting 1 s, then twice as long each
// time, at most 60 s.  Only a change of the camera's motion state (any of
// its video sources in motion) is reported.
//
// Threads: as OnvifClient, asynchronous on the thread that made it, which
// runs a Qt event loop.  Deleting the object ends everything without a
// callback; Stop() also tells the camera, without waiting for it.
#include <QObject>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "onvif/EventReplies.h"
#include "onvif/OnvifClient.h"

class QTimer;

namespace onvif {

struct MotionSubscriptionTiming {
  std::chrono::seconds term{600};      // asked for at each subscription and renewal
  std::chrono::seconds pullWait{30};   // how long the camera may hold a pull
  std::chrono::milliseconds firstRetry{1000};
  std::chrono::milliseconds lastRetry{60000};
};

enum class SubscriptionState { kSubscribing, kRunning, kWaitingToRetry, kStopped };

class MotionSubscription : public QObject {
 public:
  // Its own client (the long poll needs its own time-out), on the camera's
  // device service and services as learnt when the camera was added.
  MotionSubscription(std::string deviceUrl, Credentials credentials, ServiceAddresses services,
                     MotionSubscriptionTiming timing = {}, QObject* parent = nullptr);
  ~MotionSubscription() override;

  // `onMotion(true)` when motion starts, `onMotion(false)` when it ends (and
  // when the camera is lost during motion).  It must not delete this object
  // at once (deleteLater does).
  void Start(std::function<void(bool motion)> onMotion);
  void Stop();

  SubscriptionState State() const { return state_; }
  // Why the last attempt failed, for the log and the camera's menu ("" when none).
  const std::string& LastFailure() const { return lastFailure_; }
  std::chrono::milliseconds NextRetry() const { return retry_; }

 private:
  void Subscribe();
  void Pull();
  void Renew();
  void Failed(std::string_view step, const std::string& why);
  void Apply(const PulledMessages& pulled);
  bool RenewalDue() const;

  std::unique_ptr<OnvifClient> client_;
  MotionSubscriptionTiming timing_;
  std::function<void(bool)> onMotion_;
  SubscriptionState state_ = SubscriptionState::kStopped;
  std::string address_;
  std::chrono::steady_clock::time_point renewAt_{};
  std::chrono::milliseconds retry_;
  std::string lastFailure_;
  std::map<std::string, bool> sources_;  // motion per video source, at most kMaxSources
  bool motion_ = false;
  QTimer* retryTimer_ = nullptr;
  // Each subscription's replies carry its generation; a reply of an older
  // one (after a Stop or a new subscription) is dropped.
  uint64_t generation_ = 0;
};

}  // namespace onvif

#include "onvif/MotionSubscription.h"

#include <QTimer>
#include <algorithm>

#include "onvif/EventRequests.h"

namespace onvif {
namespace {
// A camera reporting more video sources than this keeps its first ones.
constexpr size_t kMaxSources = 32;
// A pull's answer may take the wait and a little longer to come back.
constexpr std::chrono::seconds kPullMargin{10};
}  // namespace

MotionSubscription::MotionSubscription(std::string deviceUrl, Credentials credentials, ServiceAddresses services,
                                       MotionSubscriptionTiming timing, QObject* parent)
    : QObject(parent),
      client_(std::make_unique<OnvifClient>(std::move(deviceUrl), std::move(credentials))),
      timing_(timing),
      retry_(timing.firstRetry),
      retryTimer_(new QTimer(this)) {
  client_->SetServiceAddresses(services);
  client_->SetTimeout(std::chrono::duration_cast<std::chrono::milliseconds>(timing_.pullWait + kPullMargin));
  retryTimer_->setSingleShot(true);
  connect(retryTimer_, &QTimer::timeout, this, [this] { Subscribe(); });
}

MotionSubscription::~MotionSubscription() = default;

void MotionSubscription::Start(std::function<void(bool)> onMotion) {
  onMotion_ = std::move(onMotion);
  Subscribe();
}

void MotionSubscription::Stop() {
  ++generation_;
  retryTimer_->stop();
  if (!address_.empty()) client_->Call(UnsubscribeRequest(address_), [](CallResult) {});
  address_.clear();
  state_ = SubscriptionState::kStopped;
}

void MotionSubscription::Subscribe() {
  const uint64_t generation = ++generation_;
  state_ = SubscriptionState::kSubscribing;
  address_.clear();
  client_->Call(CreatePullPointSubscriptionRequest(timing_.term), [this, generation](CallResult result) {
    if (generation != generation_) return;
    if (!result.ok()) return Failed("subscribe", DescribeCall(result));
    const Reply<Subscription> made = ParseCreatePullPointSubscription(result.body);
    if (!made.ok()) return Failed("subscribe", DescribeFailure(made.failure));
    address_ = made.value.address;
    // The term the camera granted, by its own clock's two stamps; renewed at
    // four fifths of it by this computer's steady clock.
    auto granted = std::chrono::duration_cast<std::chrono::seconds>(timing_.term);
    if (made.value.currentTime && made.value.terminationTime)
      granted = std::clamp(std::chrono::duration_cast<std::chrono::seconds>(*made.value.terminationTime -
                                                                            *made.value.currentTime),
                           std::chrono::seconds(2), granted);
    renewAt_ = std::chrono::steady_clock::now() + granted * 4 / 5;
    state_ = SubscriptionState::kRunning;
    Pull();
  });
}

bool MotionSubscription::RenewalDue() const { return std::chrono::steady_clock::now() >= renewAt_; }

void MotionSubscription::Pull() {
  if (RenewalDue()) return Renew();
  const uint64_t generation = generation_;
  // A pull never outlasts the renewal: the camera is asked to hold it at
  // most until then.
  const auto untilRenewal =
      std::chrono::duration_cast<std::chrono::seconds>(renewAt_ - std::chrono::steady_clock::now());
  const auto wait = std::clamp(untilRenewal, std::chrono::seconds(1), timing_.pullWait);
  client_->Call(PullMessagesRequest(address_, wait, 32), [this, generation](CallResult result) {
    if (generation != generation_) return;
    if (!result.ok()) return Failed("pull", DescribeCall(result));
    const Reply<PulledMessages> pulled = ParsePullMessages(result.body);
    if (!pulled.ok()) return Failed("pull", DescribeFailure(pulled.failure));
    retry_ = timing_.firstRetry;
    lastFailure_.clear();
    Apply(pulled.value);
    if (generation == generation_) Pull();
  });
}

void MotionSubscription::Renew() {
  const uint64_t generation = generation_;
  client_->Call(RenewRequest(address_, timing_.term), [this, generation](CallResult result) {
    if (generation != generation_) return;
    if (!result.ok()) return Failed("renew", DescribeCall(result));
    renewAt_ = std::chrono::steady_clock::now() + timing_.term * 4 / 5;
    Pull();
  });
}

void MotionSubscription::Failed(std::string_view step, const std::string& why) {
  ++generation_;
  address_.clear();
  lastFailure_ = std::string(step) + ": " + why;
  state_ = SubscriptionState::kWaitingToRetry;
  retryTimer_->start(retry_);
  retry_ = std::min(retry_ * 2, timing_.lastRetry);
  // What the camera says now is unknown: an event in progress ends here,
  // and the next subscription's first messages tell the state afresh.
  sources_.clear();
  if (motion_) {
    motion_ = false;
    if (onMotion_) onMotion_(false);
  }
}

void MotionSubscription::Apply(const PulledMessages& pulled) {
  for (const MotionMessage& message : pulled.motion) {
    if (sources_.size() >= kMaxSources && !sources_.count(message.source)) continue;
    sources_[message.source] = message.motion;
  }
  const bool motion = std::any_of(sources_.begin(), sources_.end(), [](const auto& s) { return s.second; });
  if (motion == motion_) return;
  motion_ = motion;
  if (onMotion_) onMotion_(motion);
}

}  // namespace onvif

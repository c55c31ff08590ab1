#pragma once
// The event service's answers: where a new subscription is, and the motion
// found in the messages a pull brings.  Pure; any thread.
//
// Only changes of a motion state make motion events.  A camera names its
// motion topic and data item in several ways (the video source's motion
// alarm with "State", the cell motion detector with "IsMotion", a region
// detector's "State"); other topics are counted and ignored.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "onvif/SoapReply.h"

namespace onvif {

// A pull brings at most this many messages into the result; the rest are read past.
inline constexpr size_t kMaxMessagesPerPull = 64;

struct Subscription {
  std::string address;  // the subscription reference, for pulls, renewals and the end
  std::optional<std::chrono::sys_seconds> currentTime;  // the camera's clock
  std::optional<std::chrono::sys_seconds> terminationTime;
};

struct MotionMessage {
  std::string source;  // the video source (or its configuration) the motion is in; may be ""
  bool motion = false;
  // "Initialized" for the state at subscription time, "Changed" for a change.
  bool initial = false;
};

struct PulledMessages {
  std::optional<std::chrono::sys_seconds> currentTime;
  std::optional<std::chrono::sys_seconds> terminationTime;
  std::vector<MotionMessage> motion;
  size_t otherMessages = 0;
};

Reply<Subscription> ParseCreatePullPointSubscription(std::string_view reply);
Reply<PulledMessages> ParsePullMessages(std::string_view reply);
// The new termination time (a camera may answer without one).
Reply<std::optional<std::chrono::sys_seconds>> ParseRenew(std::string_view reply);

// The xs:dateTime text of an event answer ("2026-12-14T19:30:00Z", with or
// without fractions, with an offset or Z); nullopt otherwise.
std::optional<std::chrono::sys_seconds> ParseDateTime(std::string_view text);

}  // namespace onvif

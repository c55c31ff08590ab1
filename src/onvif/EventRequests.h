#pragma once
// The event service's requests Ravik sends for a pull-point subscription:
// create it, pull its messages with a long poll, renew it, end it.
// Pure; any thread.
#include <chrono>
#include <string_view>

#include "onvif/SoapRequest.h"

namespace onvif {

// A subscription that ends by itself after `term` unless renewed.
SoapRequest CreatePullPointSubscriptionRequest(std::chrono::seconds term);
// Waits at most `wait` at the camera for up to `limit` messages.
SoapRequest PullMessagesRequest(std::string_view subscription, std::chrono::seconds wait, int limit);
SoapRequest RenewRequest(std::string_view subscription, std::chrono::seconds term);
SoapRequest UnsubscribeRequest(std::string_view subscription);

}  // namespace onvif

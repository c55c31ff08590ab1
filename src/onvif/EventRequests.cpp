/*
 * Builds the SOAP requests for a pull-point subscription's life: creating it, pulling, renewing
 * and unsubscribing. Creation goes to the events service. The other three are addressed through
 * `to` to the subscription address that the create answer returned, each with its own action.
 */
#include "onvif/EventRequests.h"

#include <algorithm>
#include <string>

#include "onvif/Namespaces.h"

namespace onvif {
namespace {

// Seconds as an xs:duration: 30 s gives "PT30S". Zero or a negative length is raised to 1, giving
// "PT1S".
std::string Duration(std::chrono::seconds length) { return "PT" + std::to_string(std::max<long long>(1, length.count())) + "S"; }

SoapRequest ToSubscription(std::string name, std::string body, std::string_view subscription, std::string action) {
  SoapRequest request{OnvifService::kEvents, std::move(name), std::move(body)};
  request.to = std::string(subscription);
  request.action = std::move(action);
  return request;
}

}  // namespace

SoapRequest CreatePullPointSubscriptionRequest(std::chrono::seconds term) {
  SoapRequest request{OnvifService::kEvents, "CreatePullPointSubscription",
                      Wrap("tev:CreatePullPointSubscription", Wrap("tev:InitialTerminationTime", Duration(term)))};
  request.action = std::string(ns::kEvents) + "/EventPortType/CreatePullPointSubscriptionRequest";
  return request;
}

// The message limit is clamped to 1..1024, so 0 asks for one message and 5000 for 1024.
SoapRequest PullMessagesRequest(std::string_view subscription, std::chrono::seconds wait, int limit) {
  return ToSubscription("PullMessages",
                        Wrap("tev:PullMessages", Wrap("tev:Timeout", Duration(wait)) +
                                                     Wrap("tev:MessageLimit", std::to_string(std::clamp(limit, 1, 1024)))),
                        subscription, std::string(ns::kEvents) + "/PullPointSubscription/PullMessagesRequest");
}

SoapRequest RenewRequest(std::string_view subscription, std::chrono::seconds term) {
  // The renewal term uses the same duration form, so a zero term requests PT1S.
  return ToSubscription("Renew", Wrap("wsnt:Renew", Wrap("wsnt:TerminationTime", Duration(term))), subscription,
                        "http://docs.oasis-open.org/wsn/bw-2/SubscriptionManager/RenewRequest");
}

SoapRequest UnsubscribeRequest(std::string_view subscription) {
  return ToSubscription("Unsubscribe", Wrap("wsnt:Unsubscribe", ""), subscription,
                        "http://docs.oasis-open.org/wsn/bw-2/SubscriptionManager/UnsubscribeRequest");
}

}  // namespace onvif

/*
 * Reads the event service's SOAP answers into plain values. Each Parse function lets
 * ReadSoapAnswer check the envelope and returns with its failure when no answer element is found.
 * It then looks up children by namespace and name, so a missing child leaves a default or nullopt.
 * In a pull answer only a motion topic with a readable true/false state item becomes a
 * MotionMessage; any other message only raises otherMessages. Every time goes through
 * ParseDateTime, which folds a zone offset into UTC seconds.
 */
#include "onvif/EventReplies.h"

#include <algorithm>
#include <cctype>

#include "onvif/Namespaces.h"

namespace onvif {
namespace {

// Reads exactly `count` digits from `at`. Returns false if they run past the end or one is not a
// digit, leaving `value` partly built. "0930" gives 930.
bool Digits(std::string_view text, size_t at, size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// "tns1:RuleEngine/CellMotionDetector/Motion" without its prefixes, in
// lower case: "ruleengine/cellmotiondetector/motion".
std::string TopicPath(std::string_view topic) {
  std::string path;
  size_t start = 0;
  // `<=` also reads the last segment, after the final slash. An empty topic gives "", and "a//b"
  // keeps its empty middle segment.
  while (start <= topic.size()) {
    size_t end = topic.find('/', start);
    if (end == std::string_view::npos) end = topic.size();
    std::string_view segment = topic.substr(start, end - start);
    // Each segment drops everything through its first colon: "tns1:A/tt:B" gives "a/b".
    if (const size_t colon = segment.find(':'); colon != std::string_view::npos) segment.remove_prefix(colon + 1);
    if (!path.empty()) path += '/';
    path += Lower(segment);
    start = end + 1;
  }
  return path;
}

bool IsMotionTopic(std::string_view topic) {
  const std::string path = TopicPath(topic);
  const auto endsWith = [&](std::string_view tail) {
    return path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
  };
  // The slash keeps a last segment such as "nomotion" from matching "/motion";
  // "videosource/motionalarm" matches the other test.
  return endsWith("motionalarm") || endsWith("/motion");
}

std::optional<bool> Truth(std::string_view value) {
  const std::string v = Lower(value);
  if (v == "true" || v == "1") return true;
  if (v == "false" || v == "0") return false;
  return std::nullopt;
}

std::optional<std::chrono::sys_seconds> TimeAt(const XmlTree& tree, const XmlElement& parent, std::string_view ns,
                                               std::string_view name) {
  const XmlElement* element = tree.Child(parent, ns, name);
  return element ? ParseDateTime(element->text) : std::nullopt;
}

// The first SimpleItem under `group` (Source or Data) whose name is one of `names`.
const XmlElement* SimpleItem(const XmlTree& tree, const XmlElement* group, std::initializer_list<std::string_view> names) {
  if (!group) return nullptr;
  // The first matching item in document order wins, not the first name in `names`.
  for (const XmlElement* item : tree.Children(*group, ns::kSchema, "SimpleItem"))
    for (std::string_view name : names)
      if (AttributeValue(*item, "Name") == name) return item;
  return nullptr;
}

}  // namespace

// The first 19 characters must be YYYY-MM-DDTHH:MM:SS, with "T" or "t". The size test runs first,
// so no index goes past the end.
std::optional<std::chrono::sys_seconds> ParseDateTime(std::string_view text) {
  int year, month, day, hour, minute, second;
  if (text.size() < 19 || !Digits(text, 0, 4, year) || text[4] != '-' || !Digits(text, 5, 2, month) ||
      text[7] != '-' || !Digits(text, 8, 2, day) || (text[10] != 'T' && text[10] != 't') ||
      !Digits(text, 11, 2, hour) || text[13] != ':' || !Digits(text, 14, 2, minute) || text[16] != ':' ||
      !Digits(text, 17, 2, second))
    return std::nullopt;
  size_t at = 19;
  // The fraction is dropped, not rounded. At most 12 digits are consumed, so a 13th fails the end
  // check below.
  if (at < text.size() && text[at] == '.') {
    ++at;
    const size_t digits = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - digits < 12) ++at;
    if (at == digits) return std::nullopt;
  }
  int offsetMinutes = 0;
  if (at < text.size()) {
    if (text[at] == 'Z' || text[at] == 'z') {
      ++at;
    } else if (text[at] == '+' || text[at] == '-') {
      int oh, om;
      if (!Digits(text, at + 1, 2, oh) || at + 3 >= text.size() || text[at + 3] != ':' || !Digits(text, at + 4, 2, om) ||
          oh > 14 || om > 59)
        return std::nullopt;
      // Local time minus the offset is UTC: 19:30:00+02:00 becomes 17:30:00.
      offsetMinutes = (text[at] == '+' ? 1 : -1) * (oh * 60 + om);
      at += 6;
    }
  }
  if (at != text.size()) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
  // date.ok() rejects February 30 or month 13. A leap second 60 passes and is counted as 59.
  if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  return std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
         std::chrono::seconds(std::min(second, 59)) - std::chrono::minutes(offsetMinutes);
}

Reply<Subscription> ParseCreatePullPointSubscription(std::string_view reply) {
  Reply<Subscription> result;
  XmlTree tree;
  const XmlElement* answer = nullptr;
  result.failure = ReadSoapAnswer(reply, ns::kEvents, "CreatePullPointSubscriptionResponse", tree, answer);
  if (!answer) return result;
  if (const XmlElement* reference = tree.Child(*answer, ns::kEvents, "SubscriptionReference")) {
    // The first Address found is taken, kAddressing10 before kAddressing.
    for (std::string_view addressing : {ns::kAddressing10, ns::kAddressing})
      if (const XmlElement* address = tree.Child(*reference, addressing, "Address")) {
        result.value.address = address->text;
        break;
      }
  }
  // These times are in the notification namespace; the pull answer reads its own from the events
  // namespace.
  result.value.currentTime = TimeAt(tree, *answer, ns::kNotification, "CurrentTime");
  result.value.terminationTime = TimeAt(tree, *answer, ns::kNotification, "TerminationTime");
  if (result.value.address.empty()) result.failure.error = ReplyError::kUnexpected;
  return result;
}

Reply<PulledMessages> ParsePullMessages(std::string_view reply) {
  Reply<PulledMessages> result;
  XmlTree tree;
  const XmlElement* answer = nullptr;
  result.failure = ReadSoapAnswer(reply, ns::kEvents, "PullMessagesResponse", tree, answer);
  if (!answer) return result;
  result.value.currentTime = TimeAt(tree, *answer, ns::kEvents, "CurrentTime");
  result.value.terminationTime = TimeAt(tree, *answer, ns::kEvents, "TerminationTime");
  for (const XmlElement* notification : tree.Children(*answer, ns::kNotification, "NotificationMessage")) {
    const XmlElement* topic = tree.Child(*notification, ns::kNotification, "Topic");
    const XmlElement* wrapper = tree.Child(*notification, ns::kNotification, "Message");
    const XmlElement* message = wrapper ? tree.Child(*wrapper, ns::kSchema, "Message") : nullptr;
    // The state sits at Message/Message/Data, with the inner Message in the schema namespace. A
    // gap anywhere along that path leaves `state` null.
    const XmlElement* state = message ? SimpleItem(tree, tree.Child(*message, ns::kSchema, "Data"), {"IsMotion", "State"})
                                      : nullptr;
    const std::optional<bool> motion = state ? Truth(AttributeValue(*state, "Value")) : std::nullopt;
    // Once kMaxMessagesPerPull messages are kept, even motion messages are only counted.
    if (!topic || !IsMotionTopic(topic->text) || !motion || result.value.motion.size() >= kMaxMessagesPerPull) {
      ++result.value.otherMessages;
      continue;
    }
    MotionMessage found;
    found.motion = *motion;
    // Only the exact "Initialized" marks the state at subscription time; any other value, or none,
    // reads as a change.
    found.initial = AttributeValue(*message, "PropertyOperation") == "Initialized";
    // With no source item, source stays "". A longer value is cut to its first 64 bytes.
    if (const XmlElement* source = SimpleItem(tree, tree.Child(*message, ns::kSchema, "Source"),
                                              {"VideoSourceConfigurationToken", "VideoSourceToken", "Source",
                                               "VideoSource"}))
      found.source = AttributeValue(*source, "Value").substr(0, 64);
    result.value.motion.push_back(std::move(found));
  }
  return result;
}

Reply<std::optional<std::chrono::sys_seconds>> ParseRenew(std::string_view reply) {
  Reply<std::optional<std::chrono::sys_seconds>> result;
  XmlTree tree;
  const XmlElement* answer = nullptr;
  result.failure = ReadSoapAnswer(reply, ns::kNotification, "RenewResponse", tree, answer);
  // value stays nullopt when there is no answer or no readable TerminationTime; only `failure`
  // says whether the answer was read.
  if (answer) result.value = TimeAt(tree, *answer, ns::kNotification, "TerminationTime");
  return result;
}

}  // namespace onvif

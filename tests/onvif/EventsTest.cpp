// The event service's requests and answers: a pull-point subscription and
// the motion its messages carry, however a camera names it.
#include <gtest/gtest.h>

#include "onvif/EventReplies.h"
#include "onvif/EventRequests.h"

namespace {

using namespace std::chrono_literals;

// Declares the prefixes the tested parsers must resolve by namespace, not by prefix text; extra
// lets a case bind one more prefix, as the older addressing case does.
std::string Envelope(const std::string& body, const std::string& extra = "") {
  return "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\""
         " xmlns:ev=\"http://www.onvif.org/ver10/events/wsdl\" xmlns:n=\"http://docs.oasis-open.org/wsn/b-2\""
         " xmlns:a=\"http://www.w3.org/2005/08/addressing\" xmlns:s=\"http://www.onvif.org/ver10/schema\"" +
         extra + "><e:Body>" + body + "</e:Body></e:Envelope>";
}

// One notification whose source item always carries the token vsc-1 and whose data holds a single
// named item and value; operation fills PropertyOperation, so Initialized can be tested against
// the default Changed.
std::string Notification(const std::string& topic, const std::string& item, const std::string& value,
                         const std::string& operation = "Changed") {
  return "<n:NotificationMessage><n:Topic Dialect=\"http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet\">" +
         topic + "</n:Topic><n:Message><s:Message UtcTime=\"2026-12-14T19:30:00Z\" PropertyOperation=\"" + operation +
         "\"><s:Source><s:SimpleItem Name=\"VideoSourceConfigurationToken\" Value=\"vsc-1\"/></s:Source>"
         "<s:Data><s:SimpleItem Name=\"" + item + "\" Value=\"" + value +
         "\"/></s:Data></s:Message></n:Message></n:NotificationMessage>";
}

// Wraps any number of notifications, including none, in a pull answer that carries current and
// termination times.
std::string Pull(const std::string& messages) {
  return Envelope("<ev:PullMessagesResponse><ev:CurrentTime>2026-12-14T19:30:01Z</ev:CurrentTime>"
                  "<ev:TerminationTime>2026-12-14T19:40:01Z</ev:TerminationTime>" +
                  messages + "</ev:PullMessagesResponse>");
}

TEST(OnvifEvents, RequestsGoToTheSubscriptionWithItsAddressingHeader) {
  // A 50 second timeout and a limit of 32 messages, to a subscription address whose query holds an
  // ampersand.
  const onvif::SoapRequest pull = onvif::PullMessagesRequest("http://cam/sub?id=1&x=2", 50s, 32);
  EXPECT_EQ(pull.to, "http://cam/sub?id=1&x=2");
  const std::string envelope = onvif::BuildEnvelope(pull, nullptr);
  // The raw ampersand must come out as &amp; inside the To header, or the envelope would not be
  // well-formed XML.
  EXPECT_NE(envelope.find("<wsa:To>http://cam/sub?id=1&amp;x=2</wsa:To>"), std::string::npos) << envelope;
  EXPECT_NE(envelope.find("<wsa:Action>http://www.onvif.org/ver10/events/wsdl/PullPointSubscription/PullMessagesRequest"
                          "</wsa:Action>"),
            std::string::npos);
  EXPECT_NE(envelope.find("<tev:Timeout>PT50S</tev:Timeout><tev:MessageLimit>32</tev:MessageLimit>"), std::string::npos);
  // A creation request goes to the event service itself, so it must carry no To header.
  const std::string create = onvif::BuildEnvelope(onvif::CreatePullPointSubscriptionRequest(600s), nullptr);
  EXPECT_NE(create.find("<tev:InitialTerminationTime>PT600S</tev:InitialTerminationTime>"), std::string::npos);
  EXPECT_EQ(create.find("wsa:To"), std::string::npos) << "a service request names no subscription";
  EXPECT_NE(onvif::BuildEnvelope(onvif::RenewRequest("http://cam/sub", 600s), nullptr).find("<wsnt:TerminationTime>PT600S"),
            std::string::npos);
}

TEST(OnvifEvents, SubscriptionAnswers) {
  const auto made = onvif::ParseCreatePullPointSubscription(
      Envelope("<ev:CreatePullPointSubscriptionResponse><ev:SubscriptionReference><a:Address>http://10.0.0.5/sub/7"
               "</a:Address></ev:SubscriptionReference><n:CurrentTime>2026-12-14T19:30:00Z</n:CurrentTime>"
               "<n:TerminationTime>2026-12-14T19:40:00.5+01:00</n:TerminationTime>"
               "</ev:CreatePullPointSubscriptionResponse>"));
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(made.value.address, "http://10.0.0.5/sub/7");
  ASSERT_TRUE(made.value.terminationTime && made.value.currentTime);
  // The fraction is dropped and +01:00 is moved to UTC, so a termination that reads ten minutes
  // after the current time is really 50 minutes before it.
  EXPECT_EQ(*made.value.terminationTime - *made.value.currentTime, 10min - 1h);
  // The older addressing namespace, as some cameras still answer.
  const auto older = onvif::ParseCreatePullPointSubscription(Envelope(
      "<ev:CreatePullPointSubscriptionResponse><ev:SubscriptionReference><o:Address>http://cam/s</o:Address>"
      "</ev:SubscriptionReference></ev:CreatePullPointSubscriptionResponse>",
      " xmlns:o=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\""));
  EXPECT_EQ(older.value.address, "http://cam/s");
  // An answer with no subscription address is refused as unexpected rather than giving an empty
  // address.
  EXPECT_EQ(onvif::ParseCreatePullPointSubscription(Envelope("<ev:CreatePullPointSubscriptionResponse/>")).failure.error,
            onvif::ReplyError::kUnexpected);
  const auto renewed = onvif::ParseRenew(
      Envelope("<n:RenewResponse><n:TerminationTime>2026-12-14T19:50:00Z</n:TerminationTime></n:RenewResponse>"));
  ASSERT_TRUE(renewed.ok());
  EXPECT_TRUE(renewed.value.has_value());
}

TEST(OnvifEvents, MotionHoweverACameraNamesIt) {
  struct Case {
    const char* what;
    std::string message;
    // Otherwise 1 or 0 is the motion state the message must yield.
    int motion;  // -1: not a motion message
  };
  // Topics match with or without namespace prefixes, and on every step; the item may be IsMotion
  // or State; values true, false, 1 and FALSE count, in any case.
  const Case cases[] = {
      {"cell motion detector", Notification("tns1:RuleEngine/CellMotionDetector/Motion", "IsMotion", "true"), 1},
      {"video source alarm", Notification("tns1:VideoSource/MotionAlarm", "State", "false"), 0},
      {"region detector, no prefix", Notification("RuleEngine/MotionRegionDetector/Motion", "State", "1"), 1},
      {"prefix on every step", Notification("a:RuleEngine/b:CellMotionDetector/c:Motion", "IsMotion", "FALSE"), 0},
      {"a digital input", Notification("tns1:Device/Trigger/DigitalInput", "LogicalState", "true"), -1},
      {"a value that is no truth", Notification("tns1:VideoSource/MotionAlarm", "State", "maybe"), -1},
      {"another item only", Notification("tns1:VideoSource/MotionAlarm", "Level", "true"), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto pulled = onvif::ParsePullMessages(Pull(c.message));
    ASSERT_TRUE(pulled.ok());
    // A message that is not motion, or carries no readable state, must still be counted, not
    // dropped.
    if (c.motion < 0) {
      EXPECT_TRUE(pulled.value.motion.empty());
      EXPECT_EQ(pulled.value.otherMessages, 1u);
      continue;
    }
    ASSERT_EQ(pulled.value.motion.size(), 1u);
    EXPECT_EQ(pulled.value.motion[0].motion, c.motion == 1);
    EXPECT_EQ(pulled.value.motion[0].source, "vsc-1");
    // PropertyOperation Changed marks a real change, not the state reported when the subscription
    // starts.
    EXPECT_FALSE(pulled.value.motion[0].initial);
  }
  const auto initial =
      onvif::ParsePullMessages(Pull(Notification("tns1:VideoSource/MotionAlarm", "State", "false", "Initialized")));
  ASSERT_EQ(initial.value.motion.size(), 1u);
  // Initialized is the state a camera reports as the subscription starts; a consumer can use this
  // flag to tell that report apart from a change.
  EXPECT_TRUE(initial.value.motion[0].initial);
  EXPECT_TRUE(onvif::ParsePullMessages(Pull("")).ok()) << "a long poll that ended with nothing";
}

TEST(OnvifEvents, AFloodOfMessagesIsCutToTheBound) {
  std::string many;
  // 300 alternating states, more than one pull may keep.
  for (int i = 0; i < 300; ++i) many += Notification("tns1:VideoSource/MotionAlarm", "State", i % 2 ? "true" : "false");
  const auto pulled = onvif::ParsePullMessages(Pull(many));
  ASSERT_TRUE(pulled.ok());
  EXPECT_EQ(pulled.value.motion.size(), onvif::kMaxMessagesPerPull);
  // Messages past the bound are counted as others, so nothing disappears silently; this test
  // assumes the bound is at most 300.
  EXPECT_EQ(pulled.value.otherMessages, 300 - onvif::kMaxMessagesPerPull);
}

TEST(OnvifEvents, DateTimes) {
  struct Case {
    const char* text;
    bool valid;
    long long epoch;
  };
  // The first five texts name one instant: no zone is read as UTC, a fraction is dropped, and
  // +01:00 is subtracted while -01:30 is added. The rest fail on an impossible day, a space for T,
  // trailing text, a dot with no digits, or empty input.
  const Case cases[] = {
      {"2026-12-14T19:30:00Z", true, 1797276600},
      {"2026-12-14T19:30:00", true, 1797276600},
      {"2026-12-14T19:30:00.123456Z", true, 1797276600},
      {"2026-12-14T20:30:00+01:00", true, 1797276600},
      {"2026-12-14T18:00:00-01:30", true, 1797276600},
      {"2026-02-30T00:00:00Z", false, 0},
      {"2026-12-14 19:30:00Z", false, 0},
      {"2026-12-14T19:30:00Zjunk", false, 0},
      {"2026-12-14T19:30:00.Z", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto time = onvif::ParseDateTime(c.text);
    ASSERT_EQ(time.has_value(), c.valid);
    if (c.valid) {
      EXPECT_EQ(time->time_since_epoch().count(), c.epoch);
    }
  }
}

}  // namespace

// The signed-request pieces: the password digest against vectors computed
// outside Ravik, the token and its header, the camera clock.
#include <gtest/gtest.h>

#include <QByteArray>

#include "onvif/CameraClock.h"
#include "onvif/DeviceRequests.h"
#include "onvif/Namespaces.h"
#include "onvif/SoapRequest.h"
#include "onvif/UsernameToken.h"
#include "onvif/UtcFields.h"
#include "onvif/XmlEscape.h"
#include "onvif/XmlTree.h"

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Turns Base64 text into raw bytes held in a std::string; used both to build nonces and to read a
// token's nonceBase64 back, so the round trip shows the token encoded exactly the bytes it was
// given.
std::string Decode64(const char* text) { return QByteArray::fromBase64(text).toStdString(); }

// Dereferences JoinUtc's result without a check, so only fields that make a real UTC time may be
// passed here.
system_clock::time_point At(int year, int month, int day, int hour, int minute, int second) {
  return *onvif::JoinUtc({year, month, day, hour, minute, second});
}

// Each digest was computed with Python's hashlib and base64, e.g.
//   base64.b64encode(sha1(nonce + created + password).digest())
// The first is the worked example that cameras' makers publish.
TEST(PasswordDigest, KnownVectors) {
  // One vector: the raw nonce bytes, the creation time, the password, the text Created must carry
  // and the expected Base64 SHA-1 digest.
  struct Case {
    std::string nonce;
    system_clock::time_point created;
    std::string password;
    const char* created_text;
    const char* digest;
  } cases[] = {
      {Decode64("LKcI3S/PgrHPNiW2alOIhk=="), At(2010, 9, 16, 7, 50, 45), "userpassword", "2010-09-16T07:50:45Z",
       "tuOSpGlFlIXsozq4HFNeeGeFLEI="},
      {std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16),
       At(2026, 12, 14, 15, 57, 16), "p\xc3\xa4<ss&", "2026-12-14T15:57:16Z", "a0UuPctqyYbM2WoyuKkRTtI4alk="},
  };
  // The second vector's nonce holds zero bytes and its password holds non-ASCII UTF-8 plus & and
  // <, so a match shows the digest is taken over raw bytes, neither cut at a zero byte nor
  // escaped.
  for (const Case& c : cases) {
    // Adding 999 ms checks that the creation time is cut down to whole seconds: rounding would
    // move Created to the next second and change the digest.
    const onvif::UsernameToken token = onvif::MakeUsernameToken("admin", c.password, c.nonce, c.created + 999ms);
    EXPECT_EQ(token.created, c.created_text);
    EXPECT_EQ(token.passwordDigest, c.digest) << c.created_text;
    // The nonce read back from the token must equal the bytes passed in, zero bytes included.
    EXPECT_EQ(Decode64(token.nonceBase64.c_str()), c.nonce);
  }
}

// Both tokens share user, password and instant, so a difference can only come from the random
// nonce.
TEST(UsernameToken, FreshNonceEachTime) {
  const auto now = system_clock::now();
  const auto first = onvif::NewUsernameToken("admin", "secret", now);
  const auto second = onvif::NewUsernameToken("admin", "secret", now);
  // ASSERT stops the test before either result is dereferenced if one was not made.
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->nonceBase64, second->nonceBase64);
  const std::string nonce = Decode64(first->nonceBase64.c_str());
  EXPECT_EQ(nonce.size(), 16u);
  // Recomputing the digest from the decoded nonce and the token's own Created text ties
  // NewUsernameToken to the same formula the fixed vectors check.
  EXPECT_EQ(first->passwordDigest, onvif::PasswordDigest(nonce, first->created, "secret"));
}

// The signed envelope as a camera reads it: user name escaped, digest
// typed, time stamp in its namespace, and the password itself nowhere.
TEST(UsernameToken, SignedEnvelope) {
  // The password holds markup, so its raw and escaped forms differ and both are searched for.
  const std::string password = "pass&word<1>";
  const onvif::UsernameToken token =
      onvif::MakeUsernameToken("ad<m>in&\"'", password, "0123456789abcdef", At(2026, 1, 2, 3, 4, 5));
  const std::string envelope = onvif::BuildEnvelope(onvif::GetDeviceInformationRequest(), &token);
  EXPECT_EQ(envelope.find(password), std::string::npos);
  EXPECT_EQ(envelope.find(onvif::EscapeXml(password)), std::string::npos);

  onvif::XmlTree tree;
  // Anything but kNone means the envelope did not parse within the given limits, and ASSERT stops
  // before an unparsed tree is walked.
  ASSERT_EQ(tree.Read(envelope, {1 << 20, 64, 1000}), onvif::XmlRefusal::kNone);
  // Lookups match namespace and local name, so whatever prefixes the envelope uses do not matter.
  const onvif::XmlElement* header = tree.Child(tree.Root(), onvif::ns::kSoap12, "Header");
  ASSERT_TRUE(header);
  const onvif::XmlElement* security = tree.Child(*header, onvif::ns::kSecurity, "Security");
  ASSERT_TRUE(security);
  EXPECT_EQ(onvif::AttributeValue(*security, onvif::ns::kSoap12, "mustUnderstand"), "1");
  const onvif::XmlElement* usernameToken = tree.Child(*security, onvif::ns::kSecurity, "UsernameToken");
  ASSERT_TRUE(usernameToken);
  EXPECT_EQ(tree.PathText(*usernameToken, onvif::ns::kSecurity, {"Username"}), "ad<m>in&\"'");
  const onvif::XmlElement* digest = tree.Child(*usernameToken, onvif::ns::kSecurity, "Password");
  ASSERT_TRUE(digest);
  EXPECT_EQ(digest->text, token.passwordDigest);
  // Type is looked up with no namespace, while mustUnderstand above had to be in the SOAP 1.2
  // namespace.
  EXPECT_EQ(onvif::AttributeValue(*digest, "Type"), onvif::ns::kPasswordDigestType);
  // Created lives in the utility namespace, not the security namespace of its siblings.
  EXPECT_EQ(tree.PathText(*usernameToken, onvif::ns::kSecurityUtility, {"Created"}), "2026-01-02T03:04:05Z");
}

TEST(XmlEscape, MarkupAndControlCharacters) {
  EXPECT_EQ(onvif::EscapeXml("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&apos;");
  // The control byte 0x01 is dropped, while tab and newline become numeric character references;
  // the explicit length keeps the string exactly six bytes.
  EXPECT_EQ(onvif::EscapeXml(std::string("x\x01y\tz\n", 6)), "xy&#9;z&#10;");
  // Bytes above ASCII pass through unchanged.
  EXPECT_EQ(onvif::EscapeXml("Kamera \xc3\xa4"), "Kamera \xc3\xa4");
}

TEST(UtcFields, RefusesDatesThatDoNotExist) {
  EXPECT_TRUE(onvif::JoinUtc({2024, 2, 29, 23, 59, 59}));
  // A leap second, second 60, is accepted at the end of a day.
  EXPECT_TRUE(onvif::JoinUtc({2016, 12, 31, 23, 59, 60}));
  // Refused in turn: 29 February in a non-leap year, months 13 and 0, hour 24, minute 60, second
  // 61, a time before the Unix epoch and a negative hour.
  for (const onvif::UtcFields& fields : std::initializer_list<onvif::UtcFields>{{2023, 2, 29, 0, 0, 0},
                                                                                {2023, 13, 1, 0, 0, 0},
                                                                                {2023, 0, 1, 0, 0, 0},
                                                                                {2023, 1, 1, 24, 0, 0},
                                                                                {2023, 1, 1, 0, 60, 0},
                                                                                {2023, 1, 1, 0, 0, 61},
                                                                                {1969, 12, 31, 0, 0, 0},
                                                                                {2023, 1, 1, -1, 0, 0}}) {
    EXPECT_FALSE(onvif::JoinUtc(fields)) << fields.year << "-" << fields.month << "-" << fields.day << " "
                                         << fields.hour << ":" << fields.minute << ":" << fields.second;
  }
}

TEST(CameraClock, OffsetFromTheCamerasAnswer) {
  onvif::CameraClock clock;
  // A clock that has learnt nothing always wants a refresh.
  EXPECT_TRUE(clock.NeedsRefresh());
  // The extra 200 ms makes local time fall between whole seconds, as a camera's answer never does.
  const system_clock::time_point local = At(2026, 12, 14, 12, 0, 0) + 200ms;

  // A camera three hours behind: signed time stamps are three hours behind too.
  clock.Learn(floor<seconds>(local - 3h), local);
  // Learn took the camera's time 09:00:00 against local 12:00:00.200, an offset of about three
  // hours behind.
  EXPECT_FALSE(clock.NeedsRefresh());
  // Ten seconds later locally is 12:00:10.200, which maps to 09:00:10.200 on the camera and
  // formats in whole seconds as 09:00:10.
  EXPECT_EQ(onvif::FormatCreated(clock.CameraNow(local + 10s)), "2026-12-14T09:00:10Z");
  EXPECT_TRUE(clock.IsOffBy(5s));

  // Its clock is set right: within a second, and not "off".
  clock.MarkStale();
  // MarkStale only asks for a refresh; the old offset stays until the next Learn.
  EXPECT_TRUE(clock.NeedsRefresh());
  // The camera reports 12:00:00 against 12:00:00.200 locally, so the offset is 200 ms, not zero.
  clock.Learn(floor<seconds>(local), local);
  EXPECT_LE(abs(clock.Offset()), 1s);
  EXPECT_FALSE(clock.IsOffBy(5s));

  // Ahead by just over the limit.
  clock.Learn(floor<seconds>(local + 6s), local);
  EXPECT_TRUE(clock.IsOffBy(5s));
  EXPECT_GT(clock.Offset(), 5s);
}

}  // namespace

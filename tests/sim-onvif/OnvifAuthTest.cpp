// The simulated camera's credential checks, fed by the client's own signing
// code: the signed header against the camera's clock, and HTTP digest.
#include <gtest/gtest.h>

#include "OnvifAuth.h"
#include "onvif/DeviceRequests.h"
#include "onvif/HttpDigest.h"
#include "onvif/SoapRequest.h"
#include "onvif/UsernameToken.h"

namespace {

using namespace std::chrono_literals;

// Builds real signed envelopes with the client library, parses each into an XML tree and hands it
// to the camera-side checks, so signer and checker must agree on every field. The token table
// varies only the signer's user, password and clock, while the camera side always expects user
// admin with password admin123 at the same instant, which separates refused credentials from a
// clock that is too far off. The digest test takes a challenge from a gate, answers it with the
// client's own code, then changes one input at a time.
TokenVerdict Verdict(const std::string& envelope, const std::string& password,
                     std::chrono::system_clock::time_point cameraNow) {
  onvif::XmlTree tree;
  // A refused parse is flagged here, but the check still runs on whatever tree was read.
  EXPECT_EQ(tree.Read(envelope, {1 << 16, 32, 4096}), onvif::XmlRefusal::kNone);
  return CheckUsernameToken(tree, "admin", password, cameraNow);
}

TEST(OnvifAuth, UsernameTokenIsCheckedAgainstTheCameraClock) {
  const auto now = std::chrono::system_clock::now();
  struct Case {
    const char* what;
    const char* user;
    const char* password;
    std::chrono::seconds signedAtOffset;  // signer's time minus the camera's
    TokenVerdict expected;
  };
  // Together the rows bound the allowed skew: 4 s off passes, 60 s behind fails. A bad password or
  // user is reported as refused even when the time is also off.
  const Case cases[] = {
      {"right password, same time", "admin", "admin123", 0s, TokenVerdict::kAccepted},
      {"right password, 4 s off", "admin", "admin123", -4s, TokenVerdict::kAccepted},
      {"right password, an hour off", "admin", "admin123", 3600s, TokenVerdict::kTimeOff},
      {"right password, a minute behind", "admin", "admin123", -60s, TokenVerdict::kTimeOff},
      {"wrong password", "admin", "nope", 0s, TokenVerdict::kRefused},
      {"wrong password and time", "admin", "nope", 3600s, TokenVerdict::kRefused},
      {"other user", "root", "admin123", 0s, TokenVerdict::kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const onvif::UsernameToken token =
        onvif::MakeUsernameToken(c.user, c.password, "0123456789abcdef", now + c.signedAtOffset);
    const std::string envelope = onvif::BuildEnvelope(onvif::GetDeviceInformationRequest(), &token);
    EXPECT_EQ(Verdict(envelope, "admin123", now), c.expected);
  }
  // Without any token the verdict is kNone, which is distinct from a refusal.
  EXPECT_EQ(Verdict(onvif::BuildEnvelope(onvif::GetDeviceInformationRequest(), nullptr), "admin123", now),
            TokenVerdict::kNone);
}

TEST(OnvifAuth, DigestAnswersTheGateOwnChallenge) {
  const DigestGate gate("ravik-sim test");
  const std::optional<onvif::DigestChallenge> challenge = onvif::ReadDigestChallenge(gate.Challenge());
  ASSERT_TRUE(challenge.has_value());
  const std::string right =
      onvif::DigestAuthorization(*challenge, "admin", "admin123", "POST", "/onvif/device_service", "c0ffee", 1);
  EXPECT_TRUE(gate.Accepts(right, "POST", "admin", "admin123"));
  EXPECT_FALSE(gate.Accepts(right, "POST", "admin", "other"));
  EXPECT_FALSE(gate.Accepts(right, "GET", "admin", "admin123"));
  onvif::DigestChallenge foreign = *challenge;
  // A nonce the gate never issued must fail even when every other input is right.
  foreign.nonce = "0000";
  EXPECT_FALSE(gate.Accepts(
      onvif::DigestAuthorization(foreign, "admin", "admin123", "POST", "/onvif/device_service", "c0ffee", 1), "POST",
      "admin", "admin123"));
  // A Basic header is refused whatever it carries.
  EXPECT_FALSE(gate.Accepts("Basic YWRtaW46YWRtaW4xMjM=", "POST", "admin", "admin123"));
  // An oversized digest header is refused.
  EXPECT_FALSE(gate.Accepts("Digest " + std::string(8000, 'a'), "POST", "admin", "admin123"));
}

}  // namespace

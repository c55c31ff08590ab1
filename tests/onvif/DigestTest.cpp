// HTTP digest: the answer against the worked examples of RFC 7616 (checked
// with Python's hashlib), and which challenge of a header is answered.
#include <gtest/gtest.h>

#include "onvif/HttpDigest.h"

namespace {

using onvif::DigestAlgorithm;
using onvif::DigestChallenge;

// These are RFC 7616's worked inputs, with the cnonce and a nonce count of 1 passed in. The same
// challenge is answered once per algorithm, and the response hash and the algorithm label must
// both follow the algorithm chosen.
TEST(DigestAuthorization, AnswersTheRfcExamples) {
  struct Case {
    DigestAlgorithm algorithm;
    const char* response;
    const char* algorithmName;
  };
  const Case cases[] = {
      {DigestAlgorithm::kMd5, "8ca523f5e9506fed4657c9700eebdbec", "MD5"},
      {DigestAlgorithm::kSha256, "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1", "SHA-256"},
  };
  for (const Case& c : cases) {
    DigestChallenge challenge;
    challenge.algorithm = c.algorithm;
    challenge.realm = "http-auth@example.org";
    challenge.nonce = "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v";
    challenge.opaque = "FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS";
    challenge.withQop = true;
    // The arguments run in this order: user, password, method, URI, client nonce and nonce count.
    const std::string header = onvif::DigestAuthorization(challenge, "Mufasa", "Circle of Life", "GET",
                                                          "/dir/index.html",
                                                          "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ", 1);
    EXPECT_NE(header.find(std::string("response=\"") + c.response + "\""), std::string::npos) << header;
    EXPECT_NE(header.find(std::string("algorithm=") + c.algorithmName), std::string::npos) << header;
    // A nonce count of 1 must appear as eight hex digits.
    EXPECT_NE(header.find("nc=00000001"), std::string::npos) << header;
    EXPECT_NE(header.find("opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\""), std::string::npos);
    // Only the hashed response may carry the password, so its plain text must be absent from the
    // header.
    EXPECT_EQ(header.find("Circle of Life"), std::string::npos) << "the password never travels";
  }
}

// withQop is left unset here, so the answer takes the form without qop.
TEST(DigestAuthorization, OldFormWithoutQop) {
  // RFC 2069: response = MD5(HA1:nonce:HA2); computed with hashlib.
  DigestChallenge challenge;
  challenge.realm = "cam";
  challenge.nonce = "abc";
  // The client nonce "x" and the count 1 are supplied, yet without qop the header must name
  // neither a qop nor a cnonce.
  const std::string header = onvif::DigestAuthorization(challenge, "admin", "pw", "POST", "/onvif/device_service", "x", 1);
  EXPECT_NE(header.find("response=\"3837ec638973eceb096b1ef9b37578fc\""), std::string::npos) << header;
  EXPECT_EQ(header.find("qop="), std::string::npos);
  EXPECT_EQ(header.find("cnonce="), std::string::npos);
}

// Each header is checked for whether a challenge is accepted at all, and if so for its algorithm
// and nonce. The cases show the rules. The scheme and parameter names match whatever their case.
// An escaped quote inside a value is unescaped. An unquoted algorithm, or an unterminated quoted
// nonce, is still read. Challenges offering only auth-int, using MD5-sess, or lacking a nonce are
// refused.
TEST(ReadDigestChallenge, PicksWhatCanBeAnswered) {
  struct Case {
    const char* header;
    bool found;
    DigestAlgorithm algorithm;
    const char* nonce;
  };
  const Case cases[] = {
      {R"(Digest realm="cam", qop="auth", nonce="n1")", true, DigestAlgorithm::kMd5, "n1"},
      {R"(Digest realm="cam", qop="auth,auth-int", algorithm=SHA-256, nonce="n2")", true, DigestAlgorithm::kSha256,
       "n2"},
      // Several challenges in one header, or joined from several: SHA-256 wins wherever it stands.
      {R"(Basic realm="cam", Digest realm="cam", nonce="md5", qop="auth", Digest realm="cam", nonce="sha", algorithm=SHA-256, qop="auth")",
       true, DigestAlgorithm::kSha256, "sha"},
      {"Digest realm=\"cam\", nonce=\"a\", algorithm=MD5, qop=\"auth\"\nDigest realm=\"cam\", nonce=\"b\", "
       "algorithm=\"SHA-256\", qop=\"auth\"",
       true, DigestAlgorithm::kSha256, "b"},
      {R"(digest REALM="cam", NONCE="q\"x", QOP=auth)", true, DigestAlgorithm::kMd5, "q\"x"},
      {R"(Basic realm="cam")", false, DigestAlgorithm::kMd5, ""},
      {R"(Digest realm="cam", qop="auth-int", nonce="n")", false, DigestAlgorithm::kMd5, ""},
      {R"(Digest realm="cam", algorithm=MD5-sess, qop="auth", nonce="n")", false, DigestAlgorithm::kMd5, ""},
      {R"(Digest realm="cam", qop="auth")", false, DigestAlgorithm::kMd5, ""},
      {R"(Digest realm="cam", nonce="unterminated)", true, DigestAlgorithm::kMd5, "unterminated"},
      {"", false, DigestAlgorithm::kMd5, ""},
  };
  for (const Case& c : cases) {
    const std::optional<DigestChallenge> challenge = onvif::ReadDigestChallenge(c.header);
    ASSERT_EQ(challenge.has_value(), c.found) << c.header;
    // For refused cases, the algorithm and nonce listed are placeholders and are never compared.
    if (!challenge) continue;
    EXPECT_EQ(challenge->algorithm, c.algorithm) << c.header;
    EXPECT_EQ(challenge->nonce, c.nonce) << c.header;
    // Every accepted case uses the realm "cam", so the realm must come from the challenge that was
    // picked, whichever of them won.
    EXPECT_EQ(challenge->realm, "cam") << c.header;
  }
}

TEST(ReadDigestChallenge, StaleAndOversize) {
  // stale=TRUE in capitals counts as stale, and an absent stale counts as not stale. Both headers
  // must parse, because the optional is read directly.
  EXPECT_TRUE(onvif::ReadDigestChallenge(R"(Digest realm="c", nonce="n", stale=TRUE)")->stale);
  EXPECT_FALSE(onvif::ReadDigestChallenge(R"(Digest realm="c", nonce="n")")->stale);
  // The nonce alone is kMaxChallengeBytes long, so the whole header is over the limit and must be
  // refused outright rather than cut short.
  const std::string huge = R"(Digest realm="c", nonce=")" + std::string(onvif::kMaxChallengeBytes, 'x') + "\"";
  EXPECT_FALSE(onvif::ReadDigestChallenge(huge).has_value());
}

}  // namespace

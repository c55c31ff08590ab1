/*
 * Parses WWW-Authenticate text and answers Digest challenges. ReadDigestChallenge splits the text
 * into schemes with their parameters. It turns each Digest scheme with a supported algorithm and a
 * nonce into a DigestChallenge, and keeps the strongest. DigestAuthorization then hashes the
 * credentials with that challenge's algorithm into an Authorization value. NewDigestClientNonce
 * supplies the client nonce that value needs when qop is in use. The functions share no state.
 */
#include "onvif/HttpDigest.h"

#include <openssl/rand.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <cctype>
#include <cstdio>
#include <vector>

namespace onvif {
namespace {

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The HTTP token characters: letters, digits and this punctuation. Any other character ends a
// token.
bool IsTokenChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Comma and line breaks count as separators, so several headers joined by either split into their
// challenges.
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; }

struct Challenge {
  std::string scheme;
  std::vector<std::pair<std::string, std::string>> params;
  // Returns the first parameter with that name, compared without case, or "" when it is absent.
  std::string Param(std::string_view name) const {
    for (const auto& [key, value] : params) {
      if (SameNoCase(key, name)) return value;
    }
    return {};
  }
};

// Splits the header into challenges: a token followed by "=" is a
// parameter of the current challenge, any other token starts a new one.
std::vector<Challenge> SplitChallenges(std::string_view text) {
  std::vector<Challenge> challenges;
  size_t at = 0;
  const auto skip = [&] {
    while (at < text.size() && IsSeparator(text[at])) ++at;
  };
  while (true) {
    skip();
    if (at >= text.size()) break;
    const size_t start = at;
    while (at < text.size() && IsTokenChar(text[at])) ++at;
    if (at == start) {
      ++at;  // a stray character: skipped
      continue;
    }
    std::string token(text.substr(start, at - start));
    size_t look = at;
    while (look < text.size() && (text[look] == ' ' || text[look] == '\t')) ++look;
    // Example: `Digest realm="cam", nonce="ab\"c", Basic realm="x"` gives a Digest challenge with
    // realm cam and nonce ab"c, then a Basic one with realm x.
    if (look < text.size() && text[look] == '=' && !challenges.empty()) {
      at = look + 1;
      while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
      std::string value;
      if (at < text.size() && text[at] == '"') {
        ++at;
        while (at < text.size() && text[at] != '"') {
          // A backslash keeps the next character as it is. A value with no closing quote runs to
          // the end of the text, and the ++at after the loop then only moves past the end, which
          // ends the outer loop.
          if (text[at] == '\\' && at + 1 < text.size()) ++at;
          value += text[at++];
        }
        ++at;
      } else {
        while (at < text.size() && !IsSeparator(text[at])) value += text[at++];
      }
      challenges.back().params.emplace_back(std::move(token), std::move(value));
    } else if (look < text.size() && text[look] == '=') {
      at = look + 1;  // a parameter before any scheme: skipped
    } else {
      challenges.push_back({std::move(token), {}});
    }
  }
  return challenges;
}

// qop is a list split on commas, spaces and tabs: "auth-int, auth" is accepted, "auth-int" alone
// is not.
bool OffersAuth(std::string_view qop) {
  size_t at = 0;
  while (at < qop.size()) {
    while (at < qop.size() && (qop[at] == ',' || qop[at] == ' ' || qop[at] == '\t')) ++at;
    size_t end = at;
    while (end < qop.size() && qop[end] != ',' && qop[end] != ' ' && qop[end] != '\t') ++end;
    if (SameNoCase(qop.substr(at, end - at), "auth")) return true;
    at = end;
  }
  return false;
}

std::optional<DigestChallenge> ReadOne(const Challenge& challenge) {
  if (!SameNoCase(challenge.scheme, "Digest")) return std::nullopt;
  DigestChallenge result;
  const std::string algorithm = challenge.Param("algorithm");
  // No algorithm parameter means MD5; -sess variants and any other name are not answered.
  if (algorithm.empty() || SameNoCase(algorithm, "MD5")) {
    result.algorithm = DigestAlgorithm::kMd5;
  } else if (SameNoCase(algorithm, "SHA-256")) {
    result.algorithm = DigestAlgorithm::kSha256;
  } else {
    return std::nullopt;
  }
  result.realm = challenge.Param("realm");
  result.nonce = challenge.Param("nonce");
  result.opaque = challenge.Param("opaque");
  result.stale = SameNoCase(challenge.Param("stale"), "true");
  const std::string qop = challenge.Param("qop");
  // A qop that offers only other protections cannot be answered. Without qop, the older answer
  // form is used.
  if (!qop.empty() && !OffersAuth(qop)) return std::nullopt;
  result.withQop = !qop.empty();
  if (result.nonce.empty()) return std::nullopt;
  return result;
}

// Returns the lower-case hex of the hash: 32 characters for MD5, 64 for SHA-256.
std::string Hash(DigestAlgorithm algorithm, std::string_view text) {
  const auto kind = algorithm == DigestAlgorithm::kSha256 ? QCryptographicHash::Sha256 : QCryptographicHash::Md5;
  return QCryptographicHash::hash(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())), kind)
      .toHex()
      .toStdString();
}

// A quoted-string value: the quote and the backslash are escaped.
std::string Quoted(std::string_view value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    // CR and LF are dropped, so a value cannot end the header line early.
    if (c != '\r' && c != '\n') out += c;
  }
  return out + "\"";
}

}  // namespace

std::optional<DigestChallenge> ReadDigestChallenge(std::string_view wwwAuthenticate) {
  // The size check comes before any splitting, so an oversized header costs no parsing.
  if (wwwAuthenticate.size() > kMaxChallengeBytes) return std::nullopt;
  std::optional<DigestChallenge> best;
  for (const Challenge& challenge : SplitChallenges(wwwAuthenticate)) {
    std::optional<DigestChallenge> digest = ReadOne(challenge);
    if (!digest) continue;
    // A later challenge replaces the kept one only when it is SHA-256 and the kept one is not, so
    // among equals the first wins.
    if (!best || (digest->algorithm == DigestAlgorithm::kSha256 && best->algorithm != DigestAlgorithm::kSha256)) {
      best = std::move(digest);
    }
  }
  return best;
}

std::string DigestAuthorization(const DigestChallenge& challenge, std::string_view username,
                                std::string_view password, std::string_view method, std::string_view uri,
                                std::string_view cnonce, unsigned nonceCount) {
  const DigestAlgorithm algorithm = challenge.algorithm;
  std::string ha1Input;
  ha1Input.append(username).append(":").append(challenge.realm).append(":").append(password);
  // HA1 is H(username:realm:password) and HA2 is H(method:uri), both with the challenge's
  // algorithm.
  const std::string ha1 = Hash(algorithm, ha1Input);
  std::string ha2Input;
  ha2Input.append(method).append(":").append(uri);
  const std::string ha2 = Hash(algorithm, ha2Input);
  char count[16];
  // The nonce count is written as eight lower-case hex digits: 1 gives 00000001, 26 gives
  // 0000001a.
  std::snprintf(count, sizeof count, "%08x", nonceCount);
  std::string responseInput = ha1 + ":" + challenge.nonce + ":";
  // With qop the response is H(HA1:nonce:nc:cnonce:auth:HA2); without qop it is H(HA1:nonce:HA2).
  if (challenge.withQop) responseInput.append(count).append(":").append(cnonce).append(":auth:");
  responseInput += ha2;
  const std::string response = Hash(algorithm, responseInput);

  // algorithm, and below it qop and nc, are written as bare tokens; every other value goes through
  // Quoted.
  std::string header = "Digest username=" + Quoted(username) + ", realm=" + Quoted(challenge.realm) +
                       ", nonce=" + Quoted(challenge.nonce) + ", uri=" + Quoted(uri) +
                       ", algorithm=" + (algorithm == DigestAlgorithm::kSha256 ? "SHA-256" : "MD5") +
                       ", response=" + Quoted(response);
  if (challenge.withQop) header += ", qop=auth, nc=" + std::string(count) + ", cnonce=" + Quoted(cnonce);
  if (!challenge.opaque.empty()) header += ", opaque=" + Quoted(challenge.opaque);
  return header;
}

std::string NewDigestClientNonce() {
  unsigned char bytes[16];
  // RAND_bytes returns 1 on success. On failure "" comes back, so callers must check it before
  // use. The 16 bytes give 32 hex characters.
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex().toStdString();
}

}  // namespace onvif

#pragma once
// HTTP digest access authentication for cameras that ask for it on top of
// (or instead of) the signed SOAP header: reading the server's challenge and
// answering it with MD5 or SHA-256, qop "auth" (or the old form without qop).
// The password never travels; the answer holds a digest and a nonce, so it
// goes into the request header and nowhere else, never into a log line.
// Pure; any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace onvif {

// A challenge header longer than this is not read (a real one is ~200 bytes).
inline constexpr size_t kMaxChallengeBytes = 4096;

enum class DigestAlgorithm { kMd5, kSha256 };

struct DigestChallenge {
  DigestAlgorithm algorithm = DigestAlgorithm::kMd5;
  std::string realm;
  std::string nonce;
  std::string opaque;
  bool withQop = false;  // the server offered qop "auth"
  bool stale = false;    // the nonce expired; the credentials themselves were fine
};

// The strongest Digest challenge Ravik can answer among those of one or more
// WWW-Authenticate headers (several may arrive joined by commas or line
// breaks): SHA-256 before MD5.  nullopt when there is none: only Basic, a
// -sess algorithm, a qop without "auth", no nonce, or an oversize header.
std::optional<DigestChallenge> ReadDigestChallenge(std::string_view wwwAuthenticate);

// The Authorization header value answering `challenge` for one request.
// `cnonce` is the client's random nonce, `nonceCount` counts the requests
// sent under this server nonce, from 1.
std::string DigestAuthorization(const DigestChallenge& challenge, std::string_view username,
                                std::string_view password, std::string_view method, std::string_view uri,
                                std::string_view cnonce, unsigned nonceCount);

// A fresh client nonce from the system's cryptographic random source
// (hex), or "" when that fails.
std::string NewDigestClientNonce();

}  // namespace onvif

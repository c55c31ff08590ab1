#pragma once
// How a simulated ONVIF camera checks who is asking: the signed SOAP header
// (WS-UsernameToken with PasswordDigest, its time stamp checked against the
// camera's own clock) and HTTP digest (MD5, qop "auth").  The digests are
// computed by the same code the client uses, so the two cannot drift apart.
//
// Pure apart from the digest nonce made at construction; any thread.
#include <chrono>
#include <string>
#include <string_view>

#include "onvif/XmlTree.h"

enum class TokenVerdict {
  kNone,  // no UsernameToken in the header
  kAccepted,
  kRefused,  // wrong user or digest, or an unreadable token
  kTimeOff,  // right credentials, time stamp too far from the camera's clock
};

// A camera accepts a time stamp this far from its own clock either way.
inline constexpr std::chrono::seconds kTokenTolerance{5};

// Reads the UsernameToken of the envelope `tree`.
TokenVerdict CheckUsernameToken(const onvif::XmlTree& tree, std::string_view user, std::string_view password,
                                std::chrono::system_clock::time_point cameraNow);

class DigestGate {
 public:
  explicit DigestGate(std::string realm);
  // The WWW-Authenticate value of a 401 answer.
  std::string Challenge() const;
  // True when `authorization` answers this gate's challenge with the password.
  bool Accepts(std::string_view authorization, std::string_view method, std::string_view user,
               std::string_view password) const;

 private:
  std::string realm_;
  std::string nonce_;
};

#pragma once
// The WS-Security UsernameToken that signs a request: the password never
// travels, only base64(SHA-1(nonce + created + password)), with `created`
// on the camera's clock (CameraClock) so a camera whose time is off still
// accepts it.
//
// A token holds a digest and a nonce: it goes into the request and nowhere
// else, never into a log line.  Pure apart from the random nonce; any thread.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace onvif {

struct UsernameToken {
  std::string username;
  std::string passwordDigest;  // base64
  std::string nonceBase64;
  std::string created;  // "YYYY-MM-DDTHH:MM:SSZ"
};

// base64(SHA-1(nonce + created + password)); `nonce` is the raw bytes.
std::string PasswordDigest(std::string_view nonce, std::string_view created, std::string_view password);

// The time stamp form cameras accept everywhere: whole seconds, UTC, "Z".
std::string FormatCreated(std::chrono::system_clock::time_point time);

// A token from a given nonce and time: the deterministic part, for tests.
UsernameToken MakeUsernameToken(std::string_view username, std::string_view password, std::string_view nonce,
                                std::chrono::system_clock::time_point cameraNow);

// A token with a fresh 16-byte nonce from the system's cryptographic random
// source; nullopt when that source fails (nothing is signed then).
std::optional<UsernameToken> NewUsernameToken(std::string_view username, std::string_view password,
                                              std::chrono::system_clock::time_point cameraNow);

// The <wsse:Security> header element carrying the token.
std::string SecurityHeader(const UsernameToken& token);

}  // namespace onvif

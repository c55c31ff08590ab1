#pragma once
// Challenge-response proof of the camera password.  The client sends a fresh
// nonce in Hello, the camera answers with its own; the client proves it
// knows the password with
//   HMAC-SHA256(key = password, "ravik-link-1" | uid | client nonce | camera nonce)
// so the password never travels and a recorded proof is useless against the
// next camera nonce.  Both sides compute the same value; the camera compares
// in constant time.
#include <array>
#include <string>

#include "link/LinkProtocol.h"

using LinkProof = std::array<uint8_t, kLinkProofSize>;

// Fills the nonce from the operating system's random source; false if it failed.
bool MakeLinkNonce(std::array<uint8_t, kLinkNonceSize>* nonce);

LinkProof ComputeLinkProof(const std::string& password, const std::string& uid,
                           const std::array<uint8_t, kLinkNonceSize>& clientNonce,
                           const std::array<uint8_t, kLinkNonceSize>& cameraNonce);

// Constant-time comparison of the received proof with the expected one.
bool LinkProofMatches(const LinkProof& received, const LinkProof& expected);

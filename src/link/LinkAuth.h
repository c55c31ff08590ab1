#pragma once
// Challenge-response proof of the camera password.  The client sends a fresh
// nonce in Hello, the camera answers with its own; the client proves it
// knows the password with
//   HMAC-SHA256(key = password,
//               "ravik-link-2" | uid | client nonce | camera nonce | session binding)
// where the session binding is exported from the link's TLS session
// (LinkTls.h).  The password never travels, a recorded proof is useless
// against the next camera nonce, and a proof relayed from another TLS session
// does not match this one's binding.  Both sides compute the same value; the
// camera compares in constant time.
//
// Threads: pure functions; any thread.
#include <array>
#include <string>

#include "link/LinkProtocol.h"
#include "link/LinkTls.h"

using LinkProof = std::array<uint8_t, kLinkProofSize>;

// Fills the nonce from the operating system's random source; false if it failed.
bool MakeLinkNonce(std::array<uint8_t, kLinkNonceSize>* nonce);

LinkProof ComputeLinkProof(const std::string& password, const std::string& uid,
                           const std::array<uint8_t, kLinkNonceSize>& clientNonce,
                           const std::array<uint8_t, kLinkNonceSize>& cameraNonce,
                           const LinkSessionBinding& binding);

// Constant-time comparison of the received proof with the expected one.
bool LinkProofMatches(const LinkProof& received, const LinkProof& expected);

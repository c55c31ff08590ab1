#pragma once
// Challenge-response proofs of the camera password, one each way.  The client
// sends a fresh nonce in Hello, the camera answers with its own; the client
// proves it knows the password, and the camera's acceptance carries the
// camera's proof that it knows it too:
//   HMAC-SHA256(key = password,
//               role label | uid length | uid | client nonce | camera nonce | session binding)
// where the role label is "ravik-link-3 client" or "ravik-link-3 camera" and
// the session binding is exported from the link's TLS session (LinkTls.h).
// The password never travels, a recorded proof is useless against the next
// nonce, a proof relayed from another TLS session does not match this one's
// binding, and the labels keep a camera from passing the client's own proof
// back as its answer.  Both sides compute both values; each compares in
// constant time.
//
// Threads: pure functions; any thread.
#include <array>
#include <string>

#include "link/LinkProtocol.h"
#include "link/LinkTls.h"

using LinkProof = std::array<uint8_t, kLinkProofSize>;

// Who proves: the same inputs give unrelated values for the two roles.
enum class LinkProofRole { Client, Camera };

// Fills the nonce from the operating system's random source; false if it failed.
bool MakeLinkNonce(std::array<uint8_t, kLinkNonceSize>* nonce);

LinkProof ComputeLinkProof(LinkProofRole role, const std::string& password, const std::string& uid,
                           const std::array<uint8_t, kLinkNonceSize>& clientNonce,
                           const std::array<uint8_t, kLinkNonceSize>& cameraNonce,
                           const LinkSessionBinding& binding);

// Constant-time comparison of the received proof with the expected one.
bool LinkProofMatches(const LinkProof& received, const LinkProof& expected);

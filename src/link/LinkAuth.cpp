/*
 * Builds the proof message byte by byte and keys HMAC-SHA256 with the password; nonces and
 * comparison come from OpenSSL.
 */
#include "link/LinkAuth.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace {
// Equal lengths, so neither label is a prefix of a message of the other role.
constexpr char kClientLabel[] = "ravik-link-3 client";
constexpr char kCameraLabel[] = "ravik-link-3 camera";
static_assert(sizeof kClientLabel == sizeof kCameraLabel);
}

bool MakeLinkNonce(std::array<uint8_t, kLinkNonceSize>* nonce) {
  // RAND_bytes signals success with 1; any other return becomes false.
  return RAND_bytes(nonce->data(), int(nonce->size())) == 1;
}

LinkProof ComputeLinkProof(LinkProofRole role, const std::string& password, const std::string& uid,
                           const std::array<uint8_t, kLinkNonceSize>& clientNonce,
                           const std::array<uint8_t, kLinkNonceSize>& cameraNonce,
                           const LinkSessionBinding& binding) {
  // The UID is length-prefixed so that no two (uid, nonce) pairs share a message.
  const char* label = role == LinkProofRole::Client ? kClientLabel : kCameraLabel;
  // Both labels are copied with the client label's length, which the static_assert makes right for
  // the camera label too; the terminating null is left out.
  std::string message(label, sizeof kClientLabel - 1);
  message.push_back(char(uid.size()));
  message += uid;
  message.append(reinterpret_cast<const char*>(clientNonce.data()), clientNonce.size());
  message.append(reinterpret_cast<const char*>(cameraNonce.data()), cameraNonce.size());
  message.append(reinterpret_cast<const char*>(binding.data()), binding.size());

  LinkProof proof{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), password.data(), int(password.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), proof.data(),
       &length);
  // The message buffer is wiped before the string frees it.
  OPENSSL_cleanse(message.data(), message.size());
  return proof;
}

bool LinkProofMatches(const LinkProof& received, const LinkProof& expected) {
  // Both arguments are the same fixed-size array type, so received.size() covers every byte of
  // each.
  return CRYPTO_memcmp(received.data(), expected.data(), received.size()) == 0;
}

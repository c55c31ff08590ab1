#include "SimUpdateSigner.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

// The private half of packaging/update-key-test.pem.  It signs what the
// simulator serves and nothing else; release builds trust their own key.
constexpr char kTestSigningKey[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MC4CAQAwBQYDK2VwBCIEIB/AuzyljX2Hsppo+nCp7QFhHlm17p1XeQYzC2oOHGlf\n"
    "-----END PRIVATE KEY-----\n";

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

Key TestKey() {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(kTestSigningKey, -1), BIO_free);
  return Key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
}

}  // namespace

std::string SignInstaller(const std::string& bytes) {
  static const Key key = TestKey();
  unsigned char digest[64];
  unsigned int digestLength = 0;
  if (!key || EVP_Digest(bytes.data(), bytes.size(), digest, &digestLength, EVP_sha512(), nullptr) != 1) return {};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> sign(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned char signature[64];
  size_t signatureLength = sizeof signature;
  if (!sign || EVP_DigestSignInit(sign.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(sign.get(), signature, &signatureLength, digest, digestLength) != 1) {
    return {};
  }
  unsigned char text[4 * sizeof signature / 3 + 4];
  const int textLength = EVP_EncodeBlock(text, signature, static_cast<int>(signatureLength));
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(textLength));
}

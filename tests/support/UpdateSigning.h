#pragma once
// A signing key made for one test, signing installers the way their
// publisher does (cloud/UpdateSignature.h): Ed25519 over the file's SHA-512
// digest, as base64 text.  The simulator signs with the committed test key;
// a key made here is any other publisher.
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>
#include <string>

class TestSigningKey {
 public:
  TestSigningKey() : key_(nullptr, EVP_PKEY_free) {
    EVP_PKEY* made = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &made) != 1) {
      throw std::runtime_error("no Ed25519 key");
    }
    key_.reset(made);
  }

  // The base64 signature of bytes.
  std::string Sign(const std::string& bytes) const {
    unsigned char digest[64];
    unsigned int digestLength = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &digestLength, EVP_sha512(), nullptr);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> sign(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char signature[64];
    size_t length = sizeof signature;
    if (EVP_DigestSignInit(sign.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(sign.get(), signature, &length, digest, digestLength) != 1) {
      throw std::runtime_error("signing failed");
    }
    return Base64(std::string(reinterpret_cast<const char*>(signature), length));
  }

  // The public half as a PEM "PUBLIC KEY" text, and as its 32 raw bytes.
  std::string PublicPem() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PUBKEY(bio.get(), key_.get());
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(size));
  }
  std::string RawPublic() const {
    unsigned char raw[32];
    size_t length = sizeof raw;
    EVP_PKEY_get_raw_public_key(key_.get(), raw, &length);
    return std::string(reinterpret_cast<const char*>(raw), length);
  }

  static std::string Base64(const std::string& bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(length));
    return text;
  }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

/*
 * Checks an installer's Ed25519 signature over its SHA-512 digest with OpenSSL. LoadUpdateKeys
 * gathers raw public keys from the built-in PEM text and an optional key file, and marks keys as
 * required whenever either one is configured. CheckInstallerSignature then decodes the
 * 88-character base64 signature, hashes the file in 64 KiB pieces and accepts it as soon as any
 * key verifies. The checks run in a fixed order (required, present, well-formed, readable,
 * signed), and the first that fails decides the verdict.
 */
#include "cloud/UpdateSignature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "util/Log.h"

namespace {

constexpr size_t kKeyBytes = 32;
constexpr size_t kSignatureBytes = 64;
constexpr size_t kSignatureTextLength = 88;  // base64 of 64 bytes, "==" at the end
constexpr size_t kMaxKeyFileBytes = 16 * 1024;  // a PEM public key is a few hundred bytes
constexpr size_t kReadPiece = 64 * 1024;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The key file's text, up to the bound; false when it cannot be read or is larger.
bool ReadKeyFile(const std::string& path, std::string& text) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  // Asks for one byte more than the bound so a file longer than kMaxKeyFileBytes shows up as got
  // exceeding it instead of being cut silently.
  text.resize(kMaxKeyFileBytes + 1);
  const size_t got = std::fread(text.data(), 1, text.size(), file.get());
  if (std::ferror(file.get()) || got > kMaxKeyFileBytes) return false;
  text.resize(got);
  return true;
}

// Gives -1 for '=' and for any byte outside the standard alphabet, which DecodeSignature treats as
// malformed.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Exactly the padded base64 text of 64 bytes: nothing longer is ever
// decoded, and no other spelling of a signature passes.
bool DecodeSignature(const std::string& text, unsigned char (&signature)[kSignatureBytes]) {
  // 88 characters are 22 groups of four, 66 bytes in all; the final two characters must be the
  // "==" that pads 64 bytes up to that size.
  if (text.size() != kSignatureTextLength || text.compare(kSignatureTextLength - 2, 2, "==") != 0) return false;
  unsigned char decoded[66] = {};
  size_t out = 0;
  for (size_t i = 0; i < kSignatureTextLength; i += 4) {
    unsigned value = 0;
    for (size_t j = 0; j < 4; ++j) {
      // The two padding characters count as zero digits, so each group still yields 24 bits.
      const bool padding = i + j >= kSignatureTextLength - 2;
      const int digit = padding ? 0 : Base64Value(text[i + j]);
      if (digit < 0) return false;
      value = value << 6 | static_cast<unsigned>(digit);
    }
    decoded[out++] = static_cast<unsigned char>(value >> 16);
    decoded[out++] = static_cast<unsigned char>(value >> 8);
    decoded[out++] = static_cast<unsigned char>(value);
  }
  // Keeps the first 64 bytes and drops the two that only the padding produced.
  std::copy(decoded, decoded + kSignatureBytes, signature);
  return true;
}

bool FileSha512(const std::string& path, unsigned char (&digest)[64]) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!hash || EVP_DigestInit_ex(hash.get(), EVP_sha512(), nullptr) != 1) return false;
  // On the heap so the 64 KiB piece stays off the stack.
  std::unique_ptr<unsigned char[]> piece(new unsigned char[kReadPiece]);
  for (;;) {
    const size_t got = std::fread(piece.get(), 1, kReadPiece, file.get());
    if (got > 0 && EVP_DigestUpdate(hash.get(), piece.get(), got) != 1) return false;
    // A short read means end of file or an error; ferror below tells the two apart, so a read
    // error never yields a digest.
    if (got < kReadPiece) break;
  }
  if (std::ferror(file.get())) return false;
  unsigned int length = 0;
  // SHA-512 must report exactly 64 bytes.
  return EVP_DigestFinal_ex(hash.get(), digest, &length) == 1 && length == 64;
}

bool SignedBy(const std::string& rawKey, const unsigned char (&signature)[kSignatureBytes],
              const unsigned char (&digest)[64]) {
  // A key that OpenSSL cannot build comes back null and fails the check below.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(rawKey.data()),
                                  rawKey.size()),
      EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> verify(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // Ed25519 signs in one shot: no digest type is given, and the 64 digest bytes are the whole
  // message passed to EVP_DigestVerify.
  if (!key || !verify || EVP_DigestVerifyInit(verify.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(verify.get(), signature, kSignatureBytes, digest, sizeof digest) == 1;
}

// Adds the key of pem to keys; where names it for the log.
void AddKey(const std::string& pem, const char* where, UpdateKeys& keys) {
  // Set before parsing, so a configured key that turns out unusable still makes a signature
  // mandatory.
  keys.required = true;
  std::string raw;
  if (ReadEd25519PublicKeyPem(pem, raw)) keys.keys.push_back(std::move(raw));
  else WriteLog("Update key %s left out: not an Ed25519 public key", where);
}

}  // namespace

bool ReadEd25519PublicKeyPem(const std::string& pem, std::string& rawKey) {
  // BIO_new_mem_buf takes an int length; this bound keeps the cast in range.
  if (pem.size() > kMaxKeyFileBytes) return false;
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  if (!bio) return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                          EVP_PKEY_free);
  // Any other key type, RSA or EC for example, is refused here.
  if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return false;
  unsigned char raw[kKeyBytes];
  size_t length = sizeof raw;
  if (EVP_PKEY_get_raw_public_key(key.get(), raw, &length) != 1 || length != kKeyBytes) return false;
  rawKey.assign(reinterpret_cast<const char*>(raw), length);
  return true;
}

UpdateKeys LoadUpdateKeys(const std::string& extraKeyFile) {
  UpdateKeys keys;
  const std::string builtIn = kBuiltInUpdateKeyPem;
  if (!builtIn.empty()) AddKey(builtIn, "built in", keys);
  if (!extraKeyFile.empty()) {
    std::string text;
    if (ReadKeyFile(extraKeyFile, text)) {
      AddKey(text, extraKeyFile.c_str(), keys);
    } else {
      // An unreadable or oversized key file still counts as configured, so packages are refused
      // instead of going unchecked.
      keys.required = true;
      WriteLog("Update key %s left out: the file cannot be read or is too large", extraKeyFile.c_str());
    }
  }
  return keys;
}

SignatureVerdict CheckInstallerSignature(const std::string& path, const std::string& signatureBase64,
                                         const UpdateKeys& keys) {
  if (!keys.required) return SignatureVerdict::kNotRequired;
  if (signatureBase64.empty()) return SignatureVerdict::kMissing;
  unsigned char signature[kSignatureBytes];
  if (!DecodeSignature(signatureBase64, signature)) return SignatureVerdict::kMalformed;
  unsigned char digest[64];
  if (!FileSha512(path, digest)) return SignatureVerdict::kUnreadable;
  // The first key that verifies wins; when keys are required but none could be loaded, the loop is
  // empty and the verdict is kWrong.
  for (const std::string& key : keys.keys) {
    if (SignedBy(key, signature, digest)) return SignatureVerdict::kGood;
  }
  return SignatureVerdict::kWrong;
}

const char* SignatureVerdictText(SignatureVerdict verdict) {
  switch (verdict) {
    case SignatureVerdict::kGood: return "good";
    case SignatureVerdict::kNotRequired: return "not required";
    case SignatureVerdict::kMissing: return "missing";
    case SignatureVerdict::kMalformed: return "malformed";
    case SignatureVerdict::kWrong: return "not made by a trusted key over this file";
    case SignatureVerdict::kUnreadable: return "not checked: the file cannot be read";
  }
  // Reached only for a value outside the enumeration.
  return "unknown";
}

// Installer signatures: which signatures let a file through, and which keys
// are trusted, with keys made by the test.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "cloud/UpdateSignature.h"
#include "support/UpdateSigning.h"
#include "util/Log.h"

namespace {

class UpdateSignatureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("ravik-signature-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    // Log lines are collected in log_ so tests can count warnings. The sink captures this, so
    // TearDown resets it before the fixture goes away.
    SetLogSink([this](const std::string& line) { log_.push_back(line); });
  }
  void TearDown() override {
    SetLogSink({});
    std::filesystem::remove_all(folder_);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::filesystem::path folder_;
  std::vector<std::string> log_;
};

// Larger than one read, so the digest is taken over several pieces.
std::string PackageBytes() {
  std::string bytes;
  // Numbered lines are appended until the text reaches at least 300000 bytes.
  for (int i = 0; bytes.size() < 300000; ++i) bytes += "line " + std::to_string(i) + "\n";
  return bytes;
}

TEST_F(UpdateSignatureTest, OnlyATrustedKeysSignatureOfThisFilePasses) {
  const std::string bytes = PackageBytes();
  std::string other = bytes;
  // other differs from bytes only in the lowest bit of the last byte, so its signature must not
  // match this file.
  other.back() ^= 1;
  const std::string path = Write("RavikSetup.deb", bytes);
  const TestSigningKey publisher, stranger;
  const std::string good = publisher.Sign(bytes);
  std::string flipped = good;
  // The character at index 10 always changes: 'A' becomes 'B', and anything else becomes 'A'.
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
  const UpdateKeys trusted{true, {publisher.RawPublic()}};
  const UpdateKeys trustedSecond{true, {stranger.RawPublic(), publisher.RawPublic()}};
  // Signatures are required here but no key is usable, so even a good signature is kWrong rather
  // than kNotRequired.
  const UpdateKeys unreadableKeys{true, {}};  // configured, but none could be read
  // The default-constructed set requires nothing; the cases below show any signature text then
  // gives kNotRequired.
  const UpdateKeys none;

  struct Case {
    const char* name;
    std::string signature;
    // keys is held by reference; the UpdateKeys locals above outlive the cases array.
    const UpdateKeys& keys;
    std::string path;
    SignatureVerdict verdict;
  } cases[] = {
      {"good signature", good, trusted, path, SignatureVerdict::kGood},
      {"the trusted key is the second one", good, trustedSecond, path, SignatureVerdict::kGood},
      {"signature of another file", publisher.Sign(other), trusted, path, SignatureVerdict::kWrong},
      {"missing signature", "", trusted, path, SignatureVerdict::kMissing},
      {"signed with another key", stranger.Sign(bytes), trusted, path, SignatureVerdict::kWrong},
      {"one changed character", flipped, trusted, path, SignatureVerdict::kWrong},
      {"not base64", "!" + good.substr(1), trusted, path, SignatureVerdict::kMalformed},
      {"63 bytes", TestSigningKey::Base64(std::string(63, 'x')), trusted, path, SignatureVerdict::kMalformed},
      {"65 bytes", TestSigningKey::Base64(std::string(65, 'x')), trusted, path, SignatureVerdict::kMalformed},
      {"padding left off", good.substr(0, good.size() - 2), trusted, path, SignatureVerdict::kMalformed},
      {"a line break after it", good + "\n", trusted, path, SignatureVerdict::kMalformed},
      {"URL-safe alphabet", std::string(86, '-') + "==", trusted, path, SignatureVerdict::kMalformed},
      {"a huge text", std::string(1 << 20, 'A'), trusted, path, SignatureVerdict::kMalformed},
      {"no key could be read", good, unreadableKeys, path, SignatureVerdict::kWrong},
      {"no key configured, unsigned", "", none, path, SignatureVerdict::kNotRequired},
      {"no key configured, nonsense", "!", none, path, SignatureVerdict::kNotRequired},
      {"the file is gone", good, trusted, (folder_ / "gone.deb").string(), SignatureVerdict::kUnreadable},
  };
  // The size cases rely on base64 arithmetic: 64 bytes encode to 88 characters ending in "==". So
  // 86 '-' plus "==" has the right length and only a wrong alphabet, dropping the two '=' breaks
  // padding, and 63 or 65 decoded bytes are rejected as malformed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SignatureVerdict verdict = CheckInstallerSignature(c.path, c.signature, c.keys);
    // On failure, the verdict's text is printed next to the mismatch.
    EXPECT_EQ(verdict, c.verdict) << SignatureVerdictText(verdict);
    // Only kGood and kNotRequired let a file through.
    EXPECT_EQ(SignatureAccepted(verdict),
              c.verdict == SignatureVerdict::kGood || c.verdict == SignatureVerdict::kNotRequired);
  }
}

// The key Ravik is built with must be one: a broken key file would refuse
// every update.
TEST_F(UpdateSignatureTest, TheBuiltInKeyIsAnEd25519Key) {
  const std::string pem = kBuiltInUpdateKeyPem;
  // An empty path loads only the built-in key. Signatures are required exactly when that key text
  // is non-empty, and loading it logs nothing.
  const UpdateKeys keys = LoadUpdateKeys("");
  EXPECT_EQ(keys.required, !pem.empty());
  EXPECT_EQ(keys.keys.size(), pem.empty() ? 0u : 1u);
  EXPECT_TRUE(log_.empty());
}

TEST_F(UpdateSignatureTest, TheSettingAddsAKeyOrStillRequiresASignature) {
  const TestSigningKey extra;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> x25519(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"),
                                                             EVP_PKEY_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  ASSERT_TRUE(x25519 && PEM_write_bio_PUBKEY(bio.get(), x25519.get()));
  char* data = nullptr;
  // BIO_get_mem_data points data into the BIO's buffer and returns its length. The text is copied
  // while bio is still alive.
  const std::string x25519Pem(data, static_cast<size_t>(BIO_get_mem_data(bio.get(), &data)));

  // The built-in key count is the baseline each case adds to.
  const size_t builtIn = LoadUpdateKeys("").keys.size();
  struct Case {
    const char* name;
    std::optional<std::string> content;  // none: no file at all
    bool added;
  } cases[] = {
      {"an Ed25519 public key", extra.PublicPem(), true},
      {"text around the key", "# the publisher's key\n" + extra.PublicPem() + "\n", true},
      {"no such file", std::nullopt, false},
      {"an X25519 key of the same length", x25519Pem, false},
      {"not a key", "hello\n", false},
      {"larger than any key file", extra.PublicPem() + std::string(20000, '#'), false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    // Each case gets its own numbered file, so a file written for one case cannot satisfy a later
    // "no such file" case. The path increments n before Write uses the same n.
    const std::string path = (folder_ / ("key-" + std::to_string(++n) + ".pem")).string();
    if (c.content) Write("key-" + std::to_string(n) + ".pem", *c.content);
    const UpdateKeys keys = LoadUpdateKeys(path);
    // Even when the file cannot be used, naming one keeps signatures required.
    EXPECT_TRUE(keys.required) << "a configured key must make signatures required";
    EXPECT_EQ(keys.keys.size(), builtIn + (c.added ? 1 : 0));
    // A rejected file logs exactly one line; an accepted one logs none.
    EXPECT_EQ(log_.size(), c.added ? 0u : 1u);
    if (c.added) {
      // The configured key is appended after the built-in ones.
      EXPECT_EQ(keys.keys.back(), extra.RawPublic());
    }
  }
}

}  // namespace

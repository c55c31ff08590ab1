// CMD5::FileDigest against OpenSSL's MD5 of the same bytes.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "cloud/MD5.h"

namespace {

// Hex-encodes OpenSSL's MD5 of the bytes in lowercase, two digits per byte. EVP_Digest sets
// length, and hex has room for two digits plus the terminator.
std::string OpenSslMd5(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  char hex[3];
  std::string text;
  for (unsigned i = 0; i < length; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", digest[i]);
    text += hex;
  }
  return text;
}

class MD5Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name carries the process id, so parallel test runs do not share files. TearDown
    // removes the folder with everything in it.
    folder_ = std::filesystem::temp_directory_path() / ("ravik-md5-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = folder_ / name;
    // Binary mode writes '\0' and '\n' bytes as they are. The temporary stream closes at the end
    // of the statement, so the file is complete before FileDigest reads it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::filesystem::path folder_;
};

TEST_F(MD5Test, MatchesOpenSslAcrossBlockBoundaries) {
  // A fixed seed gives the same random bytes on every run, so a failing size can be reproduced.
  std::mt19937 random(20240611);
  // Sizes around the 64-byte MD5 block, the 56-byte padding edge and the 1024-byte read block.
  for (size_t size : {0, 1, 55, 56, 63, 64, 65, 1023, 1024, 1025, 2048, 4099, 100000}) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    std::string digest;
    ASSERT_TRUE(CMD5().FileDigest(Write("f" + std::to_string(size), bytes), digest)) << size;
    EXPECT_EQ(digest, OpenSslMd5(bytes)) << size;
  }
}

TEST_F(MD5Test, KnownDigestsAreLowercase) {
  std::string digest;
  ASSERT_TRUE(CMD5().FileDigest(Write("empty", ""), digest));
  // These are the digests of the empty file and of "abc"; the text must come out in lowercase hex.
  EXPECT_EQ(digest, "d41d8cd98f00b204e9800998ecf8427e");
  ASSERT_TRUE(CMD5().FileDigest(Write("abc", "abc"), digest));
  EXPECT_EQ(digest, "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(MD5Test, FolderOrMissingFileIsFalseAndLeavesTheText) {
  std::string digest = "unchanged";
  // A folder and a missing path both return false, and the caller's text is left as it was.
  EXPECT_FALSE(CMD5().FileDigest(folder_.string(), digest));
  EXPECT_FALSE(CMD5().FileDigest((folder_ / "missing").string(), digest));
  EXPECT_EQ(digest, "unchanged");
}

}  // namespace

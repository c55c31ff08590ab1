#pragma once
// MD5 (RFC 1321) of a file, used to check a downloaded installer against the
// digest its update document publishes.  Stateless between calls; any thread.
#include <string>

class CMD5 {
 public:
  virtual ~CMD5() = default;

  // Reads path in 1024-byte blocks and sets hexText to 32 lowercase hex
  // digits.  False, hexText unchanged, when path is not a readable regular
  // file.  A read error midway ends the input: the digest of what was read.
  bool FileDigest(const std::string& path, std::string& hexText);
};

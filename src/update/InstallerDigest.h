#pragma once
// Whether a downloaded installer is the file the version document published,
// and signed by a trusted key when one is configured.
//
// Threads: any thread but the user-interface thread (it reads the whole file).
#include <string>

#include "cloud/UpdateSignature.h"

// What the version document says of the installer.
struct PublishedInstaller {
  std::string md5;        // hexadecimal, either case; required
  std::string sha256;     // likewise; empty when not published
  std::string signature;  // base64 "Ed25519"; empty when not published
};

// True when the file at path has the MD5 digest md5 and, when sha256 is not
// empty, the SHA-256 digest sha256; hexadecimal digests compare in either
// letter case.  False for an unreadable file.
bool InstallerMatches(const std::string& path, const std::string& md5, const std::string& sha256);

// Why the file at path is not the published installer, in words for the log;
// empty when it is: both digests match and, when keys are configured, the
// signature is good.
std::string InstallerRefusal(const std::string& path, const PublishedInstaller& published, const UpdateKeys& keys);

#pragma once
// Whether an installer comes from Ravik's publisher, whichever server handed
// it over.  The digests in the version document come from the same server as
// the file, so they only catch damage on the way; the signature catches a
// server that lies.  The document's "Ed25519" member is the base64 text of
// the Ed25519 signature (64 bytes) over the installer's SHA-512 digest (the
// 64 raw bytes).  Signing the digest rather than the file lets the file be
// read in pieces: a large package needs no more memory than a small one.
//
// Threads: any.  LoadUpdateKeys and CheckInstallerSignature read files, so
// they do not belong on the user-interface thread.
#include <string>
#include <vector>

// The keys a signature is checked against.
struct UpdateKeys {
  // A key was configured (built in, or named by the setting), so a package
  // without a good signature is refused, even when no configured key could
  // be read.
  bool required = false;
  std::vector<std::string> keys;  // raw 32-byte Ed25519 public keys
};

// The PEM text of the public key Ravik was built with; empty for a build
// without one.
extern const char kBuiltInUpdateKeyPem[];

// The built-in key and, unless extraKeyFile is empty, the PEM public key in
// that file.  A key that cannot be read or is not Ed25519 is logged and left
// out, but still counts as configured.
UpdateKeys LoadUpdateKeys(const std::string& extraKeyFile);

// The raw key of a PEM "PUBLIC KEY" text; false unless it is an Ed25519 key.
bool ReadEd25519PublicKeyPem(const std::string& pem, std::string& rawKey);

enum class SignatureVerdict {
  kGood,         // signed by one of the keys
  kNotRequired,  // no key configured and no signature checked
  kMissing,      // a key is configured but the document carries no signature
  kMalformed,    // not the base64 text of 64 bytes
  kWrong,        // made with another key, or over another file
  kUnreadable,   // the file could not be read
};

// The installer at path against the document's signature text (empty: none).
// Without a configured key nothing is checked (kNotRequired).
SignatureVerdict CheckInstallerSignature(const std::string& path, const std::string& signatureBase64,
                                         const UpdateKeys& keys);

// True for the verdicts that let a package be installed.
inline bool SignatureAccepted(SignatureVerdict verdict) {
  return verdict == SignatureVerdict::kGood || verdict == SignatureVerdict::kNotRequired;
}

// Words for the log: "missing", "malformed" ...
const char* SignatureVerdictText(SignatureVerdict verdict);

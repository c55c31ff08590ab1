#pragma once
// A simulated camera's TLS identity: an ECDSA P-256 key and a self-signed
// certificate naming its UID, as a real camera makes at its first start.
// Kept in the simulator's state folder (cameras/<hex of the UID>.pem, key and
// certificate, mode 0600) so the same camera shows the same key after a
// restart; without a folder it lives in memory only.
//
// Threads: an identity is immutable once made; the functions are reentrant.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

#include "link/LinkTls.h"

struct SimX509Deleter {
  void operator()(X509* x) const { X509_free(x); }
};
struct SimKeyDeleter {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

struct SimCameraIdentity {
  std::unique_ptr<X509, SimX509Deleter> cert;
  std::unique_ptr<EVP_PKEY, SimKeyDeleter> key;
  LinkKeyHash keyHash{};  // what a client pins
};

// Loads the camera's identity from `folder` (empty: none) or makes one and
// writes it there.  Null with *why when no identity could be made or kept.
std::shared_ptr<const SimCameraIdentity> LoadOrMakeCameraIdentity(const std::string& folder,
                                                                  const std::string& uid,
                                                                  std::string* why);
// A fresh identity, replacing the kept one (a reset camera).
std::shared_ptr<const SimCameraIdentity> MakeCameraIdentity(const std::string& folder,
                                                            const std::string& uid,
                                                            std::string* why);

#pragma once
// The simulator's own certificate authority and server certificates.  The CA
// is kept in the state folder and reused, so clients that trust its ca.pem
// keep working across restarts; server certificates are issued anew at every
// start, one valid and one already expired (for fault tests).
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

struct X509Deleter {
  void operator()(X509* x) const { X509_free(x); }
};
struct KeyDeleter {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;

struct SimCertificates {
  X509Ptr caCert;
  KeyPtr caKey;
  X509Ptr serverCert;         // valid now, names localhost, 127.0.0.1 and ::1
  X509Ptr expiredServerCert;  // same key and names, validity ended yesterday
  X509Ptr foreignNameServerCert;  // valid, same key, but only for "elsewhere.invalid"
  KeyPtr serverKey;
};

// Loads or creates the CA in stateDir (ca.pem, ca-key.pem), issues the
// server certificates and writes them there too (server.pem, server-key.pem,
// server-expired.pem).  False with *error when a file cannot be written.
bool PrepareCertificates(const std::string& stateDir, SimCertificates* out, std::string* error);

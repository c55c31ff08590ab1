/*
 * Loads or creates an EC P-256 certificate authority in a state folder, then issues three server
 * certificates from it at each call, all sharing one fresh server key. One is valid for localhost
 * and its loopback addresses, one has a validity wholly in the past, and one names only a foreign
 * host. The helpers build an X.509 v3 certificate, add extensions from OpenSSL config strings and
 * write PEM files. PrepareCertificates runs them CA first, because every server certificate takes
 * its issuer name and signature from the CA.
 */
#include "cloud/Certificates.h"

#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>

namespace {

KeyPtr NewKey() { return KeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")); }

void RandomSerial(X509* cert) {
  unsigned char bytes[16];
  RAND_bytes(bytes, sizeof bytes);
  // Clearing the top bit keeps the 128-bit serial a positive ASN.1 integer.
  bytes[0] &= 0x7f;  // positive
  BIGNUM* bn = BN_bin2bn(bytes, sizeof bytes, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
  BN_free(bn);
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject in the context let "hash" and "keyid:always" find the key identifiers; a
  // value OpenSSL cannot parse leaves the extension out without an error.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext) {
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
}

X509Ptr NewCertificate(const char* commonName, EVP_PKEY* key, long fromSeconds, long untilSeconds) {
  X509Ptr cert(X509_new());
  // The version field is zero-based, so 2 means X.509 v3, the version that carries extensions.
  X509_set_version(cert.get(), 2);
  RandomSerial(cert.get());
  // Validity offsets are seconds from now, so -kDay makes the certificate valid since yesterday.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), fromSeconds);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), untilSeconds);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("ravik-sim"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  // The issuer name is left for the caller to set before signing.
  return cert;
}

constexpr long kDay = 24 * 3600;

constexpr char kServerNames[] = "DNS:localhost,IP:127.0.0.1,IP:::1";

X509Ptr IssueServerCertificate(const SimCertificates& c, long fromSeconds, long untilSeconds,
                               const char* names = kServerNames) {
  X509Ptr cert = NewCertificate("localhost", c.serverKey.get(), fromSeconds, untilSeconds);
  X509_set_issuer_name(cert.get(), X509_get_subject_name(c.caCert.get()));
  AddExtension(cert.get(), c.caCert.get(), NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(cert.get(), c.caCert.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
  AddExtension(cert.get(), c.caCert.get(), NID_ext_key_usage, "serverAuth");
  AddExtension(cert.get(), c.caCert.get(), NID_subject_alt_name, names);
  AddExtension(cert.get(), c.caCert.get(), NID_subject_key_identifier, "hash");
  AddExtension(cert.get(), c.caCert.get(), NID_authority_key_identifier, "keyid:always");
  X509_sign(cert.get(), c.caKey.get(), EVP_sha256());
  return cert;
}

bool WritePem(const std::string& path, bool secret, const std::function<int(FILE*)>& write) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  // Secret files are narrowed to owner read and write right after opening. The callback must
  // return exactly 1, OpenSSL's success value, and a failed close also counts as failure.
  if (secret) ::chmod(path.c_str(), 0600);
  bool ok = write(f) == 1;
  return std::fclose(f) == 0 && ok;
}

bool LoadCa(const std::string& dir, SimCertificates* out) {
  FILE* certFile = std::fopen((dir + "/ca.pem").c_str(), "r");
  FILE* keyFile = std::fopen((dir + "/ca-key.pem").c_str(), "r");
  // A missing or unreadable file leaves its pointer empty, which the check below turns into false,
  // so the caller creates a new CA. Otherwise true needs a key that matches the certificate and a
  // notAfter still later than now.
  if (certFile) out->caCert.reset(PEM_read_X509(certFile, nullptr, nullptr, nullptr));
  if (keyFile) out->caKey.reset(PEM_read_PrivateKey(keyFile, nullptr, nullptr, nullptr));
  if (certFile) std::fclose(certFile);
  if (keyFile) std::fclose(keyFile);
  // A CA that expires within a day is replaced rather than reused.
  return out->caCert && out->caKey && X509_check_private_key(out->caCert.get(), out->caKey.get()) == 1 &&
         X509_cmp_time(X509_get0_notAfter(out->caCert.get()), nullptr) > 0;
}

}  // namespace

bool PrepareCertificates(const std::string& stateDir, SimCertificates* out, std::string* error) {
  if (!LoadCa(stateDir, out)) {
    // A new CA is valid from yesterday for 3650 days and self-signed: its issuer is set to its own
    // subject and it is signed with its own key.
    out->caKey = NewKey();
    out->caCert = NewCertificate("ravik-sim CA", out->caKey.get(), -kDay, 3650 * kDay);
    X509_set_issuer_name(out->caCert.get(), X509_get_subject_name(out->caCert.get()));
    AddExtension(out->caCert.get(), out->caCert.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(out->caCert.get(), out->caCert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(out->caCert.get(), out->caCert.get(), NID_subject_key_identifier, "hash");
    X509_sign(out->caCert.get(), out->caKey.get(), EVP_sha256());
    // The key is written before the certificate, and && stops at the first failed write.
    bool written =
        WritePem(stateDir + "/ca-key.pem", true,
                 [&](FILE* f) { return PEM_write_PrivateKey(f, out->caKey.get(), nullptr, nullptr, 0, nullptr, nullptr); }) &&
        WritePem(stateDir + "/ca.pem", false, [&](FILE* f) { return PEM_write_X509(f, out->caCert.get()); });
    if (!written) {
      if (error) *error = "cannot write the CA into " + stateDir;
      return false;
    }
  }
  // The server key and certificates are made anew at every call, even when the CA was reused.
  out->serverKey = NewKey();
  out->serverCert = IssueServerCertificate(*out, -kDay, 825 * kDay);
  // Valid from 30 days ago until yesterday, so any client sees it as expired.
  out->expiredServerCert = IssueServerCertificate(*out, -30 * kDay, -kDay);
  // No file is written for this certificate; it exists only in memory.
  out->foreignNameServerCert = IssueServerCertificate(*out, -kDay, 825 * kDay, "DNS:elsewhere.invalid");
  bool written =
      WritePem(stateDir + "/server-key.pem", true,
               [&](FILE* f) { return PEM_write_PrivateKey(f, out->serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr); }) &&
      WritePem(stateDir + "/server.pem", false, [&](FILE* f) { return PEM_write_X509(f, out->serverCert.get()); }) &&
      WritePem(stateDir + "/server-expired.pem", false,
               [&](FILE* f) { return PEM_write_X509(f, out->expiredServerCert.get()); });
  if (!written && error) *error = "cannot write the server certificate into " + stateDir;
  return written;
}

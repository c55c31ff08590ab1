/*
 * Gives each camera a self-signed EC key and certificate, reused across runs when a state folder
 * is set. LoadOrMakeCameraIdentity tries the PEM file first, and otherwise makes a fresh identity
 * and writes it back. Finish checks every identity, loaded or made, by matching the key to the
 * certificate and computing the key hash. Keep writes the key before the certificate, the order
 * Load reads them in.
 */
#include "SimCameraIdentity.h"

#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "util/Hex.h"

namespace {
constexpr long kDay = 24 * 3600;

std::string FileOf(const std::string& folder, const std::string& uid) {
  // The UID's bytes go through HexText, so the file name contains none of the UID's own
  // characters.
  return folder + "/cameras/" + HexText(reinterpret_cast<const uint8_t*>(uid.data()), uid.size()) +
         ".pem";
}

std::shared_ptr<SimCameraIdentity> Finish(std::shared_ptr<SimCameraIdentity> id, std::string* why) {
  if (!id->cert || !id->key || X509_check_private_key(id->cert.get(), id->key.get()) != 1 ||
      !LinkCertificateKeyHash(id->cert.get(), &id->keyHash)) {
    *why = "camera identity unusable: " + LinkTlsErrorText();
    return nullptr;
  }
  return id;
}

std::shared_ptr<SimCameraIdentity> Load(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return nullptr;
  auto id = std::make_shared<SimCameraIdentity>();
  id->key.reset(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
  id->cert.reset(PEM_read_X509(f, nullptr, nullptr, nullptr));
  std::fclose(f);
  std::string ignored;
  // A missing file and a broken one both give null, and the reason is dropped, so the caller makes
  // a new identity instead.
  return Finish(id, &ignored);
}

std::shared_ptr<SimCameraIdentity> Make(const std::string& uid, std::string* why) {
  auto id = std::make_shared<SimCameraIdentity>();
  id->key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  id->cert.reset(X509_new());
  X509* cert = id->cert.get();
  if (!id->key || !cert) return Finish(id, why);
  // The version field is zero-based: 2 marks an X.509 version 3 certificate.
  X509_set_version(cert, 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  // Clearing the top bit keeps the 16-byte serial a positive integer.
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
  BN_free(bn);
  // Valid from one day back, so a clock running slightly behind still accepts it, until 3650 days
  // ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert), -kDay);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3650 * kDay);
  X509_set_pubkey(cert, id->key.get());
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("ravik-sim camera"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(uid.c_str()), -1, -1, 0);
  // Issuer equals subject: the key signs its own certificate.
  X509_set_issuer_name(cert, name);
  X509_sign(cert, id->key.get(), EVP_sha256());
  return Finish(id, why);
}

bool Keep(const SimCameraIdentity& id, const std::string& folder, const std::string& uid,
          std::string* why) {
  // With an empty folder the identity lives only in memory, and a new one is made at every start.
  if (folder.empty()) return true;
  ::mkdir((folder + "/cameras").c_str(), 0700);
  const std::string path = FileOf(folder, uid);
  const std::string temp = path + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "w");
  bool ok = f != nullptr;
  if (f) {
    ::chmod(temp.c_str(), 0600);
    ok = PEM_write_PrivateKey(f, id.key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1 &&
         PEM_write_X509(f, id.cert.get()) == 1 && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    ok = std::fclose(f) == 0 && ok;
  }
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    *why = "cannot keep the identity of camera " + uid + " in " + path;
    return false;
  }
  return true;
}
}  // namespace

std::shared_ptr<const SimCameraIdentity> MakeCameraIdentity(const std::string& folder,
                                                            const std::string& uid,
                                                            std::string* why) {
  auto id = Make(uid, why);
  // An identity that cannot be written is not returned, so the caller fails instead of using a key
  // that is not on disk.
  if (!id || !Keep(*id, folder, uid, why)) return nullptr;
  return id;
}

std::shared_ptr<const SimCameraIdentity> LoadOrMakeCameraIdentity(const std::string& folder,
                                                                  const std::string& uid,
                                                                  std::string* why) {
  if (!folder.empty()) {
    if (auto kept = Load(FileOf(folder, uid))) return kept;
  }
  return MakeCameraIdentity(folder, uid, why);
}

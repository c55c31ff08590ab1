/*
 * Wraps OpenSSL for the link. A custom BIO feeds the SSL object straight from a non-blocking
 * socket, and it marks EAGAIN and EINTR as retries so that the handshake, SSL_read and SSL_write
 * report WANT_READ or WANT_WRITE instead of failing. The client context is built once per process;
 * a server context is built on each call. Both allow TLS 1.3 only and agree on kLinkAlpnName.
 * After the handshake, the helpers check the agreed protocol, judge and hash the peer's key, and
 * export the keying material the proof is bound to. The UID travels in SNI as hex labels.
 */
#include "link/LinkTls.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "link/LinkMessages.h"
#include "util/Hex.h"

namespace {
constexpr char kExporterLabel[] = "EXPORTER-ravik-link-proof";
constexpr char kServerNameSuffix[] = ".ravik-link";
// A DNS label holds at most 63 characters, so 60 hex digits (30 UID bytes) fit in each label.
constexpr size_t kLabelDigits = 60;

int SocketFd(BIO* bio) { return int(reinterpret_cast<intptr_t>(BIO_get_data(bio))); }

int BioWrite(BIO* bio, const char* data, int size) {
  BIO_clear_retry_flags(bio);
  const ssize_t n = send(SocketFd(bio), data, size_t(size), MSG_NOSIGNAL);
  // Only these errno values mark a retry; any other failure reaches SSL_get_error as a hard error.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_write(bio);
  return int(n);
}

int BioRead(BIO* bio, char* data, int size) {
  BIO_clear_retry_flags(bio);
  const ssize_t n = recv(SocketFd(bio), data, size_t(size), 0);
  // When recv returns 0 on a closed socket, no retry flag is set, so OpenSSL sees the end of
  // input.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_read(bio);
  return int(n);
}

int BioPuts(BIO* bio, const char* text) { return BioWrite(bio, text, int(std::strlen(text))); }

long BioCtrl(BIO* bio, int command, long, void*) {
  switch (command) {
    case BIO_CTRL_FLUSH: return 1;  // nothing is buffered here
    case BIO_C_GET_FD: return SocketFd(bio);
    default: return 0;
  }
}

BIO_METHOD* SocketMethod() {
  static BIO_METHOD* method = [] {
    // The BIO gets a fresh type index joined with the source-sink and descriptor flags. If
    // BIO_meth_new fails, method stays null for the process, and every AttachLinkSocket then
    // returns false.
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR,
                                 "ravik link socket");
    if (m) {
      BIO_meth_set_write(m, BioWrite);
      BIO_meth_set_read(m, BioRead);
      BIO_meth_set_puts(m, BioPuts);
      BIO_meth_set_ctrl(m, BioCtrl);
    }
    return m;  // lives as long as the process
  }();
  return method;
}

// kLinkAlpnName as ALPN's wire list: one length byte, then the name.
std::string AlpnWireList() {
  const std::string name = kLinkAlpnName;
  // For "ravik-link/3" (12 characters) this gives 13 bytes: the byte 12, then the name.
  return std::string(1, char(name.size())) + name;
}

bool OnlyTls13(SSL_CTX* ctx) {
  // A peer that just closes the socket ends the link like any other close:
  // frames carry their own lengths, so a cut stream cannot pass for a whole one.
  SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
  // Minimum and maximum are both 1.3, so neither end can fall back to TLS 1.2.
  return SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION) == 1 &&
         SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION) == 1;
}
}  // namespace

std::string LinkTlsErrorText() {
  std::string text;
  // The loop drains the whole queue so that stale errors do not turn up in a later message. The
  // buffer cuts each entry to 255 characters.
  while (unsigned long e = ERR_get_error()) {
    char buffer[256];
    ERR_error_string_n(e, buffer, sizeof buffer);
    if (!text.empty()) text += "; ";
    text += buffer;
  }
  return text.empty() ? "no detail" : text;
}

SSL_CTX* LinkClientTlsContext(std::string* why) {
  static std::once_flag once;
  static SSL_CTX* context = nullptr;
  static std::string error;
  // call_once runs the build once even when callers race. A failure is remembered, so later calls
  // get the same null and the same message.
  std::call_once(once, [] {
    LinkSslCtxPtr ctx(SSL_CTX_new(TLS_client_method()));
    if (!ctx || !OnlyTls13(ctx.get())) {
      error = "cannot make the TLS client context: " + LinkTlsErrorText();
      return;
    }
    // Self-signed camera certificates: the pin, not a CA, says who the camera is.
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);
    SSL_CTX_set_session_cache_mode(ctx.get(), SSL_SESS_CACHE_OFF);
    // These modes let a caller retry a WANT_WRITE after its buffer has moved or been reallocated.
    SSL_CTX_set_mode(ctx.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // The version is offered in the handshake, so a camera of an older one is
    // known before it hears a Hello or a proof.
    const std::string alpn = AlpnWireList();
    if (SSL_CTX_set_alpn_protos(ctx.get(), reinterpret_cast<const unsigned char*>(alpn.data()),
                                unsigned(alpn.size())) != 0) {  // 0 is success here
      error = "cannot offer the link protocol in TLS: " + LinkTlsErrorText();
      return;
    }
    context = ctx.release();  // lives as long as the process
  });
  if (!context && why) *why = error;
  return context;
}

LinkSslCtxPtr MakeLinkServerTlsContext(std::string* why) {
  LinkSslCtxPtr ctx(SSL_CTX_new(TLS_server_method()));
  if (!ctx || !OnlyTls13(ctx.get())) {
    *why = "cannot make the TLS server context: " + LinkTlsErrorText();
    return nullptr;
  }
  // With no tickets and no cache, every connection runs a full handshake.
  SSL_CTX_set_num_tickets(ctx.get(), 0);
  SSL_CTX_set_session_cache_mode(ctx.get(), SSL_SESS_CACHE_OFF);
  SSL_CTX_set_mode(ctx.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  SSL_CTX_set_alpn_select_cb(ctx.get(), SelectLinkProtocol, nullptr);
  return ctx;
}

int SelectLinkProtocol(SSL*, const unsigned char** out, unsigned char* outSize,
                       const unsigned char* in, unsigned int inSize, void*) {
  const std::string wanted = kLinkAlpnName;
  // The client's list is hostile: walk it by its own length bytes, never past inSize.
  for (unsigned int at = 0; at < inSize;) {
    // For the list 3 'f' 'o' 'o' 12 'ravik-link/3', the first entry is skipped (at becomes 4) and
    // the second matches; *out then points into the client's own buffer.
    const unsigned int size = in[at];
    // A zero length byte, or an entry that runs past inSize, stops the walk, and the fatal alert
    // below follows.
    if (size == 0 || at + 1 + size > inSize) break;
    if (size == wanted.size() && std::memcmp(in + at + 1, wanted.data(), size) == 0) {
      *out = in + at + 1;
      *outSize = static_cast<unsigned char>(size);
      return SSL_TLSEXT_ERR_OK;
    }
    at += 1 + size;
  }
  return SSL_TLSEXT_ERR_ALERT_FATAL;
}

bool LinkPeerSpeaksCurrentVersion(SSL* ssl) {
  const unsigned char* name = nullptr;
  unsigned int size = 0;
  SSL_get0_alpn_selected(ssl, &name, &size);
  const std::string wanted = kLinkAlpnName;
  return name && size == wanted.size() && std::memcmp(name, wanted.data(), size) == 0;
}

LinkSslPtr NewLinkClientSsl(const std::string& uid, std::string* why) {
  SSL_CTX* ctx = LinkClientTlsContext(why);
  if (!ctx) return nullptr;
  LinkSslPtr ssl(SSL_new(ctx));
  if (!ssl || SSL_set_tlsext_host_name(ssl.get(), LinkUidToServerName(uid).c_str()) != 1) {
    *why = "cannot make a TLS session: " + LinkTlsErrorText();
    return nullptr;
  }
  // This marks the object as the client side, so the first SSL_do_handshake, SSL_read or SSL_write
  // starts the handshake.
  SSL_set_connect_state(ssl.get());
  return ssl;
}

bool AttachLinkSocket(SSL* ssl, int fd) {
  BIO_METHOD* method = SocketMethod();
  BIO* bio = method ? BIO_new(method) : nullptr;
  if (!bio) return false;
  // The descriptor is stored by value in the data pointer itself, and SocketFd casts it back; the
  // BIO never closes it.
  BIO_set_data(bio, reinterpret_cast<void*>(intptr_t(fd)));
  BIO_set_init(bio, 1);
  SSL_set_bio(ssl, bio, bio);  // the SSL object owns it; the socket stays with its owner
  return true;
}

std::string LinkUidToServerName(const std::string& uid) {
  const std::string hex = HexText(reinterpret_cast<const uint8_t*>(uid.data()), uid.size());
  std::string name;
  // A 40-byte UID gives 80 digits, which become labels of 60 and 20 digits in front of the suffix.
  for (size_t at = 0; at < hex.size(); at += kLabelDigits) {
    if (!name.empty()) name.push_back('.');
    name += hex.substr(at, kLabelDigits);
  }
  return name + kServerNameSuffix;
}

bool LinkServerNameToUid(const std::string& name, std::string* uid) {
  const size_t suffix = sizeof kServerNameSuffix - 1;
  if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, kServerNameSuffix) != 0)
    return false;
  std::string hex;
  size_t label = 0;
  // Only the part before the suffix is walked, so the dot that opens ".ravik-link" belongs to no
  // label.
  for (size_t i = 0; i + suffix < name.size(); ++i) {
    const char c = name[i];
    if (c == '.') {
      if (label != kLabelDigits) return false;  // only the last label may be shorter
      label = 0;
      continue;
    }
    if (c < '0' || (c > '9' && c < 'a') || c > 'f') return false;  // the sender writes lower case
    hex.push_back(c);
    if (++label > kLabelDigits) return false;
  }
  std::vector<uint8_t> bytes;
  // label is 0 here when the name has a dot right before the suffix. The decoded bytes must then
  // also form a UID that IsValidLinkUid accepts.
  if (label == 0 || !ParseHexBytes(hex, &bytes)) return false;
  std::string text(bytes.begin(), bytes.end());
  if (!IsValidLinkUid(text)) return false;
  *uid = std::move(text);
  return true;
}

bool LinkCertificateKeyHash(X509* cert, LinkKeyHash* out) {
  if (!cert) return false;
  unsigned char* der = nullptr;
  const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert), &der);
  if (length <= 0) return false;
  unsigned int size = 0;
  // The hash covers the SubjectPublicKeyInfo, not the whole certificate, so a camera that reissues
  // its certificate with the same key keeps the same pin.
  const bool ok = EVP_Digest(der, size_t(length), out->data(), &size, EVP_sha256(), nullptr) == 1 &&
                  size == out->size();
  OPENSSL_free(der);
  return ok;
}

bool LinkKeyAcceptable(const EVP_PKEY* key, std::string* why) {
  if (!key) {
    *why = "no public key";
    return false;
  }
  switch (EVP_PKEY_get_base_id(key)) {
    case EVP_PKEY_ED25519:
    case EVP_PKEY_ED448:
      return true;
    case EVP_PKEY_EC: {
      char group[80] = {0};
      size_t size = 0;
      // If the group name cannot be read, name stays empty, and the key is refused as "(unnamed)".
      if (EVP_PKEY_get_group_name(key, group, sizeof group, &size) != 1) group[0] = 0;
      const std::string name = group;
      if (name == "prime256v1" || name == "secp384r1" || name == "secp521r1") return true;
      *why = "an EC key on the curve " + (name.empty() ? std::string("(unnamed)") : name);
      return false;
    }
    case EVP_PKEY_RSA:
    case EVP_PKEY_RSA_PSS: {
      const int bits = EVP_PKEY_get_bits(key);
      // A 1024-bit key, for example, is refused with "an RSA key of 1024 bits".
      if (bits >= 2048 && bits <= 16384) return true;
      *why = "an RSA key of " + std::to_string(bits) + " bits";
      return false;
    }
    default: {
      const char* type = EVP_PKEY_get0_type_name(key);
      *why = std::string("a key of the type ") + (type ? type : "(unknown)");
      return false;
    }
  }
}

bool LinkPeerKeyAcceptable(SSL* ssl, std::string* why) {
  X509* cert = SSL_get0_peer_certificate(ssl);
  return LinkKeyAcceptable(cert ? X509_get0_pubkey(cert) : nullptr, why);
}

bool LinkPeerKeyHash(SSL* ssl, LinkKeyHash* out) {
  return LinkCertificateKeyHash(SSL_get0_peer_certificate(ssl), out);
}

bool LinkExportSessionBinding(SSL* ssl, LinkSessionBinding* out) {
  // The label length leaves out the terminating NUL, and no context value is used (the final 0).
  // Only the two ends of this one session derive the same 32 bytes.
  return SSL_export_keying_material(ssl, out->data(), out->size(), kExporterLabel,
                                    sizeof kExporterLabel - 1, nullptr, 0, 0) == 1;
}

#pragma once
// TLS 1.3 around the camera link (OpenSSL).  Cameras present self-signed
// certificates, so no CA decides who they are: the client pins the SHA-256
// of the camera's public key (LinkPinStore.h), and the password proof mixes in
// a value exported from the TLS session, so a proof is worth nothing on any
// other session.  The client names the camera in the TLS server name (SNI) so
// that one endpoint serving many cameras can present the right certificate.
//
// Threads: the contexts are made once and shared (OpenSSL contexts are
// thread-safe); the helpers on one SSL object belong to that link's owner.
#include <openssl/ssl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

struct LinkSslDeleter {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};
using LinkSslPtr = std::unique_ptr<SSL, LinkSslDeleter>;
struct LinkSslCtxDeleter {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
using LinkSslCtxPtr = std::unique_ptr<SSL_CTX, LinkSslCtxDeleter>;

// SHA-256 of the DER SubjectPublicKeyInfo: what a pin remembers.
using LinkKeyHash = std::array<uint8_t, 32>;
// The keying material the proof is bound to.
using LinkSessionBinding = std::array<uint8_t, 32>;

// The client context of the process: TLS 1.3 only, no CA verification (the
// pin is checked after the handshake), no session resumption.  Null only when
// OpenSSL cannot make one (*why says why).
SSL_CTX* LinkClientTlsContext(std::string* why);

// A server context for a camera endpoint: TLS 1.3 only, no tickets, and the
// link's protocol version agreed in ALPN (SelectLinkProtocol).  The
// certificate is chosen per connection (see SSL_CTX_set_client_hello_cb).
LinkSslCtxPtr MakeLinkServerTlsContext(std::string* why);

// The camera end's ALPN callback (SSL_CTX_set_alpn_select_cb): picks
// kLinkAlpnName from the client's list, and ends the handshake with
// no_application_protocol when the client does not offer it (a client of an
// older version, which could not check the camera's proof).
int SelectLinkProtocol(SSL* ssl, const unsigned char** out, unsigned char* outSize,
                       const unsigned char* in, unsigned int inSize, void* arg);
// Either end, after the handshake: whether both agreed on this version of the
// protocol.  A camera of an older version picks no protocol, and a client of
// an older version offers none (then the camera's callback is never asked).
bool LinkPeerSpeaksCurrentVersion(SSL* ssl);

// A client SSL object for `uid` (its server name set); null with *why.
LinkSslPtr NewLinkClientSsl(const std::string& uid, std::string* why);

// The TLS server name that stands for a UID and back.  A UID may hold
// characters a host name may not, so it travels as lower-case hex in labels
// of at most 60 digits under "ravik-link" (a valid DNS name for any UID).
std::string LinkUidToServerName(const std::string& uid);
bool LinkServerNameToUid(const std::string& name, std::string* uid);

// Whether a camera's public key is of a kind the link accepts: EC on P-256,
// P-384 or P-521, Ed25519, Ed448, or RSA (also RSA-PSS) of 2048..16384 bits.
// OpenSSL alone would take weaker ones, since no CA verification (where its
// security level applies) judges a self-signed camera.  *why names the kind.
bool LinkKeyAcceptable(const EVP_PKEY* key, std::string* why);
bool LinkPeerKeyAcceptable(SSL* ssl, std::string* why);

// SHA-256 of the peer's public key; false when the peer showed no certificate.
bool LinkPeerKeyHash(SSL* ssl, LinkKeyHash* out);
// SHA-256 of the public key in a certificate.
bool LinkCertificateKeyHash(X509* cert, LinkKeyHash* out);
// The value both ends derive from the finished handshake for the proof.
bool LinkExportSessionBinding(SSL* ssl, LinkSessionBinding* out);

// Connects the SSL object to a non-blocking socket through a BIO that sends
// with MSG_NOSIGNAL: a peer that went away must never raise SIGPIPE in the
// process that hosts the library.  False with OpenSSL's errors queued.
bool AttachLinkSocket(SSL* ssl, int fd);

// The OpenSSL error queue of this thread as one line (and emptied).
std::string LinkTlsErrorText();

/*
 * Builds the WS-Security password digest token and the SOAP header element that carries it.
 * NewUsernameToken draws a random nonce and passes it to MakeUsernameToken. MakeUsernameToken
 * stamps the time with FormatCreated, hashes nonce, stamp and password through PasswordDigest, and
 * base64-encodes the nonce. SecurityHeader then writes the finished token into XML text.
 */
#include "onvif/UsernameToken.h"

#include <openssl/rand.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <cstdio>

#include "onvif/Namespaces.h"
#include "onvif/UtcFields.h"
#include "onvif/XmlEscape.h"

namespace onvif {
namespace {

// Sixteen raw bytes are hashed as they are and only base64-encoded for the header, so they become
// a 24-character Nonce text.
constexpr int kNonceBytes = 16;

// Copies exactly text.size() bytes, so a zero byte inside a raw nonce is kept instead of ending
// the data there.
QByteArray Bytes(std::string_view text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

std::string PasswordDigest(std::string_view nonce, std::string_view created, std::string_view password) {
  // The receiver must rebuild the same concatenation to check the digest, so the order nonce,
  // created, password cannot change.
  QCryptographicHash hash(QCryptographicHash::Sha1);
  hash.addData(Bytes(nonce));
  hash.addData(Bytes(created));
  hash.addData(Bytes(password));
  return hash.result().toBase64().toStdString();
}

std::string FormatCreated(std::chrono::system_clock::time_point time) {
  const UtcFields utc = SplitUtc(time);
  char text[48];
  // SplitUtc has already floored to whole seconds, so 12:00:05.9 prints as 12:00:05Z; the 48-byte
  // buffer has room even for a wide year.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.year, utc.month, utc.day, utc.hour, utc.minute,
                utc.second);
  return text;
}

UsernameToken MakeUsernameToken(std::string_view username, std::string_view password, std::string_view nonce,
                                std::chrono::system_clock::time_point cameraNow) {
  UsernameToken token;
  token.username = std::string(username);
  token.created = FormatCreated(cameraNow);
  // The digest is taken over the raw nonce bytes, while the header carries only their base64 form.
  token.nonceBase64 = Bytes(nonce).toBase64().toStdString();
  token.passwordDigest = PasswordDigest(nonce, token.created, password);
  return token;
}

std::optional<UsernameToken> NewUsernameToken(std::string_view username, std::string_view password,
                                              std::chrono::system_clock::time_point cameraNow) {
  unsigned char nonce[kNonceBytes];
  // RAND_bytes returns 1 only on success; any other result means no token is built and nothing is
  // signed.
  if (RAND_bytes(nonce, kNonceBytes) != 1) return std::nullopt;
  return MakeUsernameToken(username, password, std::string_view(reinterpret_cast<const char*>(nonce), kNonceBytes),
                           cameraNow);
}

std::string SecurityHeader(const UsernameToken& token) {
  std::string header;
  // s:mustUnderstand relies on the enclosing envelope binding the s prefix, because this element
  // declares only wsse and wsu.
  header += "<wsse:Security s:mustUnderstand=\"1\" xmlns:wsse=\"";
  header += ns::kSecurity;
  header += "\" xmlns:wsu=\"";
  header += ns::kSecurityUtility;
  header += "\"><wsse:UsernameToken><wsse:Username>";
  // Only the user name is escaped. The digest and nonce are base64, and the created stamp is
  // digits and punctuation from FormatCreated, so none of them hold XML-special characters.
  header += EscapeXml(token.username);
  header += "</wsse:Username><wsse:Password Type=\"";
  header += ns::kPasswordDigestType;
  header += "\">";
  header += token.passwordDigest;
  header += "</wsse:Password><wsse:Nonce EncodingType=\"";
  header += ns::kBase64EncodingType;
  header += "\">";
  header += token.nonceBase64;
  header += "</wsse:Nonce><wsu:Created>";
  header += token.created;
  header += "</wsu:Created></wsse:UsernameToken></wsse:Security>";
  return header;
}

}  // namespace onvif

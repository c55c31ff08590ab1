/*
 * Checks the two kinds of ONVIF credentials: a WS-Security UsernameToken inside the SOAP header,
 * and an HTTP Digest Authorization header. CheckUsernameToken walks the parsed envelope,
 * recomputes the password digest from the sent nonce and Created text, then compares Created with
 * the camera's clock. DigestGate keeps one realm and one random nonce for its whole life.
 * Challenge announces them, and Accepts recomputes the expected response with the client-side
 * DigestAuthorization routine. The anonymous helpers decode Base64, parse timestamps and split
 * Digest header fields.
 */
#include "OnvifAuth.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

#include "onvif/HttpDigest.h"
#include "onvif/Namespaces.h"
#include "onvif/UsernameToken.h"
#include "onvif/UtcFields.h"
#include "util/Hex.h"

namespace {

namespace ns = onvif::ns;

std::optional<std::string> DecodeBase64(const std::string& text) {
  // Input over 1024 characters is refused before decoding. The buffer of (n/4+1)*3 bytes covers
  // the 3 bytes per 4 characters that EVP_DecodeBlock writes.
  if (text.size() > 1024) return std::nullopt;
  std::string out((text.size() / 4 + 1) * 3, '\0');
  const int length =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
  if (length < 0) return std::nullopt;
  size_t padding = 0;
  // EVP_DecodeBlock counts padding as output bytes, so the trailing '=' are counted and removed: a
  // 4-character input ending in "==" returns 3, less 2, leaving 1 byte.
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++padding;
  out.resize(static_cast<size_t>(length) - std::min<size_t>(padding, static_cast<size_t>(length)));
  return out;
}

// "2026-12-14T19:40:00Z", with or without fractions of a second.
std::optional<std::chrono::sys_seconds> ReadCreated(const std::string& text) {
  onvif::UtcFields fields;
  char zone = 0;
  int consumed = 0;
  // %n records how many characters the six fields took, so the tail can be checked; fewer than six
  // converted fields means no timestamp.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &fields.year, &fields.month, &fields.day, &fields.hour,
                  &fields.minute, &fields.second, &consumed) != 6) {
    return std::nullopt;
  }
  size_t at = static_cast<size_t>(consumed);
  // Digits after a '.' are skipped, so fractions are accepted but ignored and the result has
  // whole-second precision.
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
  }
  if (at < text.size()) zone = text[at++];
  // The zone must be exactly 'Z' and must be the last character; an offset such as +01:00 or any
  // trailing text is refused.
  if (zone != 'Z' || at != text.size()) return std::nullopt;
  return onvif::JoinUtc(fields);
}

// key=value and key="value" pairs of an Authorization header.
std::map<std::string, std::string> DigestFields(std::string_view header) {
  std::map<std::string, std::string> fields;
  size_t at = 0;
  // Leading spaces and commas are skipped before each key; parsing ends at the first remaining
  // stretch without an '='.
  while (at < header.size()) {
    while (at < header.size() && (header[at] == ' ' || header[at] == ',')) ++at;
    const size_t eq = header.find('=', at);
    if (eq == std::string_view::npos) break;
    std::string key(header.substr(at, eq - at));
    at = eq + 1;
    std::string value;
    // Quoted value: a backslash takes the next character literally, and a missing closing quote
    // takes the rest of the header.
    if (at < header.size() && header[at] == '"') {
      ++at;
      while (at < header.size() && header[at] != '"') {
        if (header[at] == '\\' && at + 1 < header.size()) ++at;
        value += header[at++];
      }
      ++at;
    } else {
      // Unquoted value: runs to the next comma or to the end, so nc=00000001 gives "00000001".
      const size_t end = header.find(',', at);
      value = std::string(header.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
      at = end == std::string_view::npos ? header.size() : end;
    }
    while (!key.empty() && key.back() == ' ') key.pop_back();
    // A repeated key keeps its last value.
    fields[key] = value;
  }
  return fields;
}

}  // namespace

TokenVerdict CheckUsernameToken(const onvif::XmlTree& tree, std::string_view user, std::string_view password,
                                std::chrono::system_clock::time_point cameraNow) {
  const onvif::XmlElement& envelope = tree.Root();
  // Header is looked up in the root's own namespace, so the check follows whichever SOAP namespace
  // the envelope uses.
  const onvif::XmlElement* header = tree.Child(envelope, envelope.ns, "Header");
  const onvif::XmlElement* security = header ? tree.Child(*header, ns::kSecurity, "Security") : nullptr;
  const onvif::XmlElement* token = security ? tree.Child(*security, ns::kSecurity, "UsernameToken") : nullptr;
  // A request with no token gets kNone, kept apart from kRefused, so the caller makes the
  // decision.
  if (!token) return TokenVerdict::kNone;
  const onvif::XmlElement* name = tree.Child(*token, ns::kSecurity, "Username");
  const onvif::XmlElement* digest = tree.Child(*token, ns::kSecurity, "Password");
  const onvif::XmlElement* nonce = tree.Child(*token, ns::kSecurity, "Nonce");
  const onvif::XmlElement* created = tree.Child(*token, ns::kSecurityUtility, "Created");
  // All four parts are required, and the user name must match exactly.
  if (!name || !digest || !nonce || !created || name->text != user) return TokenVerdict::kRefused;
  const std::optional<std::string> nonceBytes = DecodeBase64(nonce->text);
  if (!nonceBytes) return TokenVerdict::kRefused;
  // The digest is computed over Created exactly as sent, before that text is parsed. The password
  // is therefore checked first, and kTimeOff is reported only for a token whose digest matched.
  if (onvif::PasswordDigest(*nonceBytes, created->text, password) != digest->text) return TokenVerdict::kRefused;
  const std::optional<std::chrono::sys_seconds> stamp = ReadCreated(created->text);
  if (!stamp) return TokenVerdict::kRefused;
  // Skew is allowed on either side of cameraNow, up to kTokenTolerance in each direction.
  const auto skew = cameraNow - *stamp;
  if (skew > kTokenTolerance || skew < -kTokenTolerance) return TokenVerdict::kTimeOff;
  return TokenVerdict::kAccepted;
}

DigestGate::DigestGate(std::string realm) : realm_(std::move(realm)) {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) std::fill(std::begin(bytes), std::end(bytes), 0x5a);
  // 16 random bytes give a 32-character hex nonce that lasts as long as the gate. If RAND_bytes
  // fails, a constant byte pattern is used instead.
  nonce_ = HexText(bytes, sizeof bytes);
}

std::string DigestGate::Challenge() const {
  return "Digest realm=\"" + realm_ + "\", qop=\"auth\", algorithm=MD5, nonce=\"" + nonce_ + "\"";
}

bool DigestGate::Accepts(std::string_view authorization, std::string_view method, std::string_view user,
                         std::string_view password) const {
  // Headers longer than onvif::kMaxChallengeBytes, or without the seven-character "Digest "
  // prefix, are refused before parsing.
  if (authorization.size() > onvif::kMaxChallengeBytes || authorization.substr(0, 7) != "Digest ") return false;
  std::map<std::string, std::string> fields = DigestFields(authorization.substr(7));
  // operator[] inserts missing keys as empty strings, so an absent field compares as empty; a
  // missing username matches only an empty user.
  if (fields["username"] != user || fields["nonce"] != nonce_ || fields["realm"] != realm_) return false;
  if (fields["qop"] != "auth" || fields["response"].empty()) return false;
  const std::string& algorithm = fields["algorithm"];
  if (!algorithm.empty() && algorithm != "MD5") return false;
  unsigned long count = 0;
  // nc is read as hexadecimal: "00000001" gives 1 and "0000000a" gives 10. An absent or non-hex nc
  // refuses the header.
  if (std::sscanf(fields["nc"].c_str(), "%lx", &count) != 1) return false;
  onvif::DigestChallenge challenge;
  challenge.realm = realm_;
  challenge.nonce = nonce_;
  // qop "auth" was already required, so the expected digest is built with qop. A missing uri or
  // cnonce goes in as an empty string.
  challenge.withQop = true;
  // The answer the client should have made, by the client's own arithmetic.
  const std::string expected = onvif::DigestAuthorization(challenge, user, password, method, fields["uri"],
                                                          fields["cnonce"], static_cast<unsigned>(count));
  // The expected header is parsed the same way, after its first seven characters, and only its
  // response value is compared with the client's.
  return DigestFields(std::string_view(expected).substr(7))["response"] == fields["response"];
}

#include "videolib/UrlCredentials.h"

#include <cctype>


namespace {

// Where the authority starts (after "scheme://"), or npos.
size_t AuthorityStart(const std::string& url) {
  const size_t colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return std::string::npos;
  for (size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::string::npos;
  }
  return colon + 3;
}

// End of the authority: the first '/', '?' or '#' after its start.
size_t AuthorityEnd(const std::string& url, size_t start) {
  const size_t end = url.find_first_of("/?#", start);
  return end == std::string::npos ? url.size() : end;
}

std::string PercentEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string RedactUrl(const std::string& url) {
  const size_t start = AuthorityStart(url);
  if (start == std::string::npos) return url.find('@') == std::string::npos ? url : "(a URL)";
  const size_t end = AuthorityEnd(url, start);
  // The last '@' of the authority: a password may itself hold an '@'.
  const size_t at = url.rfind('@', end == 0 ? 0 : end - 1);
  if (at == std::string::npos || at < start) {
    // An '@' after the authority (a path like /p@x) is no user information,
    // but a password with '/' in it, written unencoded, would put it there.
    return url.find('@', end) == std::string::npos ? url : url.substr(0, start) + "…";
  }
  return url.substr(0, start) + "…" + url.substr(at);
}

bool IsRtspUrl(const std::string& url) {
  const size_t start = AuthorityStart(url);
  if (start == std::string::npos) return false;
  std::string scheme = url.substr(0, start - 3);
  for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "rtsp" && scheme != "rtsps") return false;
  const size_t end = AuthorityEnd(url, start);
  const size_t at = url.rfind('@', end == 0 ? 0 : end - 1);
  const size_t hostStart = at != std::string::npos && at >= start ? at + 1 : start;
  return hostStart < end && url[hostStart] != ':';
}

std::string UrlWithUserInfo(const std::string& url, const std::string& user,
                            const std::string& password) {
  const size_t start = AuthorityStart(url);
  if (user.empty() || start == std::string::npos) return url;
  const size_t end = AuthorityEnd(url, start);
  const size_t at = url.rfind('@', end == 0 ? 0 : end - 1);
  const size_t hostStart = at != std::string::npos && at >= start ? at + 1 : start;
  return url.substr(0, start) + PercentEncode(user) + ":" + PercentEncode(password) + "@" +
         url.substr(hostStart);
}


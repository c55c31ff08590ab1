#include "cloud/HttpClient.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "cloud/CloudSettings.h"
#include "cloud/HttpTransport.h"
#include "util/Log.h"

namespace {

constexpr long kReplyReadSize = 10240;
// Fixed client token inside the agent string: 38 printable characters,
// no blanks and no ";" so the agent string stays parseable.
constexpr char kClientToken[] = "RVK-7f3a9c2e41d8b6f0a5e3c7d9b1f2e4a6c8";
static_assert(sizeof(kClientToken) - 1 == 38);

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Adds the configured CA file to the store libcurl already filled from the
// system bundle, so both are trusted (CURLOPT_CAINFO alone would replace the
// system bundle).
CURLcode AddConfiguredAuthority(CURL*, void* sslCtx, void* caFile) {
  const std::string& path = *static_cast<const std::string*>(caFile);
  if (path.empty()) return CURLE_OK;
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslCtx));
  if (X509_STORE_load_file(store, path.c_str()) != 1) {
    WriteLog("HttpClient: cannot load CA file %s", path.c_str());
  }
  return CURLE_OK;
}

}  // namespace

bool IsHttpUrl(const std::string& url) {
  std::string head = url.substr(0, 8);
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

namespace {

// libcurl calls this about once a second even while nothing arrives.
int CheckAbort(void* abort, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* flag = static_cast<const std::atomic<bool>*>(abort);
  return flag && flag->load() ? 1 : 0;
}

bool IsUnverifiedPeer(CURLcode rc) {
  return rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_ISSUER_ERROR ||
         rc == CURLE_SSL_PINNEDPUBKEYNOTMATCH || rc == CURLE_SSL_INVALIDCERTSTATUS;
}

}  // namespace

void ApplyTransportOptions(HttpClient::Handle& handle, const std::string& url, TransferKind kind,
                           const std::atomic<bool>* abort) {
  CloudSettings settings = GetCloudSettings();
  handle.caFile = settings.caFile;
  handle.errorText[0] = '\0';
  CURL* curl = handle.curl;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, handle.errorText);
  // A server that trickles a byte now and then passes the stall check; the
  // total time ends it all the same.
  const int totalSeconds =
      kind == TransferKind::Download ? settings.downloadTimeoutSeconds : settings.requestTimeoutSeconds;
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(totalSeconds));
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckAbort);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(abort));
  curl_easy_setopt(curl, CURLOPT_USERAGENT, HttpClient::AgentString().c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings.connectTimeoutSeconds));
  // A peer that sends nothing for this long is treated as a time-out rather
  // than waited on forever.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.stallTimeoutSeconds));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, AddConfiguredAuthority);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &handle.caFile);
#if LIBCURL_VERSION_NUM >= 0x075700
  // A cached store would keep an authority added for an earlier setting.
  curl_easy_setopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L);
#endif
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
}

const std::string& HttpClient::AgentString() {
  static const std::string agent =
      std::string("Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; Trident/4.0; ") + kClientToken +
      "; .NET CLR 2.0.50727; .NET CLR 3.0.04506.648; .NET CLR 3.5.21022)";
  return agent;
}

HttpClient::HttpClient() : handle_(std::make_unique<Handle>()) {
  InitCurlOnce();
  handle_->curl = curl_easy_init();
}

HttpClient::~HttpClient() { Close(); }

void HttpClient::AddParameter(const std::string& key, const std::string& value) {
  auto encode = [](const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
      bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '.' || c == '_' || c == '~';
      if (unreserved) {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
    return out;
  };
  if (!form_.empty()) form_ += '&';
  form_ += encode(key) + "=" + encode(value);
}

void HttpClient::Close() {
  form_.clear();
  // The easy handle stays: it is the root handle and keeps the connection
  // cache; only per-operation options are dropped.
  if (handle_ && handle_->curl) curl_easy_reset(handle_->curl);
}

int FailedTransferResult(const HttpClient::Handle& handle, CURLcode rc, const char* operation) {
  const char* reason = handle.errorText[0] ? handle.errorText : curl_easy_strerror(rc);
  WriteLog("HttpClient->%s(), dwError = %d: %s", operation, static_cast<int>(rc), reason);
  if (rc == CURLE_OPERATION_TIMEDOUT) return HttpTimedOut;
  if (IsUnverifiedPeer(rc)) return HttpUnverifiedPeer;
  return HttpFailed;
}

namespace {

struct ReplyBuffer {
  std::string text;
  bool tooLong = false;
};

size_t AppendToReply(char* data, size_t size, size_t count, void* target) {
  auto* reply = static_cast<ReplyBuffer*>(target);
  const size_t n = size * count;
  if (n > HttpClient::kMaxReplyBytes - reply->text.size()) {
    reply->tooLong = true;
    return 0;  // ends the transfer
  }
  reply->text.append(data, n);
  return n;
}

}  // namespace

int HttpClient::Request(const std::string& url, std::string& body) {
  if (!IsHttpUrl(url)) return HttpFailed;
  CURL* curl = handle_->curl;
  if (!curl) {
    Close();
    return HttpFailed;
  }
  ReplyBuffer reply;
  ApplyTransportOptions(*handle_, url, TransferKind::Api, abort_);
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Accept: */*");
  headers = curl_slist_append(headers, "Accept-Language: zh-cn");
  headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
  headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form_.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(form_.size()));
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReplyReadSize);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendToReply);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);

  CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  int result = HttpOk;
  if (reply.tooLong) {
    WriteLog("HttpClient->Request(): reply longer than %zu bytes refused", kMaxReplyBytes);
    result = HttpFailed;
  } else if (rc != CURLE_OK) {
    result = FailedTransferResult(*handle_, rc, "Request");
  } else if (status != 200) {
    result = HttpFailed;
  }
  Close();
  curl_slist_free_all(headers);
  if (result == HttpOk) body = std::move(reply.text);
  return result;
}

#pragma once
// One HTTP exchange with a camera's ONVIF service: the envelope is POSTed,
// at most kMaxReplyBytes of answer are read (the exchange is aborted beyond,
// and as soon as a Content-Length announces more), and the whole exchange
// has a time limit.  A camera that answers 401 with a Digest challenge gets
// the request again with a digest answer (once, and once more when it only
// says its nonce went stale); the challenge is kept for the next requests.
//
// Threads: asynchronous, never blocking.  The object lives on the thread
// that made it, which must run a Qt event loop (the UI thread is fine), and
// each `done` runs there.  Deleting the transport ends its exchanges
// without calling their `done`.
#include <QObject>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "onvif/HttpDigest.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace onvif {

enum class TransportError {
  kNone,          // an answer arrived with status 200: see `body`
  kUnreachable,   // no connection, a refused one, a name not found, or the connection broke
  kTimedOut,      // no whole answer within the time limit
  kTooLarge,      // the answer was larger than kMaxReplyBytes
  kUnauthorized,  // HTTP 401 although a digest was sent, or a challenge Ravik cannot answer
  kHttpStatus,    // another status; `body` may hold a SOAP fault
};

struct TransportResult {
  TransportError error = TransportError::kNone;
  int httpStatus = 0;
  std::string body;
};

inline constexpr std::chrono::milliseconds kDefaultRequestTimeout{10000};

class SoapTransport : public QObject {
 public:
  explicit SoapTransport(QObject* parent = nullptr);
  ~SoapTransport() override;

  // Used only to answer an HTTP digest challenge.
  void SetCredentials(std::string username, std::string password);
  void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

  // POSTs `envelope` (SOAP 1.2, `action` for the Content-Type) to `url`.
  void Post(const QUrl& url, std::string envelope, std::string action, std::function<void(TransportResult)> done);

 private:
  struct Exchange;
  void Send(std::shared_ptr<Exchange> exchange);
  void Finish(std::shared_ptr<Exchange> exchange, QNetworkReply* reply);
  std::optional<std::string> Authorization(const QUrl& url);

  QNetworkAccessManager* network_;
  std::chrono::milliseconds timeout_ = kDefaultRequestTimeout;
  std::string username_;
  std::string password_;
  std::optional<DigestChallenge> challenge_;  // the server's last, for the next requests
  std::string clientNonce_;
  unsigned nonceCount_ = 0;
};

}  // namespace onvif

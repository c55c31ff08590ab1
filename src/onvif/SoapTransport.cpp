#include "onvif/SoapTransport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

#include "onvif/SoapReply.h"

namespace onvif {

struct SoapTransport::Exchange {
  QUrl url;
  QByteArray envelope;
  std::string action;
  std::function<void(TransportResult)> done;
  int digestTries = 0;
  bool timedOut = false;
  bool tooLarge = false;
  QByteArray body;

  // Takes what the reply holds, never more than one byte past the limit;
  // true (and tooLarge) once the answer is longer than the limit.
  bool TakeFrom(QNetworkReply* reply) {
    const qint64 room = static_cast<qint64>(kMaxReplyBytes) + 1 - body.size();
    body += reply->read(std::max<qint64>(room, 0));
    if (body.size() > static_cast<qsizetype>(kMaxReplyBytes) || reply->bytesAvailable() > 0) tooLarge = true;
    return tooLarge;
  }
};

namespace {

// The camera's answer is read in pieces no larger than this, so QNetwork
// never buffers a whole oversize answer before it is refused.
constexpr qint64 kReadBufferBytes = 64 * 1024;
// A first answer to an unknown challenge, then once more for a stale nonce.
constexpr int kMaxDigestTries = 2;

}  // namespace

SoapTransport::SoapTransport(QObject* parent) : QObject(parent), network_(new QNetworkAccessManager(this)) {}

SoapTransport::~SoapTransport() {
  // The replies outlive this object's own connections by a moment while
  // the manager is deleted; no exchange may call back into a half-deleted
  // transport.
  for (QNetworkReply* reply : network_->findChildren<QNetworkReply*>()) {
    reply->disconnect(this);
    reply->abort();
  }
}

void SoapTransport::SetCredentials(std::string username, std::string password) {
  username_ = std::move(username);
  password_ = std::move(password);
  challenge_.reset();
}

void SoapTransport::Post(const QUrl& url, std::string envelope, std::string action,
                         std::function<void(TransportResult)> done) {
  auto exchange = std::make_shared<Exchange>();
  exchange->url = url;
  exchange->envelope = QByteArray::fromStdString(envelope);
  exchange->action = std::move(action);
  exchange->done = std::move(done);
  Send(std::move(exchange));
}

std::optional<std::string> SoapTransport::Authorization(const QUrl& url) {
  if (!challenge_) return std::nullopt;
  if (clientNonce_.empty()) clientNonce_ = NewDigestClientNonce();
  if (clientNonce_.empty()) return std::nullopt;
  QString path = url.path(QUrl::FullyEncoded);
  if (path.isEmpty()) path = QStringLiteral("/");
  if (url.hasQuery()) path += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
  return DigestAuthorization(*challenge_, username_, password_, "POST", path.toStdString(), clientNonce_,
                             ++nonceCount_);
}

void SoapTransport::Send(std::shared_ptr<Exchange> exchange) {
  QNetworkRequest request(exchange->url);
  request.setHeader(QNetworkRequest::ContentTypeHeader,
                    QByteArray("application/soap+xml; charset=utf-8; action=\"") +
                        QByteArray::fromStdString(exchange->action) + "\"");
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
  if (std::optional<std::string> authorization = Authorization(exchange->url)) {
    request.setRawHeader("Authorization", QByteArray::fromStdString(*authorization));
  }
  exchange->body.clear();
  QNetworkReply* reply = network_->post(request, exchange->envelope);
  reply->setReadBufferSize(kReadBufferBytes);

  connect(reply, &QNetworkReply::metaDataChanged, this, [exchange, reply] {
    bool known = false;
    const qlonglong length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && length > static_cast<qlonglong>(kMaxReplyBytes)) {
      exchange->tooLarge = true;
      reply->abort();
    }
  });
  connect(reply, &QIODevice::readyRead, this, [exchange, reply] {
    if (!exchange->tooLarge && exchange->TakeFrom(reply)) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, exchange, reply] { Finish(exchange, reply); });
  QTimer::singleShot(timeout_, reply, [exchange, reply] {
    if (reply->isFinished()) return;
    exchange->timedOut = true;
    reply->abort();
  });
}

void SoapTransport::Finish(std::shared_ptr<Exchange> exchange, QNetworkReply* reply) {
  reply->deleteLater();
  if (!exchange->tooLarge && !exchange->timedOut) exchange->TakeFrom(reply);
  TransportResult result;
  result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (exchange->tooLarge) {
    result.error = TransportError::kTooLarge;
  } else if (exchange->timedOut) {
    result.error = TransportError::kTimedOut;
  } else if (result.httpStatus == 401) {
    const std::optional<DigestChallenge> challenge =
        ReadDigestChallenge(reply->rawHeader("WWW-Authenticate").toStdString());
    const bool answerable = challenge && !username_.empty();
    // A second 401 is the password's fault, unless the server only let the nonce expire.
    const bool tryAgain =
        answerable && exchange->digestTries < kMaxDigestTries && (exchange->digestTries == 0 || challenge->stale);
    if (tryAgain) {
      ++exchange->digestTries;
      if (!challenge_ || challenge_->nonce != challenge->nonce) nonceCount_ = 0;
      challenge_ = challenge;
      Send(std::move(exchange));
      return;
    }
    result.error = TransportError::kUnauthorized;
  } else if (result.httpStatus == 0 || (result.httpStatus == 200 && reply->error() != QNetworkReply::NoError)) {
    // No answer, or an answer cut short (the connection closed before the
    // length it announced): nothing of it is handed on as if it were whole.
    result.error = TransportError::kUnreachable;
  } else {
    result.error = result.httpStatus == 200 ? TransportError::kNone : TransportError::kHttpStatus;
    result.body = exchange->body.toStdString();
  }
  exchange->done(std::move(result));
}

}  // namespace onvif

/*
 * One request becomes a QNetworkReply with three helpers: a single-shot abort after
 * requestTimeout, a timer that aborts once the token is cancelled, and readyRead and finished
 * slots bound to context_. A shared Transfer keeps the body and records which of the session's own
 * aborts happened, because the reply's error after abort() does not say why. The finished slot
 * reads those flags to choose the outcome.
 */
#include "directory/directory_http_exchange.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

namespace tovalune {
namespace {

// How often a running request looks at its cancellation token.
constexpr std::chrono::milliseconds kCancellationPollInterval{50};

// Each flag is set before the abort() it causes, so the finished slot sees it.
struct Transfer {
  std::string body;
  bool tooLarge = false;
  bool cancelled = false;
};

}  // namespace

DirectoryHttpSession::DirectoryHttpSession(DirectoryExchangeOptions options)
    : options_(std::move(options)),
      manager_(std::make_unique<QNetworkAccessManager>()),
      context_(std::make_unique<QObject>()) {
  // Redirects are followed, except from HTTPS to plain HTTP.
  manager_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

DirectoryHttpSession::~DirectoryHttpSession() {
  // Silence the callbacks before the manager aborts what is still running.
  context_.reset();
}

void DirectoryHttpSession::post(std::function<void()> work) {
  // This is a queued call to context_. The work runs on a later pass of the event loop and is
  // dropped if context_ is deleted first.
  QMetaObject::invokeMethod(context_.get(), std::move(work), Qt::QueuedConnection);
}

void DirectoryHttpSession::send(const net::Url& url, bool post, const std::string& formBody,
                                CancellationToken cancellation, Completion done) {
  const QUrl address(QString::fromStdString(url.toString()), QUrl::StrictMode);
  if (!address.isValid()) {
    DirectoryExchangeResult result;
    result.errorDescription = "unsupported URL";
    // The result goes through post, so done never runs inside send() itself.
    this->post([done = std::move(done), result = std::move(result)] { done(result); });
    return;
  }

  QNetworkRequest request(address);
  request.setTransferTimeout(static_cast<int>(options_.inactivityTimeout.count()));
  request.setRawHeader("User-Agent", QByteArray::fromStdString(options_.userAgent));
  // Certificates from the file are added to the default trusted set rather than replacing it.
  if (!options_.extraCertificateAuthorityFile.empty()) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QString::fromStdString(options_.extraCertificateAuthorityFile));
    request.setSslConfiguration(tls);
  }
  QNetworkReply* reply = nullptr;
  if (post) {
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    reply = manager_->post(request, QByteArray::fromStdString(formBody));
  } else {
    reply = manager_->get(request);
  }

  auto transfer = std::make_shared<Transfer>();
  const std::size_t maxBodyBytes = options_.maxBodyBytes;
  // This drains whatever has arrived. With a cap of 1000, 800 bytes are kept; 300 more would make
  // 1100, so the reply is aborted and later reads drop their bytes. A cap of 0 refuses any
  // non-empty chunk.
  const auto takeBody = [reply, transfer, maxBodyBytes] {
    const QByteArray bytes = reply->readAll();
    if (transfer->tooLarge) return;
    if (transfer->body.size() + static_cast<std::size_t>(bytes.size()) > maxBodyBytes) {
      transfer->tooLarge = true;
      reply->abort();
      return;
    }
    transfer->body.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  };

  // Both timers are children of the reply: gone once the reply is.
  QTimer::singleShot(options_.requestTimeout, reply, [reply] { reply->abort(); });
  auto* cancellationPoll = new QTimer(reply);  // owned by the reply
  QObject::connect(cancellationPoll, &QTimer::timeout, reply, [reply, transfer, cancellation] {
    if (!cancellation.isCancelled()) return;
    transfer->cancelled = true;
    reply->abort();
  });
  cancellationPoll->start(kCancellationPollInterval);

  QObject::connect(reply, &QNetworkReply::readyRead, context_.get(), takeBody);
  QObject::connect(reply, &QNetworkReply::finished, context_.get(),
                   [reply, transfer, takeBody, done = std::move(done)] {
                     // This picks up bytes that arrived after the last readyRead.
                     takeBody();
                     // Deletion is deferred, so reply stays usable for the rest of this slot.
                     reply->deleteLater();
                     DirectoryExchangeResult result;
                     const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                     // The session's own aborts are checked first, because each leaves a network
                     // error on the reply that would otherwise read as a failure.
                     if (transfer->cancelled) {
                       result.outcome = DirectoryExchangeResult::Outcome::cancelled;
                     } else if (transfer->tooLarge) {
                       result.outcome = DirectoryExchangeResult::Outcome::bodyTooLarge;
                       result.errorDescription = "the response is too large";
                     } else if (status.isValid() && (reply->error() == QNetworkReply::NoError ||
                                                     reply->error() >= QNetworkReply::ContentAccessDenied)) {
                       // An HTTP error status is an answer too; Qt reports it as an error.
                       result.outcome = DirectoryExchangeResult::Outcome::response;
                       // Errors from ContentAccessDenied upward come with an HTTP answer and are
                       // accepted when a status arrived. Lower codes, such as connection, TLS and
                       // proxy failures, end as failed.
                       result.statusCode = status.toInt();
                       result.body = std::move(transfer->body);
                     } else {
                       // A time-out from either timer ends here, since its abort sets no flag; the
                       // outcome keeps its default, failed.
                       result.errorDescription = reply->errorString().toStdString();
                     }
                     // This runs only while context_ exists, since the slot is bound to it.
                     done(std::move(result));
                   });
}

}  // namespace tovalune

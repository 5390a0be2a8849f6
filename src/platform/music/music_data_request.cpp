/*
 * Sends music web API requests through a QNetworkAccessManager. perform checks for tokens and a
 * usable URL, builds the Qt request, and adds token headers only for the API's origin. It then
 * gathers the reply into a shared Transfer under a size cap and a timer before deciding success or
 * failure. Every completion, including early failures through finishLater and work through post,
 * is queued on context_, so destroying that object drops callbacks still pending.
 */
#include "platform/music/music_data_request.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>
#include <QUrl>

#include "platform/music/music_authorization.h"
#include "text/ascii_case.h"

namespace tovalune::platform {
namespace {

std::optional<int> effectivePort(const net::Url& url) {
  // An explicit port in the URL wins over the scheme's default.
  if (const auto port = url.port()) return port;
  const std::string scheme = url.schemeLowercased();
  if (scheme == "https") return 443;
  if (scheme == "http") return 80;
  // Other schemes have no default, so two such URLs without ports both compare as nullopt.
  return std::nullopt;
}

QByteArray bytesOf(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

// "GET /v1/me/library/playlists/p.1": the query is left out (it names no secret, but
// it is not needed to tell requests apart in a log).
std::string requestName(const MusicHttpRequest& request) {
  // An empty path is shown as "/".
  return request.method + " " + (request.url.path().empty() ? std::string("/") : request.url.path());
}

// Shared by the readyRead, timer and finished handlers; the flags tell the finished handler which
// cause made it abort.
struct Transfer {
  QByteArray body;
  bool tooLarge = false;
  bool timedOut = false;
};

}  // namespace

bool sameOrigin(const net::Url& a, const net::Url& b) {
  // The host is compared without regard to case, and ports are compared after defaults are filled
  // in: an https URL with explicit port 443 matches one with no port. Any user info on either side
  // makes them differ.
  return a.hasScheme() && a.hasAuthority() && b.hasAuthority() && a.schemeLowercased() == b.schemeLowercased() &&
         text::asciiLowercased(a.host()) == text::asciiLowercased(b.host()) && effectivePort(a) == effectivePort(b) &&
         !a.userInfo() && !b.userInfo();
}

MusicDataRequest::MusicDataRequest(MusicAuthorization& authorization, net::Url apiOrigin,
                                   MusicDataRequestOptions options)
    : authorization_(authorization),
      apiOrigin_(std::move(apiOrigin)),
      options_(std::move(options)),
      manager_(std::make_unique<QNetworkAccessManager>()),
      context_(std::make_unique<QObject>()) {
  // A redirect would carry the token headers to wherever it points.
  manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

MusicDataRequest::~MusicDataRequest() {
  // Silence the completions before the manager aborts what still runs.
  context_.reset();
}

void MusicDataRequest::post(std::function<void()> work) {
  // The queued call runs on a later pass of context_'s event loop; if context_ is deleted first,
  // the pending call is discarded with it.
  QMetaObject::invokeMethod(context_.get(), std::move(work), Qt::QueuedConnection);
}

void MusicDataRequest::finishLater(Completion done, MusicRequestError error) {
  // The error is moved into the queued lambda, so `done` never runs inside the caller's own
  // perform call.
  post([done = std::move(done), error = std::move(error)] { done(error); });
}

void MusicDataRequest::perform(const MusicHttpRequest& request, Completion done) {
  const std::string name = requestName(request);
  const std::optional<MusicTokens> tokens = authorization_.tokens();
  if (!tokens) {
    // Even this immediate failure arrives later through the queue, and nothing is sent.
    finishLater(std::move(done), {MusicRequestError::Kind::notAuthorized, 0, name + ": not authorized"});
    return;
  }
  // Strict parsing makes malformed encoding an invalid QUrl; together with a non-HTTP scheme, both
  // cases end as badURL.
  const QUrl address = QUrl::fromEncoded(bytesOf(request.url.toString()), QUrl::StrictMode);
  const std::string scheme = request.url.schemeLowercased();
  if (!address.isValid() || (scheme != "https" && scheme != "http")) {
    finishLater(std::move(done), {MusicRequestError::Kind::badURL, 0, name + ": bad URL"});
    return;
  }

  QNetworkRequest qtRequest(address);
  // Forces a network fetch; no cached reply is used.
  qtRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  if (!options_.extraTrustedCertificates.empty()) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Starts from the default configuration, so the system authorities stay and the extra ones are
    // added to them.
    for (const auto& file : options_.extraTrustedCertificates) tls.addCaCertificates(QString::fromStdString(file.string()));
    qtRequest.setSslConfiguration(tls);
  }
  // Requests to any other origin go out without either token header.
  if (sameOrigin(request.url, apiOrigin_)) {
    qtRequest.setRawHeader("Authorization", "Bearer " + bytesOf(tokens->developer.reveal()));
    qtRequest.setRawHeader("Music-User-Token", bytesOf(tokens->user.reveal()));
  }
  if (request.body) qtRequest.setRawHeader("Content-Type", "application/json");
  // sendCustomRequest sends the method text as given, with an empty body when there is none.
  QNetworkReply* reply = manager_->sendCustomRequest(qtRequest, bytesOf(request.method),
                                                     request.body ? bytesOf(*request.body) : QByteArray());

  auto transfer = std::make_shared<Transfer>();
  // Copied into the lambda so the callback does not read this object's options.
  const std::size_t maxBytes = options_.maxReplyBytes;
  const auto takeBody = [reply, transfer, maxBytes] {
    // Read before the check, so bytes that arrive after an abort are drained and dropped.
    const QByteArray bytes = reply->readAll();
    if (transfer->tooLarge) return;
    // With the default cap of 8,388,608 bytes, holding 8,000,000 and receiving 400,000 more
    // exceeds the cap: the reply is aborted and none of that chunk is kept.
    if (static_cast<std::size_t>(transfer->body.size()) + static_cast<std::size_t>(bytes.size()) > maxBytes) {
      transfer->tooLarge = true;
      reply->abort();
      return;
    }
    transfer->body += bytes;
  };
  // A child of the reply: gone with it.
  QTimer::singleShot(options_.timeout, reply, [reply, transfer] {
    // The flag lets the finished handler report a time-out rather than the abort's own error.
    transfer->timedOut = true;
    reply->abort();
  });
  // context_ is the receiver, so these connections end when context_ is destroyed.
  QObject::connect(reply, &QNetworkReply::readyRead, context_.get(), takeBody);
  QObject::connect(reply, &QNetworkReply::finished, context_.get(), [reply, transfer, takeBody, name,
                                                                     done = std::move(done)] {
    // Picks up bytes that were not yet delivered through readyRead.
    takeBody();
    // Deletion is deferred, so the reply can still be read below.
    reply->deleteLater();
    using Kind = MusicRequestError::Kind;
    // These flags are checked before the status because an abort also leaves the reply in an error
    // state.
    if (transfer->tooLarge) return done(MusicRequestError{Kind::responseTooLarge, 0, name + ": the reply is too large"});
    if (transfer->timedOut) return done(MusicRequestError{Kind::transport, 0, name + ": timed out"});
    // Without a status attribute, no HTTP response arrived.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
      // Qt's text names the failure and at most the URL, which holds no secret.
      return done(MusicRequestError{Kind::transport, 0, name + ": " + reply->errorString().toStdString()});
    }
    const int code = status.toInt();
    // Redirects are not followed, so a 301 ends here as httpStatus 301.
    if (code < 200 || code > 299) {
      return done(MusicRequestError{Kind::httpStatus, code, name + ": HTTP status " + std::to_string(code)});
    }
    // The accumulated body becomes the success alternative of the result.
    done(transfer->body.toStdString());
  });
}

}  // namespace tovalune::platform

#include "recognition/artwork/image_download_session.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <string_view>
#include <system_error>
#include <utility>

#include "recognition/artwork/image_cache_folder.h"

namespace tovalune::recognition {

bool isWebAddress(const net::Url& url) {
    const std::string scheme = url.schemeLowercased();
    return scheme == "http" || scheme == "https";
}
namespace {

// How far Qt may read ahead of what a transfer has taken: bounds what arrives past the cap
// before the transfer is cut off.
constexpr qint64 kReadAheadBytes = 256 * 1024;

constexpr std::string_view kTimedOutDescription = "The request timed out.";

struct Transfer {
    std::int64_t maxBodyBytes = 0;
    QByteArray body;
    bool bodyTooLarge = false;
};

// Moves what has arrived into the transfer; cuts the transfer off once the cap is passed.
void takeBody(QNetworkReply& reply, Transfer& transfer) {
    if (transfer.bodyTooLarge) {
        return;
    }
    transfer.body += reply.readAll();
    if (transfer.body.size() > transfer.maxBodyBytes) {
        transfer.bodyTooLarge = true;
        transfer.body.clear();
        reply.abort();
    }
}

// Qt reports answers with a 4xx or 5xx status as errors, yet the response is complete.
bool isHttpStatusError(QNetworkReply::NetworkError error) {
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

std::optional<std::string> mediaType(const QByteArray& contentType) {
    const qsizetype semicolon = contentType.indexOf(';');
    const QByteArray type = (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed();
    if (type.isEmpty()) {
        return std::nullopt;
    }
    return type.toStdString();
}

DownloadResult resultOf(const QNetworkReply& reply, Transfer& transfer) {
    DownloadResult result;
    if (transfer.bodyTooLarge) {
        result.outcome = DownloadResult::Outcome::bodyTooLarge;
        return result;
    }
    const QNetworkReply::NetworkError error = reply.error();
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (error != QNetworkReply::NoError && !(status.isValid() && isHttpStatusError(error))) {
        result.outcome = DownloadResult::Outcome::failed;
        // Only the two time-outs cancel a transfer that did not pass its cap.
        result.errorDescription = error == QNetworkReply::OperationCanceledError
                                      ? std::string(kTimedOutDescription)
                                      : reply.errorString().toStdString();
        return result;
    }
    result.outcome = DownloadResult::Outcome::response;
    result.statusCode = status.isValid() ? status.toInt() : 0;
    if (reply.hasRawHeader("Content-Type")) {
        result.mimeType = mediaType(reply.rawHeader("Content-Type"));
    }
    // Appending chunks leaves spare capacity; caches count the size, so hold no more than that.
    transfer.body.squeeze();
    result.body = std::move(transfer.body);
    return result;
}

QUrl toQUrl(const net::Url& url) {
    return QUrl(QString::fromStdString(url.toString()), QUrl::StrictMode);
}

} // namespace

ImageDownloadSession::ImageDownloadSession(Configuration configuration)
    : timeouts_(configuration.timeouts),
      manager_(std::make_unique<QNetworkAccessManager>()),
      context_(std::make_unique<QObject>()) {
    manager_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    if (configuration.diskCacheFolder) {
        preparePrivateImageCacheFolder(*configuration.diskCacheFolder);
        auto* cache = new QNetworkDiskCache(manager_.get()); // owned by the manager
        cache->setCacheDirectory(QString::fromStdString(configuration.diskCacheFolder->string()));
        cache->setMaximumCacheSize(configuration.diskCacheBytes);
        manager_->setCache(cache);
    }
}

ImageDownloadSession::~ImageDownloadSession() {
    context_.reset();
}

void ImageDownloadSession::get(const net::Url& url, const std::vector<DownloadHeader>& headers,
                               std::int64_t maxBodyBytes, Completion done) {
    const QUrl address = toQUrl(url);
    if (!address.isValid()) {
        DownloadResult result;
        result.errorDescription = "unsupported URL";
        report(std::move(done), std::move(result));
        return;
    }

    QNetworkRequest request(address);
    // A stored response answers whatever its age; only a miss goes to the network. (Qt's
    // PreferCache would still skip a stored response that its freshness rules call stale.)
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         isCached(address) ? QNetworkRequest::AlwaysCache : QNetworkRequest::PreferNetwork);
    request.setTransferTimeout(static_cast<int>(timeouts_.idle.count()));
    for (const DownloadHeader& header : headers) {
        request.setRawHeader(QByteArray::fromStdString(header.name), QByteArray::fromStdString(header.value));
    }

    QNetworkReply* reply = manager_->get(request);
    reply->setReadBufferSize(kReadAheadBytes);
    auto transfer = std::make_shared<Transfer>();
    transfer->maxBodyBytes = maxBodyBytes;

    // Bound to the reply: gone once the reply is.
    QTimer::singleShot(timeouts_.whole, reply, [reply] { reply->abort(); });
    QObject::connect(reply, &QNetworkReply::readyRead, context_.get(),
                     [reply, transfer] { takeBody(*reply, *transfer); });
    QObject::connect(reply, &QNetworkReply::finished, context_.get(),
                     [this, reply, transfer, done = std::move(done)] {
                         takeBody(*reply, *transfer);
                         DownloadResult result = resultOf(*reply, *transfer);
                         reply->deleteLater();
                         report(done, std::move(result));
                     });
}

bool ImageDownloadSession::isCached(const QUrl& address) const {
    QAbstractNetworkCache* cache = manager_->cache();
    return cache != nullptr && cache->metaData(address).isValid();
}

void ImageDownloadSession::forgetCachedResponse(const net::Url& url) {
    if (QAbstractNetworkCache* cache = manager_->cache()) {
        cache->remove(toQUrl(url));
    }
}

void ImageDownloadSession::report(Completion done, DownloadResult result) {
    QMetaObject::invokeMethod(
        context_.get(), [done = std::move(done), result = std::move(result)] { done(result); },
        Qt::QueuedConnection);
}

} // namespace tovalune::recognition

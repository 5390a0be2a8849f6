/*
 * Sends one recognition request as a multipart form and waits for it on the calling thread, using
 * its own QNetworkAccessManager and a local event loop bounded by a deadline and by a cap on the
 * answer's size. abort() may come from another thread: it sets a flag that a later post() checks
 * and, while a reply runs, queues that reply's abort through the mutex-guarded running_ pointer.
 * post() reports a time-out, an oversized answer or an unreachable service as a failure, and
 * otherwise returns the HTTP status with the body for parseAudDAnswer.
 */
#include "platform/recognition/audd_http_client.h"

#include <QByteArray>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QHttpPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "text/number_format.h"

namespace tovalune::platform {
namespace {

constexpr const char* kUserAgent = "Tovalune/1.0";

QHttpPart formField(const char* name, const QByteArray& value) {
    QHttpPart part;
    // A plain form field carries no file name and no content type.
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(QLatin1String(name)));
    part.setBody(value);
    return part;
}

QHttpPart filePart(const EncodedClip& clip) {
    QHttpPart part;
    // The file name and MIME type come from the clip, so the service can tell its audio format.
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(QString::fromStdString(clip.fileName)));
    part.setHeader(QNetworkRequest::ContentTypeHeader, QString::fromStdString(clip.mimeType));
    part.setBody(QByteArray(reinterpret_cast<const char*>(clip.bytes.data()), static_cast<qsizetype>(clip.bytes.size())));
    return part;
}

QByteArray bytesOf(std::string_view text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

AudDHttpClient::AudDHttpClient(AudDHttpOptions options) : options_(std::move(options)) {}

AudDHttpResult AudDHttpClient::post(const AudDConfiguration& configuration, const EncodedClip& clip) {
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QString::fromStdString(configuration.endpoint)));
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kUserAgent));
    // Redirects are not followed, so the form with the token only goes to the configured endpoint;
    // a redirect's status comes back as the answer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!options_.extraTrustedCertificates.empty()) {
        // Extra certificates are added on top of the default trust store rather than replacing it.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        for (const std::filesystem::path& file : options_.extraTrustedCertificates) {
            tls.addCaCertificates(QString::fromStdString(file.string()));
        }
        request.setSslConfiguration(tls);
    }

    QHttpMultiPart form(QHttpMultiPart::FormDataType);
    form.append(formField("api_token", bytesOf(configuration.token.reveal())));
    form.append(formField("return", bytesOf(kAudDReturnBlocks)));
    form.append(filePart(clip));

    // Deleted before the form it reads, and before the manager.
    const std::unique_ptr<QNetworkReply> reply(manager.post(request, &form));
    {
        const std::lock_guard lock(mutex_);
        // An abort() that came before the reply existed is applied here; running_ lets a later
        // abort() reach this reply.
        if (aborted_) {
            reply->abort();
        }
        running_ = reply.get();
    }

    QByteArray body;
    bool tooLarge = false;
    bool timedOut = false;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&] {
        // The flag is set before aborting, so the finished reply is classified as a time-out and
        // not as a transport failure.
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        body += reply->readAll();
        // The running total is checked on each chunk, so reading stops as soon as the answer
        // exceeds kMaxAudDAnswerBytes.
        if (static_cast<std::size_t>(body.size()) > kMaxAudDAnswerBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that already finished, as an early abort leaves it, emits no further finished
    // signal, so the loop would never quit.
    if (!reply->isFinished()) {
        deadline.start(options_.timeout);
        loop.exec();
    }
    {
        const std::lock_guard lock(mutex_);
        // Cleared before the reply is deleted, so abort() no longer queues calls onto it.
        running_ = nullptr;
    }
    // An aborted reply (time-out, oversized answer, abort()) is closed: nothing to read.
    if (!tooLarge && reply->isOpen()) {
        body += reply->readAll();
    }

    if (timedOut) {
        return AudDHttpFailure{"The recognition service did not answer within " +
                                   text::formatFixed(static_cast<double>(options_.timeout.count()) / 1000.0, 1) +
                                   " seconds",
                               true};
    }
    if (tooLarge) {
        return AudDHttpFailure{"The recognition service's answer was too large", false};
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An HTTP error status still carries a body worth reading; a transport failure does not.
    if (!status.isValid()) {
        return AudDHttpFailure{"The recognition service could not be reached: " + reply->errorString().toStdString(),
                               false};
    }
    // Any received status is returned with its body, including error and redirect statuses.
    return AudDHttpAnswer{status.toInt(), body.toStdString()};
}

void AudDHttpClient::abort() {
    const std::lock_guard lock(mutex_);
    aborted_ = true;
    if (running_ != nullptr) {
        // Queued, so the abort runs on the thread whose event loop drives the reply rather than on
        // the caller's.
        QMetaObject::invokeMethod(running_, &QNetworkReply::abort, Qt::QueuedConnection);
    }
}

}  // namespace tovalune::platform

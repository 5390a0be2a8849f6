#pragma once

// The network side of the image loaders: GET requests on Qt Network with TLS verification,
// two time-outs and an optional disk cache that answers whenever it holds a response,
// whatever its age, and loads otherwise. A body is read against a byte cap and the transfer
// is cut off as soon as the cap is passed. Lives on the main thread and reports there, never
// inside the call that started the download.

#include "net/url.h"

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QNetworkAccessManager;
class QObject;
class QUrl;

namespace tovalune::recognition {

// Images are fetched over http and https only.
bool isWebAddress(const net::Url& url);

struct DownloadTimeouts {
    // Longest wait for the next bytes of a transfer.
    std::chrono::milliseconds idle{5'000};
    // Longest a whole transfer may take.
    std::chrono::milliseconds whole{10'000};
};

struct DownloadHeader {
    std::string name;
    std::string value;
};

struct DownloadResult {
    enum class Outcome {
        // A complete HTTP response, whatever its status.
        response,
        // The body passed the cap; the transfer was cut off there.
        bodyTooLarge,
        // No usable response: connection, TLS, time-out or protocol failure.
        failed,
    };

    Outcome outcome = Outcome::failed;
    // 0 without an HTTP status.
    int statusCode = 0;
    // The media type of Content-Type without its parameters, as sent (letter case kept); none
    // when the header is absent or empty.
    std::optional<std::string> mimeType;
    QByteArray body;
    // Why the download failed, for logs.
    std::string errorDescription;
};

class ImageDownloadSession {
public:
    struct Configuration {
        // None: responses are not kept on disk.
        std::optional<std::filesystem::path> diskCacheFolder;
        std::int64_t diskCacheBytes = 0;
        DownloadTimeouts timeouts;
    };
    using Completion = std::function<void(DownloadResult)>;

    // The disk cache folder is created (with its parents) here; a failure is ignored.
    explicit ImageDownloadSession(Configuration configuration);
    ~ImageDownloadSession();

    ImageDownloadSession(const ImageDownloadSession&) = delete;
    ImageDownloadSession& operator=(const ImageDownloadSession&) = delete;

    // Reads at most `maxBodyBytes` of the body. `done` runs later on the main thread, unless
    // the session is destroyed first.
    void get(const net::Url& url, const std::vector<DownloadHeader>& headers, std::int64_t maxBodyBytes,
             Completion done);

    // Drops the disk cache's copy of a response the caller refused, so that a later retry asks
    // the server instead of getting the same refused response back from the cache.
    void forgetCachedResponse(const net::Url& url);

private:
    bool isCached(const QUrl& address) const;
    void report(Completion done, DownloadResult result);

    DownloadTimeouts timeouts_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    // Receives the transfers' signals and the queued reports. Destroyed before the manager,
    // so nothing is reported once destruction has begun.
    std::unique_ptr<QObject> context_;
};

} // namespace tovalune::recognition

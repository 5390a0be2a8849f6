/*
 * Joins a download session to the generic loader core for station logos. The core asks fetch for
 * bytes when a lookup misses. fetch sends a GET with the fixed User-Agent and checks the status,
 * body and MIME type. It then has the core's decoder try a small decode before it hands the
 * unchanged bytes back. Responses that fail either check are removed from the disk cache.
 */
#include "recognition/artwork/station_logo_loader.h"

#include "recognition/artwork/image_cache_folder.h"
#include "recognition/artwork/thumbnail_decoder.h"

#include <QCoreApplication>
#include <QPointer>

#include <stdexcept>
#include <utility>

namespace tovalune::recognition {
namespace {

// Proving that bytes are an image needs no full-size picture: a small decode is cheaper (JPEG
// decodes at a reduced scale) and goes through the same checks.
constexpr int kDecodeCheckPixelSize = 32;

// Only 200 to 299 passes, so a 304 or a 404 fails here. A missing MIME type fails as well.
bool isAcceptableResponse(const DownloadResult& result) {
    return result.outcome == DownloadResult::Outcome::response && result.statusCode >= 200 &&
           result.statusCode <= 299 && !result.body.isEmpty() && result.mimeType &&
           result.mimeType->starts_with("image/");
}

} // namespace

StationLogoLoader& StationLogoLoader::shared() {
    // QPointer turns null once the application deletes the loader. A later call then makes a new
    // loader instead of returning a dangling reference.
    static QPointer<StationLogoLoader> instance;
    if (instance.isNull()) {
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr) {
            // Without an application there is no parent to own the loader.
            throw std::logic_error("StationLogoLoader::shared needs a QCoreApplication");
        }
        // Owned by the application object, so it goes before Qt Network does.
        ImageLoaderOptions options;
        options.diskCacheFolder = defaultDiskCacheFolder();
        instance = new StationLogoLoader(std::move(options), application);
    }
    return *instance;
}

// The session takes the folder and timeouts from the options, while the core takes the clock and
// the fixed cache limits. The bytes rule is identity because the cached value is the logo's bytes
// themselves.
StationLogoLoader::StationLogoLoader(ImageLoaderOptions options, QObject* parent)
    : QObject(parent),
      session_(ImageDownloadSession::Configuration{
          .diskCacheFolder = std::move(options.diskCacheFolder),
          .diskCacheBytes = kDiskCacheBytes,
          .timeouts = options.timeouts,
      }),
      core_(*this, options.clock.get(), kDataCacheLimits, kThumbnailCacheLimits,
            "io.quorvane.Sorrelkin.StationLogoLoader",
            Core::Rules{
                .download = [this](const net::Url& url, Core::Done done) { fetch(url, std::move(done)); },
                .bytes = [](const QByteArray& data) -> const QByteArray& { return data; },
                // Refused every time and never remembered: no download is tried.
                .isRefusedOutright = [](const net::Url& url) { return !isWebAddress(url); },
            }) {}

StationLogoLoader::~StationLogoLoader() = default;

void StationLogoLoader::data(const net::Url& url, DataHandler done) {
    // The plain handler is always called. The receiver form below lets the core skip the handler
    // once the receiver is gone.
    core_.lookUp(url, Core::Handler(std::move(done)));
}

void StationLogoLoader::data(const net::Url& url, const QObject* receiver, DataHandler done) {
    core_.lookUp(url, Core::Handler(receiver, std::move(done)));
}

void StationLogoLoader::thumbnail(const net::Url& url, int pixelSize, ThumbnailHandler done) {
    core_.makeThumbnail(url, pixelSize, Core::ThumbnailResultHandler(std::move(done)));
}

void StationLogoLoader::thumbnail(const net::Url& url, int pixelSize, const QObject* receiver,
                                  ThumbnailHandler done) {
    core_.makeThumbnail(url, pixelSize, Core::ThumbnailResultHandler(receiver, std::move(done)));
}

std::optional<QImage> StationLogoLoader::cachedThumbnail(const net::Url& url, int pixelSize) const {
    return core_.cachedThumbnail(url, pixelSize);
}

std::string StationLogoLoader::thumbnailKey(int pixelSize, const net::Url& url) {
    return ThumbnailCache::key(pixelSize, url);
}

std::optional<std::filesystem::path> StationLogoLoader::defaultDiskCacheFolder() {
    return imageCacheFolder(kDiskCacheName);
}

void StationLogoLoader::fetch(const net::Url& url, Core::Done done) {
    const std::vector<DownloadHeader> headers{{"User-Agent", std::string(kUserAgent)}};
    // Both the success and failure paths end in exactly one call to done.
    session_.get(url, headers, kMaxLogoBytes, [this, url, done = std::move(done)](const DownloadResult& result) {
        if (!isAcceptableResponse(result)) {
            // Only a real HTTP response is removed from the disk cache; other outcomes just report
            // none.
            if (result.outcome == DownloadResult::Outcome::response) {
                session_.forgetCachedResponse(url);
            }
            done(std::nullopt);
            return;
        }
        // Each lambda copies the body, because result is a reference that need not outlive this
        // callback.
        core_.decoder().run<bool>(
            [body = result.body] { return downsampledImage(body, kDecodeCheckPixelSize).has_value(); },
            [this, url, body = result.body, done](bool decodes) {
                // Bytes that pass the HTTP checks but do not decode are also removed from the
                // disk, so they are not served from there again.
                if (!decodes) {
                    session_.forgetCachedResponse(url);
                    done(std::nullopt);
                    return;
                }
                done(body);
            });
    });
}

} // namespace tovalune::recognition

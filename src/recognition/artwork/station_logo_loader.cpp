#include "recognition/artwork/station_logo_loader.h"

#include "recognition/artwork/image_cache_folder.h"
#include "recognition/artwork/thumbnail_decoder.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <stdexcept>
#include <utility>

namespace tovalune::recognition {
namespace {

// Proving that bytes are an image needs no full-size picture: a small decode is cheaper (JPEG
// decodes at a reduced scale) and goes through the same checks.
constexpr int kDecodeCheckPixelSize = 32;

bool isHttpScheme(const net::Url& url) {
    const std::string scheme = url.schemeLowercased();
    return scheme == "http" || scheme == "https";
}

bool isAcceptableResponse(const DownloadResult& result) {
    return result.outcome == DownloadResult::Outcome::response && result.statusCode >= 200 &&
           result.statusCode <= 299 && !result.body.isEmpty() && result.mimeType &&
           result.mimeType->starts_with("image/");
}

} // namespace

StationLogoLoader& StationLogoLoader::shared() {
    static QPointer<StationLogoLoader> instance;
    if (instance.isNull()) {
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr) {
            throw std::logic_error("StationLogoLoader::shared needs a QCoreApplication");
        }
        // Owned by the application object, so it goes before Qt Network does.
        ImageLoaderOptions options;
        options.diskCacheFolder = defaultDiskCacheFolder();
        instance = new StationLogoLoader(std::move(options), application);
    }
    return *instance;
}

StationLogoLoader::StationLogoLoader(ImageLoaderOptions options, QObject* parent)
    : QObject(parent),
      clock_(options.clock.get()),
      session_(ImageDownloadSession::Configuration{
          .diskCacheFolder = std::move(options.diskCacheFolder),
          .diskCacheBytes = kDiskCacheBytes,
          .timeouts = options.timeouts,
      }),
      decoder_("io.quorvane.Sorrelkin.StationLogoLoader", *this) {}

StationLogoLoader::~StationLogoLoader() = default;

void StationLogoLoader::data(const net::Url& url, DataHandler done) {
    lookUp(url, Handler(std::move(done)));
}

void StationLogoLoader::data(const net::Url& url, const QObject* receiver, DataHandler done) {
    lookUp(url, Handler(receiver, std::move(done)));
}

void StationLogoLoader::thumbnail(const net::Url& url, int pixelSize, ThumbnailHandler done) {
    makeThumbnail(url, pixelSize, ThumbnailResultHandler(std::move(done)));
}

void StationLogoLoader::thumbnail(const net::Url& url, int pixelSize, const QObject* receiver,
                                  ThumbnailHandler done) {
    makeThumbnail(url, pixelSize, ThumbnailResultHandler(receiver, std::move(done)));
}

std::optional<QImage> StationLogoLoader::cachedThumbnail(const net::Url& url, int pixelSize) const {
    return thumbnails_.image(thumbnailKey(pixelSize, url));
}

std::string StationLogoLoader::thumbnailKey(int pixelSize, const net::Url& url) {
    return ThumbnailCache::key(pixelSize, url);
}

std::optional<std::filesystem::path> StationLogoLoader::defaultDiskCacheFolder() {
    return imageCacheFolder(kDiskCacheName);
}

void StationLogoLoader::lookUp(const net::Url& url, Handler handler) {
    // Refused every time and never remembered: no download was tried.
    if (!isHttpScheme(url)) {
        deliverLater<std::optional<QByteArray>>(std::move(handler), std::nullopt);
        return;
    }

    std::string address = url.toString();
    if (auto cached = memoryCache_.value(address)) {
        deliverLater(std::move(handler), std::move(cached));
        return;
    }

    const std::chrono::nanoseconds now = clock_.now();
    failures_.forgetExpired(now);
    if (failures_.contains(address)) {
        deliverLater<std::optional<QByteArray>>(std::move(handler), std::nullopt);
        return;
    }

    auto [waiting, isNew] = inFlight_.try_emplace(address);
    waiting->second.push_back(std::move(handler));
    if (!isNew) {
        return;
    }
    fetch(url, [this, address = std::move(address), now](std::optional<QByteArray> data) {
        finish(address, now, data);
    });
}

void StationLogoLoader::finish(const std::string& address, std::chrono::nanoseconds lookupStart,
                               const std::optional<QByteArray>& data) {
    auto waiting = inFlight_.extract(address);
    if (data) {
        memoryCache_.insert(address, *data, data->size());
    } else {
        failures_.remember(address, lookupStart);
    }
    if (waiting.empty()) {
        return;
    }
    for (const Handler& handler : waiting.mapped()) {
        handler(data);
    }
}

void StationLogoLoader::fetch(const net::Url& url, std::function<void(std::optional<QByteArray>)> done) {
    const std::vector<DownloadHeader> headers{{"User-Agent", std::string(kUserAgent)}};
    session_.get(url, headers, kMaxLogoBytes, [this, url, done = std::move(done)](const DownloadResult& result) {
        if (!isAcceptableResponse(result)) {
            if (result.outcome == DownloadResult::Outcome::response) {
                session_.forgetCachedResponse(url);
            }
            done(std::nullopt);
            return;
        }
        decoder_.run<bool>(
            [body = result.body] { return downsampledImage(body, kDecodeCheckPixelSize).has_value(); },
            [this, url, body = result.body, done](bool decodes) {
                if (!decodes) {
                    session_.forgetCachedResponse(url);
                    done(std::nullopt);
                    return;
                }
                done(body);
            });
    });
}

void StationLogoLoader::makeThumbnail(const net::Url& url, int pixelSize, ThumbnailResultHandler handler) {
    std::string key = thumbnailKey(pixelSize, url);
    if (auto cached = thumbnails_.image(key)) {
        deliverLater(std::move(handler), std::move(cached));
        return;
    }
    lookUp(url, Handler([this, key = std::move(key), pixelSize,
                         handler = std::move(handler)](std::optional<QByteArray> data) {
        if (!data) {
            handler(std::nullopt);
            return;
        }
        decoder_.run<std::optional<QImage>>(
            [data = *data, pixelSize] { return downsampledImage(data, pixelSize); },
            [this, key, pixelSize, handler](std::optional<QImage> image) {
                // A failed decode of good bytes is not remembered.
                if (image) {
                    thumbnails_.insert(key, *image, pixelSize);
                }
                handler(std::move(image));
            });
    }));
}

template <class Result>
void StationLogoLoader::deliverLater(LoaderResultHandler<Result> handler, Result result) {
    QMetaObject::invokeMethod(
        this, [handler = std::move(handler), result = std::move(result)] { handler(result); },
        Qt::QueuedConnection);
}

} // namespace tovalune::recognition

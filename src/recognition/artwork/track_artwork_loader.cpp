/*
 * Serves cover artwork for song addresses by passing lookups and thumbnail requests to an
 * ImageLoaderCore, and gives that core a download hook and a byte accessor. When the core lacks an
 * address it calls download(). download() either answers none at once, queued, or fetches through
 * the ImageDownloadSession. accept() then turns the session's result into artwork with a file
 * extension, or none. shared() makes an instance parented to the QCoreApplication, using the
 * default disk cache folder.
 */
#include "recognition/artwork/track_artwork_loader.h"

#include "library/log/app_log.h"
#include "recognition/artwork/image_cache_folder.h"
#include "text/ascii_case.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <array>
#include <stdexcept>
#include <utility>

namespace tovalune::recognition {
namespace {

using AppLog::Category;
using AppLog::Level;

// Pairs one MIME type with the extension written for it; two JPEG spellings share "jpg".
struct MimeExtension {
    std::string_view mimeType;
    std::string_view fileExtension;
};

constexpr std::array<MimeExtension, 7> kExtensionsByMimeType{{
    {"image/jpeg", "jpg"},
    {"image/jpg", "jpg"},
    {"image/png", "png"},
    {"image/gif", "gif"},
    {"image/webp", "webp"},
    {"image/heic", "heic"},
    {"image/heif", "heif"},
}};

// Extensions accepted from the URL path when the MIME type names none; unlike the MIME table,
// "jpeg" is returned as written rather than mapped to "jpg".
constexpr std::array<std::string_view, 7> kPathExtensions{"jpg", "jpeg", "png", "gif", "webp", "heic", "heif"};


template <class Builder>
void logDebug(Builder&& build) {
    Category::notifications().log(Level::debug, std::forward<Builder>(build));
}

} // namespace

TrackArtworkLoader& TrackArtworkLoader::shared() {
    // The QPointer turns null if the application deletes the loader, so a later call makes a fresh
    // loader instead of returning a dangling reference.
    static QPointer<TrackArtworkLoader> instance;
    if (instance.isNull()) {
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr) {
            throw std::logic_error("TrackArtworkLoader::shared needs a QCoreApplication");
        }
        // Owned by the application object, so it goes before Qt Network does.
        ImageLoaderOptions options;
        options.diskCacheFolder = defaultDiskCacheFolder();
        instance = new TrackArtworkLoader(std::move(options), application);
    }
    return *instance;
}

TrackArtworkLoader::TrackArtworkLoader(ImageLoaderOptions options, QObject* parent)
    : QObject(parent),
      session_(ImageDownloadSession::Configuration{
          .diskCacheFolder = std::move(options.diskCacheFolder),
          .diskCacheBytes = kDiskCacheBytes,
          .timeouts = options.timeouts,
      }),
      core_(*this, options.clock.get(), kArtworkCacheLimits, kThumbnailCacheLimits,
            "io.quorvane.Sorrelkin.TrackArtworkLoader",
            Core::Rules{
                .download = [this](const net::Url& url, Core::Done done) { download(url, std::move(done)); },
                .bytes = [](const DownloadedTrackArtwork& artwork) -> const QByteArray& { return artwork.data; },
            }) {}

TrackArtworkLoader::~TrackArtworkLoader() = default;

void TrackArtworkLoader::artwork(const net::Url& url, ArtworkHandler done) {
    core_.lookUp(url, Core::Handler(std::move(done)));
}

void TrackArtworkLoader::artwork(const net::Url& url, const QObject* receiver, ArtworkHandler done) {
    core_.lookUp(url, Core::Handler(receiver, std::move(done)));
}

void TrackArtworkLoader::thumbnail(const net::Url& url, int pixelSize, ThumbnailHandler done) {
    core_.makeThumbnail(url, pixelSize, Core::ThumbnailResultHandler(std::move(done)));
}

void TrackArtworkLoader::thumbnail(const net::Url& url, int pixelSize, const QObject* receiver,
                                   ThumbnailHandler done) {
    core_.makeThumbnail(url, pixelSize, Core::ThumbnailResultHandler(receiver, std::move(done)));
}

std::optional<QImage> TrackArtworkLoader::cachedThumbnail(const net::Url& url, int pixelSize) const {
    return core_.cachedThumbnail(url, pixelSize);
}

std::optional<std::string> TrackArtworkLoader::fileExtension(const std::optional<std::string>& mimeType,
                                                             const net::Url& url) {
    // A matching MIME type decides regardless of the path: "Image/PNG" lowers to "image/png" and
    // gives "png"; an unknown type such as "application/octet-stream" falls through to the path.
    if (mimeType) {
        const std::string lowered = text::asciiLowercased(*mimeType);
        for (const MimeExtension& entry : kExtensionsByMimeType) {
            if (lowered == entry.mimeType) {
                return std::string(entry.fileExtension);
            }
        }
    }
    // Example: with no usable MIME type, a path ending in "cover.JPEG" gives "jpeg"; a path
    // without an extension matches nothing and yields none.
    const std::string pathExtension = text::asciiLowercased(url.pathExtension());
    for (const std::string_view extension : kPathExtensions) {
        if (pathExtension == extension) {
            return pathExtension;
        }
    }
    return std::nullopt;
}

std::string TrackArtworkLoader::thumbnailKey(int pixelSize, const net::Url& url) {
    return ThumbnailCache::key(pixelSize, url);
}

std::optional<std::filesystem::path> TrackArtworkLoader::defaultDiskCacheFolder() {
    return imageCacheFolder(kDiskCacheName);
}

void TrackArtworkLoader::download(const net::Url& url, Core::Done done) {
    if (!isWebAddress(url)) {
        logDebug([&url] { return "ignored non-HTTP artwork URL " + url.toStringWithoutUserInfo(); });
        // Queued so the handler runs on a later event-loop turn, never before the request that
        // caused it has returned, just as a real download would.
        QMetaObject::invokeMethod(this, [done = std::move(done)] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    // url and this are captured by copy; kMaxArtworkBytes is passed as the session's size limit
    // for this transfer.
    session_.get(url, {}, kMaxArtworkBytes, [this, url, done = std::move(done)](const DownloadResult& result) {
        done(accept(url, result));
    });
}

std::optional<DownloadedTrackArtwork> TrackArtworkLoader::accept(const net::Url& url, const DownloadResult& result) {
    if (result.outcome == DownloadResult::Outcome::failed) {
        logDebug([&] {
            return "could not download artwork " + url.toStringWithoutUserInfo() + ": " + result.errorDescription;
        });
        return std::nullopt;
    }

    std::optional<std::string> extension;
    // Only an outcome of response can succeed; any other outcome that is not failed also ends with
    // no extension, but leaves the session's cache alone.
    const bool complete = result.outcome == DownloadResult::Outcome::response;
    if (complete && result.statusCode >= 200 && result.statusCode <= 299 && !result.body.isEmpty()) {
        extension = fileExtension(result.mimeType, url);
    }
    if (!extension) {
        logDebug([&url] { return "artwork response was not a supported image " + url.toStringWithoutUserInfo(); });
        if (complete) {
            // Drops the session's cached copy of a complete but rejected response, such as a 404
            // or a non-image body, so that stored response is not served again for this address.
            session_.forgetCachedResponse(url);
        }
        return std::nullopt;
    }

    logDebug([&] {
        return "downloaded artwork bytes=" + std::to_string(result.body.size()) + " url=" +
               url.toStringWithoutUserInfo();
    });
    // The body is copied into the artwork; the extension string is moved out of the optional.
    return DownloadedTrackArtwork{result.body, std::move(*extension)};
}

} // namespace tovalune::recognition

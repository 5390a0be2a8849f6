#pragma once

// Downloads the cover artwork of identified songs over HTTP or HTTPS and hands out the bytes
// with a file extension naming the image type: for the song-change notification, the Now
// Playing display and the history rows. Keeps artwork and thumbnails in memory and responses
// on disk, refuses an address for ten minutes after its download failed, and shares one
// download among all who ask for an address at the same time.
//
// Lives on the main thread: call it there. Results come back there, always after the call has
// returned. A handler given with a receiver is skipped when the receiver is gone by then.

#include "net/url.h"
#include "recognition/artwork/cost_limited_cache.h"
#include "recognition/artwork/image_download_session.h"
#include "recognition/artwork/image_loader_core.h"
#include "recognition/artwork/image_loader_options.h"
#include "recognition/artwork/thumbnail_cache.h"

#include <QByteArray>
#include <QImage>
#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovalune::recognition {

struct DownloadedTrackArtwork {
    // The response body, as received; not decoded.
    QByteArray data;
    // "jpg", "jpeg", "png", "gif", "webp", "heic" or "heif".
    std::string fileExtension;

    friend bool operator==(const DownloadedTrackArtwork&, const DownloadedTrackArtwork&) = default;
};

class TrackArtworkLoader final : public QObject {
    Q_OBJECT

public:
    using ArtworkHandler = std::function<void(std::optional<DownloadedTrackArtwork>)>;
    using ThumbnailHandler = std::function<void(std::optional<QImage>)>;

    // Covers are a few hundred kilobytes; the cap leaves room for large originals while
    // bounding what one response can hold in memory. A transfer stops once it is passed.
    static constexpr std::int64_t kMaxArtworkBytes = 10'000'000;
    // The covers of the last few songs: Now Playing and the song notification want the
    // current one; older covers come back from the disk cache, and history rows keep
    // thumbnails of their own. More would only grow with every song of a long listen.
    static constexpr CostLimitedCache<DownloadedTrackArtwork>::Limits kArtworkCacheLimits{16, 12'000'000};
    // Hundreds of history-row thumbnails.
    static constexpr ThumbnailCache::Limits kThumbnailCacheLimits{600, 32'000'000};
    // Covers of weeks of listening, within a modest share of the disk.
    static constexpr std::int64_t kDiskCacheBytes = 200'000'000;
    // The disk cache's folder under the application's cache folder.
    static constexpr std::string_view kDiskCacheName = "TrackArtwork";

    // The one loader of the run, made on first use and owned by the application object.
    // Needs a QCoreApplication; call on its thread.
    static TrackArtworkLoader& shared();

    explicit TrackArtworkLoader(ImageLoaderOptions options, QObject* parent = nullptr);
    ~TrackArtworkLoader() override;

    // The artwork of `url`, or none: when the address is not http or https, when a download of
    // it failed less than ten minutes ago, or when the download fails (status outside 2xx, an
    // empty body or one over kMaxArtworkBytes, no image type from the MIME type or the path).
    void artwork(const net::Url& url, ArtworkHandler done);
    void artwork(const net::Url& url, const QObject* receiver, ArtworkHandler done);

    // A thumbnail of the artwork whose longer side is at most `pixelSize` pixels, or none.
    void thumbnail(const net::Url& url, int pixelSize, ThumbnailHandler done);
    void thumbnail(const net::Url& url, int pixelSize, const QObject* receiver, ThumbnailHandler done);

    // The thumbnail already made for this address and size, for drawing a view's first frame.
    // Safe from any thread.
    std::optional<QImage> cachedThumbnail(const net::Url& url, int pixelSize) const;

    // Bytes of artwork held in memory now (the thumbnails not counted).
    std::int64_t memoryCacheBytes() const { return core_.cachedBytes(); }

    // The image type of a response: by its MIME type (lower-cased, compared whole), else by the
    // URL's path extension (lower-cased); none when neither names a supported type.
    static std::optional<std::string> fileExtension(const std::optional<std::string>& mimeType,
                                                    const net::Url& url);
    // The pixel size, "|" and the URL's absolute text: "88|https://example.com/a.jpg".
    static std::string thumbnailKey(int pixelSize, const net::Url& url);
    // $XDG_CACHE_HOME/Tovalune/TrackArtwork; none when there is no cache folder.
    static std::optional<std::filesystem::path> defaultDiskCacheFolder();

private:
    using Core = ImageLoaderCore<DownloadedTrackArtwork>;

    void download(const net::Url& url, Core::Done done);
    std::optional<DownloadedTrackArtwork> accept(const net::Url& url, const DownloadResult& result);

    ImageDownloadSession session_;
    Core core_; // last: its decode worker must finish while the loader is whole
};

} // namespace tovalune::recognition

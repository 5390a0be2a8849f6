#pragma once

// Downloads station logos over HTTP or HTTPS for the station lists, the history rows and the
// Now Playing display. Keeps the bytes and thumbnails in memory and responses on disk, refuses
// an address for ten minutes after its download failed, and shares one download among all who
// ask for an address at the same time. Nothing is logged: a logo that cannot be had just
// leaves the placeholder in place.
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

class StationLogoLoader final : public QObject {
    Q_OBJECT

public:
    using DataHandler = std::function<void(std::optional<QByteArray>)>;
    using ThumbnailHandler = std::function<void(std::optional<QImage>)>;

    // Logos are small; the cap bounds what one response can hold in memory. A transfer stops
    // once it is passed.
    static constexpr std::int64_t kMaxLogoBytes = 5'000'000;
    // The logos of a long station list.
    static constexpr CostLimitedCache<QByteArray>::Limits kDataCacheLimits{100, 12'000'000};
    // Thumbnails of every size the lists and rows draw.
    static constexpr ThumbnailCache::Limits kThumbnailCacheLimits{300, 16'000'000};
    static constexpr std::int64_t kDiskCacheBytes = 20'000'000;
    // The disk cache's folder under the application's cache folder.
    static constexpr std::string_view kDiskCacheName = "StationLogos";
    // Sent as the User-Agent of every logo request: the display name alone, without a version.
    static constexpr std::string_view kUserAgent = "Tovalune";

    // The one loader of the run, made on first use and owned by the application object.
    // Needs a QCoreApplication; call on its thread.
    static StationLogoLoader& shared();

    explicit StationLogoLoader(ImageLoaderOptions options, QObject* parent = nullptr);
    ~StationLogoLoader() override;

    // The logo bytes of `url`, or none: when the address is not http or https (refused every
    // time, without network access), when a download of it failed less than ten minutes ago,
    // or when the download fails (status outside 2xx, a body not of 1 to kMaxLogoBytes bytes,
    // a MIME type not beginning "image/", bytes that do not decode as an image).
    void data(const net::Url& url, DataHandler done);
    void data(const net::Url& url, const QObject* receiver, DataHandler done);

    // A thumbnail of the logo whose longer side is at most `pixelSize` pixels, or none.
    void thumbnail(const net::Url& url, int pixelSize, ThumbnailHandler done);
    void thumbnail(const net::Url& url, int pixelSize, const QObject* receiver, ThumbnailHandler done);

    // The thumbnail already made for this address and size, for drawing a view's first frame.
    // Safe from any thread.
    std::optional<QImage> cachedThumbnail(const net::Url& url, int pixelSize) const;

    // The pixel size, "|" and the URL's absolute text: "88|https://example.com/logo.png".
    static std::string thumbnailKey(int pixelSize, const net::Url& url);
    // $XDG_CACHE_HOME/Tovalune/StationLogos; none when there is no cache folder.
    static std::optional<std::filesystem::path> defaultDiskCacheFolder();

private:
    using Core = ImageLoaderCore<QByteArray>;

    void fetch(const net::Url& url, Core::Done done);

    ImageDownloadSession session_;
    Core core_; // last: its decode worker must finish while the loader is whole
};

} // namespace tovalune::recognition

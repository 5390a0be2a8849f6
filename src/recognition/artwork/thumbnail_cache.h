#pragma once

// The thumbnails a loader has made, by pixel size and address, so that each is decoded once.
// Thread-safe: views read it directly on the main thread.

#include "net/url.h"
#include "recognition/artwork/cost_limited_cache.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tovalune::recognition {

class ThumbnailCache {
public:
    using Limits = CostLimitedCache<QImage>::Limits;

    explicit ThumbnailCache(Limits limits) : images_(limits) {}

    // The pixel size in decimal digits, "|" and the URL's absolute text:
    // "88|https://example.com/logo.png".
    static std::string key(int pixelSize, const net::Url& url);
    // What a thumbnail of that size is counted as: 4 bytes per pixel of the square.
    static std::int64_t cost(int pixelSize);

    std::optional<QImage> image(const std::string& key) const { return images_.value(key); }
    void insert(const std::string& key, QImage image, int pixelSize) {
        images_.insert(key, std::move(image), cost(pixelSize));
    }

    std::size_t count() const { return images_.count(); }
    std::int64_t totalCost() const { return images_.totalCost(); }

private:
    // Reading marks an entry as recently used, also through a const cache.
    mutable CostLimitedCache<QImage> images_;
};

} // namespace tovalune::recognition

#pragma once

// What the station logo and track artwork loaders share: one download per address for
// everyone who asks while it runs, downloaded images kept in memory, an address refused for
// ten minutes after its download failed, and thumbnails decoded off the main thread and kept
// by size. Each loader brings its own download and acceptance rules. Lives on the owner's
// thread; results come back there, always after the call has returned.

#include "concurrency/clock.h"
#include "net/url.h"
#include "recognition/artwork/cost_limited_cache.h"
#include "recognition/artwork/decode_worker.h"
#include "recognition/artwork/download_failure_memory.h"
#include "recognition/artwork/loader_result_handler.h"
#include "recognition/artwork/thumbnail_cache.h"
#include "recognition/artwork/thumbnail_decoder.h"

#include <QByteArray>
#include <QImage>
#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tovalune::recognition {

// `Image` is what a download gives: the bytes, perhaps with facts about them.
template <class Image>
class ImageLoaderCore {
public:
    using Handler = LoaderResultHandler<std::optional<Image>>;
    using ThumbnailResultHandler = LoaderResultHandler<std::optional<QImage>>;
    using Done = std::function<void(std::optional<Image>)>;

    struct Rules {
        // Downloads and checks one address; calls back on the owner's thread, later.
        std::function<void(const net::Url&, Done)> download;
        // The image bytes of a result, for its cache cost and its thumbnails.
        std::function<const QByteArray&(const Image&)> bytes;
        // Addresses answered with nothing at once, without a download or its memory.
        std::function<bool(const net::Url&)> isRefusedOutright = [](const net::Url&) { return false; };
    };

    ImageLoaderCore(QObject& owner, const MonotonicClock& clock, typename CostLimitedCache<Image>::Limits limits,
                    ThumbnailCache::Limits thumbnailLimits, std::string decoderLabel, Rules rules)
        : owner_(owner), clock_(clock), cache_(limits), thumbnails_(thumbnailLimits), rules_(std::move(rules)),
          decoder_(std::move(decoderLabel), owner) {}

    void lookUp(const net::Url& url, Handler handler) {
        if (rules_.isRefusedOutright(url)) {
            deliverLater<std::optional<Image>>(std::move(handler), std::nullopt);
            return;
        }
        std::string address = url.toString();
        if (auto cached = cache_.value(address)) {
            deliverLater(std::move(handler), std::move(cached));
            return;
        }

        const std::chrono::nanoseconds now = clock_.now();
        failures_.forgetExpired(now);
        if (failures_.contains(address)) {
            deliverLater<std::optional<Image>>(std::move(handler), std::nullopt);
            return;
        }

        auto [waiting, isNew] = inFlight_.try_emplace(address);
        waiting->second.push_back(std::move(handler));
        if (!isNew) {
            return;
        }
        rules_.download(url, [this, address = std::move(address), now](std::optional<Image> image) {
            finish(address, now, image);
        });
    }

    // A thumbnail whose longer side is at most `pixelSize` pixels, or none.
    void makeThumbnail(const net::Url& url, int pixelSize, ThumbnailResultHandler handler) {
        std::string key = ThumbnailCache::key(pixelSize, url);
        if (auto cached = thumbnails_.image(key)) {
            deliverLater(std::move(handler), std::move(cached));
            return;
        }
        lookUp(url, Handler([this, key = std::move(key), pixelSize,
                             handler = std::move(handler)](std::optional<Image> image) {
            if (!image) {
                handler(std::nullopt);
                return;
            }
            decoder_.run<std::optional<QImage>>(
                [data = rules_.bytes(*image), pixelSize] { return downsampledImage(data, pixelSize); },
                [this, key, pixelSize, handler](std::optional<QImage> thumbnail) {
                    // Bytes that do not decode stay cached; only a made thumbnail is kept.
                    if (thumbnail) {
                        thumbnails_.insert(key, *thumbnail, pixelSize);
                    }
                    handler(std::move(thumbnail));
                });
        }));
    }

    // Safe from any thread.
    std::optional<QImage> cachedThumbnail(const net::Url& url, int pixelSize) const {
        return thumbnails_.image(ThumbnailCache::key(pixelSize, url));
    }

    // What the memory cache holds, as counted by its cost.
    std::int64_t cachedBytes() const { return cache_.totalCost(); }

    DecodeWorker& decoder() { return decoder_; }

private:
    void finish(const std::string& address, std::chrono::nanoseconds lookupStart, const std::optional<Image>& image) {
        auto waiting = inFlight_.extract(address);
        if (image) {
            cache_.insert(address, *image, rules_.bytes(*image).size());
        } else {
            failures_.remember(address, lookupStart);
        }
        if (waiting.empty()) {
            return;
        }
        for (const Handler& handler : waiting.mapped()) {
            handler(image);
        }
    }

    template <class Result>
    void deliverLater(LoaderResultHandler<Result> handler, Result result) {
        QMetaObject::invokeMethod(
            &owner_, [handler = std::move(handler), result = std::move(result)] { handler(result); },
            Qt::QueuedConnection);
    }

    QObject& owner_;
    const MonotonicClock& clock_;
    CostLimitedCache<Image> cache_;
    ThumbnailCache thumbnails_;
    DownloadFailureMemory failures_;
    // Everyone waiting for an address being downloaded, by the URL's absolute text.
    std::unordered_map<std::string, std::vector<Handler>> inFlight_;
    Rules rules_;
    DecodeWorker decoder_; // last: see DecodeWorker
};

} // namespace tovalune::recognition

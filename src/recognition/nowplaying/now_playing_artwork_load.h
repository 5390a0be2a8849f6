#pragma once

// One run of the Now Playing artwork chain for one request: the song's cover, else the
// station's logo, else the generated placeholder for the seed. A step that yields nothing
// usable falls through to the next. Whoever holds the load keeps it running: once the last
// owner lets go, late results from the sources are dropped. Main thread only.

#include "recognition/nowplaying/now_playing_artwork_request.h"
#include "recognition/nowplaying/now_playing_artwork_sources.h"
#include "recognition/nowplaying/placeholder_artwork_renderer.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>

namespace tovalune::recognition {

class NowPlayingArtworkLoad final : public std::enable_shared_from_this<NowPlayingArtworkLoad> {
public:
    // Called once with the load and its picture (none when every step failed), unless the
    // load was released first.
    using Done = std::function<void(NowPlayingArtworkLoad&, std::optional<QImage>)>;

    // Generated placeholders are drawn at 512 points, at the given scale (the device pixel
    // ratio of the desktop's screen).
    static constexpr double kPlaceholderSize = 512;
    // Downloads are decoded no larger than the placeholder on a 2x display: the desktop
    // shows covers far smaller, and a bigger picture only makes a bigger file to read.
    static constexpr int kMaxDownloadedPixelSize = 1024;

    static std::shared_ptr<NowPlayingArtworkLoad> make(NowPlayingArtworkRequest request,
                                                       NowPlayingArtworkSources& sources,
                                                       PlaceholderArtworkRenderer& placeholders,
                                                       double placeholderScale, Done done);

    const NowPlayingArtworkRequest& request() const { return request_; }

    void start();

private:
    // Loads are only made through make(), which shares them.
    struct MakeKey {};

public:
    NowPlayingArtworkLoad(MakeKey, NowPlayingArtworkRequest request, NowPlayingArtworkSources& sources,
                          PlaceholderArtworkRenderer& placeholders, double placeholderScale, Done done);

private:

    void tryTrackArtwork();
    void tryStationLogo();
    void finishWithPlaceholder();
    void finish(std::optional<QImage> image);
    // Runs `next` with this load when it is still held, for the sources' callbacks.
    NowPlayingArtworkSources::BytesHandler continuation(
        std::function<void(NowPlayingArtworkLoad&, std::optional<QImage>)> next);

    NowPlayingArtworkRequest request_;
    NowPlayingArtworkSources& sources_;
    double placeholderScale_;
    PlaceholderArtworkRenderer& placeholders_;
    Done done_;
};

} // namespace tovalune::recognition

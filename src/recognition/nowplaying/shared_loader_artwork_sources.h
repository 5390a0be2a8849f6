#pragma once

// Now Playing artwork from the run's shared track-artwork and station-logo loaders.

#include "recognition/nowplaying/now_playing_artwork_sources.h"

namespace tovalune::recognition {

class StationLogoLoader;
class TrackArtworkLoader;

class SharedLoaderArtworkSources final : public NowPlayingArtworkSources {
public:
    // The loaders must outlive this object.
    SharedLoaderArtworkSources(TrackArtworkLoader& trackArtwork, StationLogoLoader& stationLogos);

    void trackArtwork(const net::Url& url, BytesHandler done) override;
    void stationLogo(const net::Url& url, BytesHandler done) override;

private:
    TrackArtworkLoader& trackArtwork_;
    StationLogoLoader& stationLogos_;
};

} // namespace tovalune::recognition

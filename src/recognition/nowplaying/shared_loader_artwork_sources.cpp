/*
 * Adapts the shared loaders to the publisher's artwork-source interface, passing each result on to
 * the caller's handler.
 */
#include "recognition/nowplaying/shared_loader_artwork_sources.h"

#include "recognition/artwork/station_logo_loader.h"
#include "recognition/artwork/track_artwork_loader.h"

#include <utility>

namespace tovalune::recognition {

SharedLoaderArtworkSources::SharedLoaderArtworkSources(TrackArtworkLoader& trackArtwork,
                                                       StationLogoLoader& stationLogos)
    : trackArtwork_(trackArtwork), stationLogos_(stationLogos)
{
}

void SharedLoaderArtworkSources::trackArtwork(const net::Url& url, BytesHandler done)
{
    // Only the downloaded bytes are passed on; when there is no artwork the handler receives an
    // empty result.
    trackArtwork_.artwork(url, [done = std::move(done)](std::optional<DownloadedTrackArtwork> artwork) {
        done(artwork ? std::optional<QByteArray>(std::move(artwork->data)) : std::nullopt);
    });
}

void SharedLoaderArtworkSources::stationLogo(const net::Url& url, BytesHandler done)
{
    // The logo loader already reports bytes, so the handler is handed over unchanged.
    stationLogos_.data(url, std::move(done));
}

} // namespace tovalune::recognition

#pragma once

// What the Now Playing artwork is made from. Any field that changes asks for new artwork.

#include "net/url.h"
#include "recognition/artwork/placeholder_artwork_layout.h"

#include <optional>
#include <string>

namespace tovalune::recognition {

struct NowPlayingArtworkRequest {
    std::optional<net::Url> trackArtworkURL;
    std::optional<net::Url> stationLogoURL;
    // Seed of the generated placeholder: the song title, else the station name.
    std::optional<std::string> seed;
    ColorScheme colorScheme = ColorScheme::dark;

    friend bool operator==(const NowPlayingArtworkRequest&, const NowPlayingArtworkRequest&) = default;
};

} // namespace tovalune::recognition

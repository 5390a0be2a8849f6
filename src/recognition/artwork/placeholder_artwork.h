#pragma once

// Generated artwork for a song or station without an image: a soft vertical grey gradient
// with a few concentric rings around an off-centre point, derived only from a seed text
// (a song title or a station name) and the appearance.

#include "recognition/artwork/placeholder_artwork_layout.h"

#include <QImage>

#include <optional>
#include <string>
#include <string_view>

class QPainter;

namespace tovalune::recognition {

class RipplesArtworkCache;

class RipplesArtwork {
public:
    RipplesArtwork(std::string seed, double size);

    const std::string& seed() const { return seed_; }
    double size() const { return size_; }

    // Draws the picture into the square (0, 0, size, size) of the painter's coordinates,
    // antialiased and clipped to the square.
    void draw(QPainter& painter, ColorScheme scheme) const;

    // The picture as a bitmap of size × scale pixels (device pixel ratio = scale), served
    // from and stored in `cache`. None when size × scale is not a usable pixel count.
    static std::optional<QImage> image(std::string_view seed, ColorScheme scheme, double size,
                                       double scale, RipplesArtworkCache& cache);

private:
    std::string seed_;
    double size_;
};

} // namespace tovalune::recognition

#pragma once

// The geometry and greys of one generated placeholder picture, derived only from the seed
// text, the side of the square and the appearance. Plain numbers; drawing is elsewhere.

#include <cstddef>
#include <string_view>
#include <vector>

namespace tovalune::recognition {

enum class ColorScheme { light, dark };

struct RipplesLayout {
    // Greys are sRGB white levels in [0, 1], already inverted for the dark appearance.
    double topGrey = 0;
    double bottomGrey = 0;
    double ringGrey = 0;
    // Ring count drawn from the seed (6 to 9), before small squares drop three.
    int drawnRingCount = 0;
    double centreX = 0;
    double centreY = 0;
    // Radii of the rings that are drawn, innermost first.
    std::vector<double> radii;
    double lineWidth = 0;
    double dotDiameter = 0;

    // Opacity of the stroke of ring `index` (0 = innermost).
    double ringOpacity(std::size_t index) const;
};

// Coordinates are in points from the top-left corner of a square of side `size`, y downwards.
RipplesLayout ripplesLayout(std::string_view seed, double size, ColorScheme scheme);

} // namespace tovalune::recognition

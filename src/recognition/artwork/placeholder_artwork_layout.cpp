#include "recognition/artwork/placeholder_artwork_layout.h"

#include "recognition/artwork/placeholder_artwork_seed.h"

#include <algorithm>

namespace tovalune::recognition {
namespace {

// Below this side the picture is too small for the outer rings to read as separate lines.
constexpr double kSmallSizeLimit = 60;
constexpr int kRingsDroppedWhenSmall = 3;

} // namespace

double RipplesLayout::ringOpacity(std::size_t index) const {
    const double count = static_cast<double>(radii.size());
    return 0.9 * (1.0 - static_cast<double>(index) / (count + 2.0));
}

RipplesLayout ripplesLayout(std::string_view seed, double size, ColorScheme scheme) {
    SplitMix64 random(ripplesSeedValue(seed));
    RipplesLayout layout;

    // The spans are written as differences on purpose: they are part of the picture's
    // definition and must round exactly as they do here.
    layout.topGrey = 0.82 + random.nextUnit() * (0.92 - 0.82);
    layout.bottomGrey = 0.90 + random.nextUnit() * (0.97 - 0.90);
    layout.ringGrey = 0.15 + 0.15 * random.nextUnit();
    layout.drawnRingCount = 6 + static_cast<int>(random.next() & 3);
    layout.centreX = size * (0.25 + 0.5 * random.nextUnit());
    layout.centreY = size * (0.25 + 0.5 * random.nextUnit());

    double radius = 0.06 * size;
    for (int ring = 0; ring < layout.drawnRingCount; ++ring) {
        radius += (0.05 + 0.08 * random.nextUnit()) * size;
        layout.radii.push_back(radius);
    }
    if (size < kSmallSizeLimit) {
        layout.radii.resize(static_cast<std::size_t>(layout.drawnRingCount - kRingsDroppedWhenSmall));
    }

    if (scheme == ColorScheme::dark) {
        layout.topGrey = 1 - layout.topGrey;
        layout.bottomGrey = 1 - layout.bottomGrey;
        layout.ringGrey = 1 - layout.ringGrey;
    }
    layout.lineWidth = std::max(1.0, 0.022 * size);
    layout.dotDiameter = 0.07 * size;
    return layout;
}

} // namespace tovalune::recognition

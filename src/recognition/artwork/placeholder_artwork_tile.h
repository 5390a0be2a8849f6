#pragma once

// A placeholder picture for list cells and logo views: the cached bitmap when one can be
// rendered, the live drawing otherwise.

#include "recognition/artwork/placeholder_artwork_layout.h"

#include <string>

class QPainter;
class QRectF;

namespace tovalune::recognition {

class RipplesTile {
public:
    RipplesTile(std::string seed, double size);

    // Paints a size × size square centred in `bounds`. `scheme` and `displayScale` are those
    // of the view being painted.
    void paint(QPainter& painter, const QRectF& bounds, ColorScheme scheme, double displayScale) const;

private:
    std::string seed_;
    double size_;
};

} // namespace tovalune::recognition

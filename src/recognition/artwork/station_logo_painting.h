#pragma once

// How a station logo tile is drawn, shared by StationLogoView and list delegates that
// draw logos without a widget per row: the thumbnail filling a rounded square, else the
// generated placeholder artwork of a seed, else a radio-waves symbol.

#include "recognition/artwork/placeholder_artwork_layout.h"

#include <QColor>
#include <QImage>

#include <optional>
#include <string>

class QPainter;
class QRectF;

namespace tovalune::recognition {

struct StationLogoDrawing {
    std::optional<QImage> image;
    std::optional<std::string> placeholderSeed;
    double size = 0;
    double cornerRadius = 0;
    ColorScheme scheme = ColorScheme::light;
    // The text colour of the view, for the symbol placeholder.
    QColor labelColour;
    double displayScale = 1;
};

// Paints the tile into `square` (size × size), clipped to its rounded shape.
void paintStationLogo(QPainter& painter, const QRectF& square, const StationLogoDrawing& drawing);

// Fills `square` with `image`, aspect ratio kept, overflow cut by the caller's clip.
void paintImageFilling(QPainter& painter, const QRectF& square, const QImage& image);

// A window colour this dark means a dark appearance.
ColorScheme colorSchemeOfWindow(const QColor& windowColour);

} // namespace tovalune::recognition

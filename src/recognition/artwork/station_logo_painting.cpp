#include "recognition/artwork/station_logo_painting.h"

#include "recognition/artwork/placeholder_artwork_tile.h"
#include "recognition/artwork/station_logo_view.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tovalune::recognition {
namespace {

// The symbol placeholder follows the desktop's label colours: a faint fill, a half-strong
// symbol.
constexpr double kFillOpacity = 0.1;
constexpr double kSymbolOpacity = 0.5;
// Heights (points) of the symbol at the title and the next smaller text style.
constexpr double kLargeSymbolHeight = 22;
constexpr double kSmallSymbolHeight = 17;
// A window colour darker than this lightness (0 to 255) means a dark appearance.
constexpr int kDarkWindowLightness = 128;

// A dot between two pairs of arcs, as radio waves spreading to both sides.
void drawRadioWaves(QPainter& painter, QPointF centre, double height, const QColor& colour) {
    painter.save();
    const double lineWidth = 0.09 * height;
    const double dotRadius = 0.11 * height;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(centre, dotRadius, dotRadius);

    QPen pen(colour, lineWidth, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    constexpr int kDegree = 16; // QPainter counts arc angles in sixteenths of a degree
    for (const double radius : {0.3 * height, 0.52 * height}) {
        const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
        painter.drawArc(circle, -45 * kDegree, 90 * kDegree); // right
        painter.drawArc(circle, 135 * kDegree, 90 * kDegree); // left
    }
    painter.restore();
}

QPainterPath roundedSquare(const QRectF& square, double cornerRadius) {
    QPainterPath path;
    path.addRoundedRect(square, cornerRadius, cornerRadius);
    return path;
}

void paintSymbolPlaceholder(QPainter& painter, const QRectF& square, const StationLogoDrawing& drawing) {
    QColor fill = drawing.labelColour;
    fill.setAlphaF(kFillOpacity);
    painter.fillPath(roundedSquare(square, drawing.cornerRadius), fill);

    QColor symbol = drawing.labelColour;
    symbol.setAlphaF(kSymbolOpacity);
    const double height =
        drawing.size >= StationLogoView::kLargeSymbolMinimumSize ? kLargeSymbolHeight : kSmallSymbolHeight;
    drawRadioWaves(painter, square.center(), height, symbol);
}

} // namespace

void paintImageFilling(QPainter& painter, const QRectF& square, const QImage& image) {
    const double factor = std::max(square.width() / image.width(), square.height() / image.height());
    QRectF target(0, 0, image.width() * factor, image.height() * factor);
    target.moveCenter(square.center());
    painter.drawImage(target, image);
}

void paintStationLogo(QPainter& painter, const QRectF& square, const StationLogoDrawing& drawing) {
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setClipPath(roundedSquare(square, drawing.cornerRadius), Qt::IntersectClip);
    if (drawing.image && !drawing.image->isNull()) {
        paintImageFilling(painter, square, *drawing.image);
    } else if (drawing.placeholderSeed) {
        RipplesTile(*drawing.placeholderSeed, drawing.size)
            .paint(painter, square, drawing.scheme, drawing.displayScale);
    } else {
        paintSymbolPlaceholder(painter, square, drawing);
    }
    painter.restore();
}

ColorScheme colorSchemeOfWindow(const QColor& windowColour) {
    return windowColour.lightness() < kDarkWindowLightness ? ColorScheme::dark : ColorScheme::light;
}

} // namespace tovalune::recognition

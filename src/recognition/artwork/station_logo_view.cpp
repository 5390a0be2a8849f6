#include "recognition/artwork/station_logo_view.h"

#include "recognition/artwork/placeholder_artwork_tile.h"
#include "recognition/artwork/station_logo_loader.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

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

} // namespace

StationLogoView::StationLogoView(std::optional<net::Url> url, double size, double cornerRadius,
                                 std::optional<std::string> placeholderSeed, QWidget* parent)
    : StationLogoView(StationLogoLoader::shared(), std::move(url), size, cornerRadius, std::move(placeholderSeed),
                      parent) {}

StationLogoView::StationLogoView(StationLogoLoader& loader, std::optional<net::Url> url, double size,
                                 double cornerRadius, std::optional<std::string> placeholderSeed, QWidget* parent)
    : QWidget(parent),
      loader_(loader),
      url_(std::move(url)),
      size_(size),
      cornerRadius_(cornerRadius),
      placeholderSeed_(std::move(placeholderSeed)) {
    setObjectName("stationLogoView");
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

StationLogoView::~StationLogoView() = default;

void StationLogoView::setUrl(std::optional<net::Url> url) {
    if (url == url_) {
        return;
    }
    url_ = std::move(url);
    if (isVisible()) {
        loadImage();
    } else {
        ++loadGeneration_;
        image_.reset();
        update();
    }
}

int StationLogoView::thumbnailPixelSize(double size, double displayScale) {
    const double pixels = std::ceil(size * displayScale);
    if (!(pixels > 0)) {
        return 0;
    }
    return static_cast<int>(std::min(pixels, static_cast<double>(INT_MAX)));
}

QSize StationLogoView::sizeHint() const {
    const int side = static_cast<int>(std::ceil(std::max(size_, 0.0)));
    return {side, side};
}

QSize StationLogoView::minimumSizeHint() const {
    return sizeHint();
}

void StationLogoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QRectF square(0, 0, size_, size_);
    square.moveCenter(QRectF(rect()).center());
    const QPainterPath shape = roundedSquare(square, cornerRadius_);
    painter.setClipPath(shape);

    if (const std::optional<QImage> image = imageToShow(); image && !image->isNull()) {
        // Fills the square with the aspect ratio kept; the clip cuts what overflows.
        const double factor = std::max(square.width() / image->width(), square.height() / image->height());
        QRectF target(0, 0, image->width() * factor, image->height() * factor);
        target.moveCenter(square.center());
        painter.drawImage(target, *image);
    } else if (placeholderSeed_) {
        RipplesTile(*placeholderSeed_, size_).paint(painter, square, colorScheme(), devicePixelRatioF());
    } else {
        paintPlaceholder(painter, square);
    }
}

void StationLogoView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    loadImage();
}

void StationLogoView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A load still running keeps filling the loader's caches; its result is not wanted here.
    ++loadGeneration_;
}

std::optional<QImage> StationLogoView::imageToShow() const {
    if (image_) {
        return image_;
    }
    if (url_) {
        return loader_.cachedThumbnail(*url_, thumbnailPixelSize(size_, devicePixelRatioF()));
    }
    return std::nullopt;
}

ColorScheme StationLogoView::colorScheme() const {
    return palette().color(QPalette::Window).lightness() < kDarkWindowLightness ? ColorScheme::dark
                                                                                : ColorScheme::light;
}

void StationLogoView::loadImage() {
    const std::uint64_t generation = ++loadGeneration_;
    image_.reset();
    update();
    if (!url_) {
        return;
    }
    const int pixelSize = thumbnailPixelSize(size_, devicePixelRatioF());
    loader_.thumbnail(*url_, pixelSize, this, [this, generation](std::optional<QImage> image) {
        if (generation != loadGeneration_) {
            return;
        }
        image_ = std::move(image);
        update();
    });
}

void StationLogoView::paintPlaceholder(QPainter& painter, const QRectF& square) const {
    const QColor label = palette().color(QPalette::WindowText);
    QColor fill = label;
    fill.setAlphaF(kFillOpacity);
    painter.fillPath(roundedSquare(square, cornerRadius_), fill);

    QColor symbol = label;
    symbol.setAlphaF(kSymbolOpacity);
    const double height = size_ >= kLargeSymbolMinimumSize ? kLargeSymbolHeight : kSmallSymbolHeight;
    drawRadioWaves(painter, square.center(), height, symbol);
}

} // namespace tovalune::recognition

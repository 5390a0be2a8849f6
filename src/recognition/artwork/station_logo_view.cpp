/*
 * Keeps the widget's logo in step with its address. Showing the view or changing its address
 * starts a load through the loader. A generation counter lets only the newest load's result reach
 * image_. Until a load ends, imageToShow falls back on the loader's cached thumbnail so a cached
 * logo shows in the first frame. Painting passes the view's state and palette to paintStationLogo.
 */
#include "recognition/artwork/station_logo_view.h"

#include "recognition/artwork/station_logo_painting.h"
#include "recognition/artwork/station_logo_loader.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace tovalune::recognition {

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
    // With the same address, the current image and any running load are kept.
    if (url == url_) {
        return;
    }
    url_ = std::move(url);
    if (isVisible()) {
        loadImage();
    } else {
        // While hidden no load starts. The counter still voids any running load, and showEvent
        // loads the new address later.
        ++loadGeneration_;
        image_.reset();
        update();
    }
}

int StationLogoView::thumbnailPixelSize(double size, double displayScale) {
    // For example, 44 points at scale 1.5 gives 66 pixels, and 44.2 at scale 2 gives ceil(88.4) =
    // 89.
    const double pixels = std::ceil(size * displayScale);
    // Written as a negation so that NaN, zero and negative sizes all give 0.
    if (!(pixels > 0)) {
        return 0;
    }
    // The clamp keeps a huge product from overflowing the int conversion.
    return static_cast<int>(std::min(pixels, static_cast<double>(INT_MAX)));
}

QSize StationLogoView::sizeHint() const {
    // A negative size gives 0×0, and 40.5 gives 41.
    const int side = static_cast<int>(std::ceil(std::max(size_, 0.0)));
    return {side, side};
}

QSize StationLogoView::minimumSizeHint() const {
    return sizeHint();
}

void StationLogoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRectF square(0, 0, size_, size_);
    // The square keeps size_ even in a larger rect, centred in it.
    square.moveCenter(QRectF(rect()).center());
    paintStationLogo(painter, square,
                     StationLogoDrawing{imageToShow(), placeholderSeed_, size_, cornerRadius_, colorScheme(),
                                        palette().color(QPalette::WindowText), devicePixelRatioF()});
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
        // Asks with the same pixel size loadImage requests, so the cache keys match.
        return loader_.cachedThumbnail(*url_, thumbnailPixelSize(size_, devicePixelRatioF()));
    }
    return std::nullopt;
}

ColorScheme StationLogoView::colorScheme() const {
    return colorSchemeOfWindow(palette().color(QPalette::Window));
}

void StationLogoView::loadImage() {
    // Raising the counter first makes every earlier callback stale, including ones already queued.
    const std::uint64_t generation = ++loadGeneration_;
    // Clearing the image before the request keeps the previous address's logo from showing while
    // the new one loads.
    image_.reset();
    update();
    if (!url_) {
        return;
    }
    const int pixelSize = thumbnailPixelSize(size_, devicePixelRatioF());
    loader_.thumbnail(*url_, pixelSize, this, [this, generation](std::optional<QImage> image) {
        // Any hide, later load or address change since this request has raised the counter.
        if (generation != loadGeneration_) {
            return;
        }
        image_ = std::move(image);
        update();
    });
}

} // namespace tovalune::recognition

#pragma once

// The square, rounded station logo of the station lists and the history rows: the logo's
// thumbnail when one is cached or loaded, else the generated placeholder artwork of the
// placeholder seed, else a radio-waves symbol. Loads the thumbnail when shown and when the
// address changes; a load for an earlier address that ends late is dropped.

#include "net/url.h"
#include "recognition/artwork/placeholder_artwork_layout.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

namespace tovalune::recognition {

class StationLogoLoader;

class StationLogoView final : public QWidget {
    Q_OBJECT

public:
    // Below this size (points) the symbol placeholder is drawn a step smaller.
    static constexpr double kLargeSymbolMinimumSize = 60;

    // Uses StationLogoLoader::shared().
    StationLogoView(std::optional<net::Url> url, double size, double cornerRadius,
                    std::optional<std::string> placeholderSeed, QWidget* parent = nullptr);
    StationLogoView(StationLogoLoader& loader, std::optional<net::Url> url, double size, double cornerRadius,
                    std::optional<std::string> placeholderSeed, QWidget* parent = nullptr);
    ~StationLogoView() override;

    const std::optional<net::Url>& url() const { return url_; }
    // Clears the shown logo and, while the view is shown, loads the new one.
    void setUrl(std::optional<net::Url> url);

    // The thumbnail this view loaded last; none before a load ends and when it gave none.
    const std::optional<QImage>& loadedImage() const { return image_; }

    // Pixels of the thumbnail a view of `size` points asks for: size × scale rounded up.
    static int thumbnailPixelSize(double size, double displayScale);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::optional<QImage> imageToShow() const;
    ColorScheme colorScheme() const;
    void loadImage();

    StationLogoLoader& loader_;
    std::optional<net::Url> url_;
    double size_;
    double cornerRadius_;
    std::optional<std::string> placeholderSeed_;
    std::optional<QImage> image_;
    // Raised by every load and by hiding, so that only the newest load may set the image.
    std::uint64_t loadGeneration_ = 0;
};

} // namespace tovalune::recognition

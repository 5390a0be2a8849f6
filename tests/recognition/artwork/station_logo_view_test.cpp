/*
 * Tests which picture StationLogoView draws: the symbol placeholder, generated seed artwork, a
 * loaded logo or one already cached. It renders the view into an image and samples pixels within a
 * small tolerance. Logos come through a real StationLogoLoader from a loopback server. Loads start
 * only once the view is shown, and their answers arrive as Qt events, so the waits pump the event
 * loop. Fixture tests skip when an earlier application object cannot show widgets.
 */
#include "recognition/artwork/station_logo_view.h"

#include "concurrency/clock.h"
#include "image_loader_test_support.h"
#include "qt_test_application.h"
#include "recognition/artwork/placeholder_artwork_tile.h"
#include "recognition/artwork/station_logo_loader.h"
#include "support/loopback_server.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

namespace tovalune::recognition {
namespace {

using test::LoopbackServer;
using test::Response;
using test::asString;
using test::encodedImage;
using test::urlOf;

TEST(StationLogoViewPixelSize, IsPointsTimesScaleRoundedUp) {
    EXPECT_EQ(StationLogoView::thumbnailPixelSize(44, 2), 88);
    // 44.2 × 2 = 88.4, rounded up to 89.
    EXPECT_EQ(StationLogoView::thumbnailPixelSize(44.2, 2), 89);
    EXPECT_EQ(StationLogoView::thumbnailPixelSize(32, 1), 32);
    // Zero points give zero pixels at any scale.
    EXPECT_EQ(StationLogoView::thumbnailPixelSize(0, 2), 0);
}

class StationLogoViewTest : public ::testing::Test {
protected:
    // Decided once for the suite; SetUp then skips every fixture test when widgets can't be shown.
    static void SetUpTestSuite() { canShowWidgets = test::ensureQtApplication(); }
    void SetUp() override {
        if (!canShowWidgets) {
            GTEST_SKIP() << "another application object without widgets exists";
        }
    }

    static QImage rendered(StationLogoView& view) {
        // The image takes the size hint, so a 44-point view renders as 44×44.
        view.resize(view.sizeHint());
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Without the window background a top-level widget would get.
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    static bool isNear(QColor actual, QColor expected) {
        // Each of the four channels may differ by up to 12.
        const int tolerance = 12;
        return std::abs(actual.red() - expected.red()) <= tolerance &&
               std::abs(actual.green() - expected.green()) <= tolerance &&
               std::abs(actual.blue() - expected.blue()) <= tolerance &&
               std::abs(actual.alpha() - expected.alpha()) <= tolerance;
    }

    static inline bool canShowWidgets = false;
    ManualClock clock;
    LoopbackServer server;
    StationLogoLoader loader{test::testLoaderOptions(clock)};
};

TEST_F(StationLogoViewTest, WithoutLogoOrSeedShowsTheSymbolPlaceholder) {
    StationLogoView view(loader, std::nullopt, 44, 8, std::nullopt);
    EXPECT_EQ(view.objectName(), "stationLogoView");
    const QImage image = rendered(view);
    ASSERT_EQ(image.size(), QSize(44, 44));

    // Outside the rounded corner nothing is drawn; inside, the faint fill; the centre dot is strong.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    // (22, 3) lies inside the rounded square but away from the symbol, so it samples the fill
    // alone.
    const int fillAlpha = image.pixelColor(22, 3).alpha();
    EXPECT_GT(fillAlpha, 10);
    EXPECT_LT(fillAlpha, 50);
    EXPECT_GT(image.pixelColor(22, 22).alpha(), 100);
}

TEST_F(StationLogoViewTest, SymbolIsLargerFromSixtyPoints) {
    // The outer arc of the large symbol lies 0.52 × 22 points right of the centre.
    const auto arcAlpha = [this](double size) {
        StationLogoView view(loader, std::nullopt, size, 8, std::nullopt);
        const QImage image = rendered(view);
        const double centre = size / 2;
        // At 60 points the sample lands at 30 + 11.44 → x = 41, and at 59 at 29.5 + 11.44 → x =
        // 40. Only the large symbol's arc covers that spot.
        return image.pixelColor(static_cast<int>(centre + 0.52 * 22), static_cast<int>(centre)).alpha();
    };
    EXPECT_GT(arcAlpha(60), 80);
    EXPECT_LT(arcAlpha(59), 50);
}

TEST_F(StationLogoViewTest, WithSeedShowsTheGeneratedArtwork) {
    StationLogoView view(loader, std::nullopt, 44, 0, std::string("Radio Seed"));
    const QImage image = rendered(view);

    QImage expected(44, 44, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        QPainter painter(&expected);
        // Paints the expected tile with the view's seed and size, at scale 1 in the light scheme.
        RipplesTile("Radio Seed", 44).paint(painter, QRectF(0, 0, 44, 44), ColorScheme::light, 1);
    }
    for (const QPoint point : {QPoint(22, 22), QPoint(2, 2), QPoint(40, 30), QPoint(10, 35)}) {
        EXPECT_TRUE(isNear(image.pixelColor(point), expected.pixelColor(point)))
            << point.x() << "," << point.y() << " " << image.pixelColor(point).name(QColor::HexArgb).toStdString()
            << " vs " << expected.pixelColor(point).name(QColor::HexArgb).toStdString();
    }
}

TEST_F(StationLogoViewTest, ShowsTheLoadedLogoFilledIntoTheSquare) {
    server.route("/logo.png", Response::fixed(asString(encodedImage(Qt::red, 80, 40)), "image/png"));
    StationLogoView view(loader, urlOf(server.url("/logo.png")), 44, 8, std::string("seed"));
    // Showing the view starts its load; a view that is never shown loads nothing.
    view.show();

    ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return view.loadedImage().has_value(); }));
    EXPECT_EQ(view.loadedImage()->size(), QSize(44, 22)); // 44 points at scale 1, longer side
    const QImage image = rendered(view);
    EXPECT_TRUE(isNear(image.pixelColor(22, 22), QColor(Qt::red)));
    // Fitting the 44×22 thumbnail into the square would leave y = 2 empty. Red there shows it was
    // scaled to cover the square.
    EXPECT_TRUE(isNear(image.pixelColor(22, 2), QColor(Qt::red))); // filled, not fitted
    // The rounded corner still clips the top-left pixel.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

TEST_F(StationLogoViewTest, CachedThumbnailIsDrawnBeforeAnyLoad) {
    server.route("/logo.png", Response::fixed(asString(encodedImage(Qt::green, 40, 40)), "image/png"));
    const net::Url url = urlOf(server.url("/logo.png"));
    test::Awaited<QImage> warm;
    // Warms the loader's thumbnail cache for size 44, the pixel size of a 44-point view at scale
    // 1.
    loader.thumbnail(url, 44, warm.handler());
    ASSERT_TRUE(warm.wait().has_value());

    StationLogoView view(loader, url, 44, 8, std::nullopt); // never shown: no load of its own
    EXPECT_FALSE(view.loadedImage().has_value());
    // The green can only come from the loader's cache, since the view started no load.
    EXPECT_TRUE(isNear(rendered(view).pixelColor(22, 22), QColor(Qt::green)));
}

TEST_F(StationLogoViewTest, LateLoadOfAnEarlierAddressDoesNotReplaceTheNewLogo) {
    // The promise holds the slow route's answer back until it is released, for at most 30 seconds;
    // the route's handler waits on a shared_future copy.
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    const std::string slowLogo = asString(encodedImage(Qt::red, 40, 40));
    server.route("/slow.png", [released, slowLogo](const test::CapturedRequest&) {
        released.wait_for(std::chrono::seconds(30));
        return Response::fixed(slowLogo, "image/png");
    });
    server.route("/fast.png", Response::fixed(asString(encodedImage(Qt::blue, 40, 40)), "image/png"));
    const net::Url slow = urlOf(server.url("/slow.png"));

    StationLogoView view(loader, slow, 44, 8, std::nullopt);
    view.show();
    // Makes sure the slow request is in flight before the view switches to the fast address.
    ASSERT_TRUE(server.waitForRequests(1));
    view.setUrl(urlOf(server.url("/fast.png")));
    ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return view.loadedImage().has_value(); }));

    release->set_value();
    // The loader stores the thumbnail just before it answers the view.
    ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return loader.cachedThumbnail(slow, 44).has_value(); }));
    // Delivers the late slow answer, which the view must ignore because it now shows the fast
    // address.
    QCoreApplication::processEvents();
    EXPECT_TRUE(isNear(view.loadedImage()->pixelColor(20, 20), QColor(Qt::blue)));
    EXPECT_TRUE(isNear(rendered(view).pixelColor(22, 22), QColor(Qt::blue)));
}

} // namespace
} // namespace tovalune::recognition

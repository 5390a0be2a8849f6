// The status item's icons: symbols from the icon theme when it has them, else the program's
// own, tinted for the panel, drawn at the image's opacity and kept once drawn.

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStringList>

#include <string>
#include <vector>

#include "platform/desktop/status_item_icons.h"
#include "platform/symbols/symbol_images.h"
#include "support/qt_gui_application.h"
#include "support/temp_dir.h"

namespace tovalune::platform {
namespace {

using Source = StatusItemIcons::Source;

// Every symbol the status item shows and the menus use.
const std::vector<std::string> kProgramSymbols{
    "record.circle.fill", "play.fill",  "pause.fill",
    "forward.fill",       "backward.fill", "heart",
    "heart.fill",         "checkmark.circle.fill", "exclamationmark.triangle.fill",
    "speaker.wave.2.fill",
};

// A desktop with only the icon theme found under `folder` (none when it is empty).
class IconThemeScope {
public:
    // Saves the current search paths and theme name, then points Qt at folder alone with the given
    // theme; the destructor restores both, so the change ends with the scope.
    explicit IconThemeScope(const std::filesystem::path& folder, const QString& theme)
        : paths_(QIcon::themeSearchPaths()), theme_(QIcon::themeName())
    {
        QIcon::setThemeSearchPaths({QString::fromStdString(folder.string())});
        QIcon::setThemeName(theme);
    }
    ~IconThemeScope()
    {
        QIcon::setThemeSearchPaths(paths_);
        QIcon::setThemeName(theme_);
    }

private:
    QStringList paths_;
    QString theme_;
};

// Renders at size by size and converts to ARGB32 so qAlpha and pixel comparisons read 32-bit
// pixels directly.
QImage imageOf(const QIcon& icon, int size = 32)
{
    return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Highest alpha over all pixels; with the opaque red square as program icon, this is the opacity
// it was drawn at.
int maximumAlpha(const QImage& image)
{
    int most = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, qAlpha(image.pixel(x, y)));
    }
    return most;
}

class StatusItemIconsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::QtGuiApplication::start(); }
    static void TearDownTestSuite() { test::QtGuiApplication::stop(); }

    // A fresh temporary folder per test; left empty it stands for a desktop with no icon theme.
    test::TempDir themes;
};

TEST_F(StatusItemIconsTest, WithoutAnIconThemeEverySymbolIsTheBundledOneInThePanelsTint)
{
    // The theme none is sought in an empty folder, so every symbol must fall back to the bundled
    // one.
    const IconThemeScope noTheme(themes.path(), QStringLiteral("none"));
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QColor tint = StatusItemIcons::symbolColour(appearance);
        for (const std::string& name : kProgramSymbols) {
            SCOPED_TRACE(name);
            Source source = Source::none;
            const QIcon icon = StatusItemIcons::symbolIcon(name, appearance, &source);
            EXPECT_EQ(source, Source::bundled);
            const QImage image = imageOf(icon, 22);
            ASSERT_EQ(image.size(), QSize(22, 22));
            // Counts only fully opaque pixels exactly in the tint, so antialiased edges don't
            // count; more than 10 means the symbol's body is drawn in the tint.
            int opaqueInTint = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    opaqueInTint += qAlpha(pixel) == 255 && QColor(pixel).rgb() == tint.rgb() ? 1 : 0;
                }
            }
            EXPECT_GT(opaqueInTint, 10) << "the symbol is visible in the panel's tint";
        }
    }
    // The light and dark tints must differ, or both appearances would give the same icons.
    EXPECT_NE(StatusItemIcons::symbolColour(Appearance::light), StatusItemIcons::symbolColour(Appearance::dark));
}

TEST_F(StatusItemIconsTest, EveryBundledSymbolLoadsAndUnknownNamesGiveNothing)
{
    for (const std::string& name : kProgramSymbols)
        EXPECT_TRUE(hasSymbol(name)) << name;
    // symbolNames covers every bundled symbol, a superset of kProgramSymbols; each must give a
    // non-null pixmap.
    for (const std::string& name : symbolNames())
        EXPECT_FALSE(symbolPixmap(name, 16, Qt::black).isNull()) << name;
    EXPECT_TRUE(symbolPixmap("no.such.symbol", 16, Qt::black).isNull());
    Source source = Source::bundled;
    // The unknown name yields a null icon and overwrites the bundled source set just before with
    // none.
    EXPECT_TRUE(StatusItemIcons::symbolIcon("no.such.symbol", Appearance::light, &source).isNull());
    EXPECT_EQ(source, Source::none);
}

TEST_F(StatusItemIconsTest, WhiteInteriorsAreCutOutInTheTray)
{
    const QImage cutOut =
        symbolPixmap("record.circle.fill", 32, Qt::black, 1.0, SymbolInterior::clear).toImage();
    const QImage white = symbolPixmap("record.circle.fill", 32, Qt::black).toImage();
    // At 32 pixels the centre 16,16 lies in the white interior and 16,3 on the ring: clear mode
    // makes the centre transparent, the default paints it white, and the ring stays opaque.
    EXPECT_EQ(qAlpha(cutOut.pixel(16, 16)), 0);
    EXPECT_EQ(QColor(white.pixel(16, 16)), QColor(Qt::white));
    EXPECT_EQ(qAlpha(cutOut.pixel(16, 3)), 255) << "the ring stays";
}

TEST_F(StatusItemIconsTest, TheThemesIconComesFirst)
{
    // A minimal scalable theme with one red media-record icon, which record.circle.fill must
    // resolve to; pause.fill has no file here and must fall back.
    themes.writeFile("test-theme/index.theme",
                     "[Icon Theme]\nName=Test\nDirectories=scalable\n\n[scalable]\nSize=16\nMinSize=8\n"
                     "MaxSize=512\nType=Scalable\n");
    themes.writeFile("test-theme/scalable/media-record.svg",
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                     "<rect width=\"16\" height=\"16\" fill=\"#ff0000\"/></svg>");
    const IconThemeScope theme(themes.path(), QStringLiteral("test-theme"));
    Source source = Source::none;
    const QImage image = imageOf(StatusItemIcons::symbolIcon("record.circle.fill", Appearance::light, &source));
    EXPECT_EQ(source, Source::theme);
    EXPECT_EQ(QColor(image.pixel(8, 8)), QColor(Qt::red));
    StatusItemIcons::symbolIcon("pause.fill", Appearance::light, &source);
    EXPECT_EQ(source, Source::bundled) << "a symbol the theme lacks is ours";
}

TEST_F(StatusItemIconsTest, AnImageIsDrawnAtItsOpacityAndAPulseIsDrawnOnlyOnce)
{
    const IconThemeScope noTheme(themes.path(), QStringLiteral("none"));
    QPixmap square(32, 32);
    square.fill(Qt::red);
    // The red square is the program icon, shown when an image has no symbol.
    StatusItemIcons icons{QIcon(square)};

    EXPECT_EQ(maximumAlpha(imageOf(icons.icon(StatusItemImage{}))), 255);
    // Opacities 0.65 and 0.5 bring the highest alpha to about 166 and 128, within 2.
    EXPECT_NEAR(maximumAlpha(imageOf(icons.icon(StatusItemImage{{}, "Connecting", 0.65}))), 0.65 * 255, 2);
    EXPECT_NEAR(maximumAlpha(imageOf(icons.icon(StatusItemImage{"play.fill", "Playing", 0.5}))), 0.5 * 255, 2);

    StatusItemIcons pulsing{QIcon(square)};
    const auto oneCycle = [&pulsing] {
        for (int frame = 0; frame <= 23; ++frame) {
            // Frames 0 to 23 are 0.08 s apart over a 1.8 s period, so opacity starts at 1 and
            // falls to about 1 - 0.175 * 2 = 0.65 near frame 11 before rising again.
            const double opacity = 1.0 - 0.175 * (1.0 - std::cos(2.0 * M_PI * frame * 0.08 / 1.8));
            pulsing.icon(StatusItemImage{{}, "Buffering", opacity});
        }
    };
    oneCycle();
    const std::size_t drawn = pulsing.drawnCount();
    oneCycle();
    EXPECT_EQ(pulsing.drawnCount(), drawn) << "the second cycle comes from the cache";
    // 24 frames with distinct opacities cost at most 16 drawings, so nearby opacities share one
    // cached icon.
    EXPECT_LE(drawn, 16u) << "one icon per opacity step from 0.65 to 1";

    // Another appearance draws its own symbols.
    pulsing.icon(StatusItemImage{"play.fill", "Playing"});
    const std::size_t light = pulsing.drawnCount();
    pulsing.setAppearance(Appearance::dark);
    pulsing.icon(StatusItemImage{"play.fill", "Playing"});
    // After setAppearance(dark) the same image is drawn exactly once more, and the result differs
    // from the light symbol.
    EXPECT_EQ(pulsing.drawnCount(), light + 1);
    EXPECT_NE(imageOf(pulsing.icon(StatusItemImage{"play.fill", "Playing"})),
              imageOf(StatusItemIcons::symbolIcon("play.fill", Appearance::light)));
}

} // namespace
} // namespace tovalune::platform

// Under a real X server (Xvfb) with a real tray host (trayer): the status icon at rest, in
// the middle of a pulse, while recording and during a flash. Each is kept as an enlarged
// screenshot of the tray for people to look at.

#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "shell/windows/dark_appearance.h"
#include "tray_display.h"
#include "tray_program.h"

namespace tovalune::test {
namespace {

// Set (to the screenshots' folder) only in the runs on the test display.
constexpr char kFolderVariable[] = "TOVALUNE_STATUS_ICON_SCREENSHOTS";
// Set in the run with a dark panel and a dark appearance.
constexpr char kDarkVariable[] = "TOVALUNE_STATUS_ICON_DARK";
// Each tray pixel becomes a 4 by 4 block in the saved shot; trayShot scales with
// Qt::FastTransformation, so colours are copied rather than blended.
constexpr int kEnlargement = 4;
// The shots the outer test deletes beforehand and reads back afterwards; the light run writes the
// first four and the dark run writes "recording-dark".
const char* const kShots[] = {"resting", "pulse", "recording", "flash", "recording-dark"};

std::filesystem::path shotPath(const std::filesystem::path& folder, const std::string& shot)
{
    return folder / ("status-icon-" + shot + ".png");
}

// How far the pixel is from the tray's grey, summed over the shot.
long contrast(const QImage& image, QRgb background)
{
    // Sums the per-channel absolute differences over every pixel; for example, a pixel (255,128,0)
    // against a grey of (200,200,200) adds 55+72+200 = 327.
    long total = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            total += std::abs(qRed(pixel) - qRed(background)) + std::abs(qGreen(pixel) - qGreen(background)) +
                     std::abs(qBlue(pixel) - qBlue(background));
        }
    }
    return total;
}

int orangePixels(const QImage& image)
{
    // Counts pixels with red above 150 and red beating blue by more than 80; (230,120,40) counts,
    // while a grey (200,200,200) does not.
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour(image.pixel(x, y));
            count += colour.red() > 150 && colour.red() - colour.blue() > 80 ? 1 : 0;
        }
    }
    return count;
}

// Starts the on-display test in two child runs, one on a light panel and one on a dark panel, then
// loads the files they saved and checks colours and contrast against each other.
TEST(StatusIconScreenshots, RestPulseRecordingAndFlashAreKept)
{
    // Skips rather than fails on a machine without the programs the tray display needs.
    if (const std::string missing = TrayDisplay::missingPrograms(); !missing.empty())
        GTEST_SKIP() << missing;
    const std::filesystem::path folder = test::testArtifactsFolder() / "shell";
    std::filesystem::create_directories(folder);
    // Old shots are removed first, so a file left by an earlier run cannot pass the isNull check
    // below.
    for (const char* shot : kShots)
        std::filesystem::remove(shotPath(folder, shot));
    // The folder goes to the child runs as a NAME=value setting; the child reads it back with
    // getenv to know where to save.
    const std::string folderSetting = std::string(kFolderVariable) + "=" + folder.string();
    {
        // Each display lives in its own block, so the light one is torn down before the dark one
        // starts.
        const TrayDisplay display;
        ASSERT_TRUE(display.isRunning()) << "Xvfb did not start";
        ASSERT_TRUE(display.runOnDisplay("StatusIconOnDisplay.*", {folderSetting}));
    }
    {
        const TrayDisplay display(TrayDisplay::Geometry{.darkPanel = true});
        ASSERT_TRUE(display.isRunning()) << "Xvfb did not start";
        ASSERT_TRUE(display.runOnDisplay("StatusIconOnDisplay.*", {folderSetting, std::string(kDarkVariable) + "=1"}));
    }

    std::map<std::string, QImage> images;
    for (const char* shot : kShots) {
        const std::filesystem::path path = shotPath(folder, shot);
        std::cout << "status icon screenshot: " << path.string() << "\n";
        // Converting to RGB32 drops alpha, so pixel reads and the equality check below compare
        // plain colours.
        images[shot] = QImage(QString::fromStdString(path.string())).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(images[shot].isNull()) << shot;
    }
    // The icon leaves the corners of its place to the tray's background.
    const QRgb background = images["resting"].pixel(0, 0);
    EXPECT_GT(orangePixels(images["resting"]), 200) << "the program icon at rest";
    EXPECT_GT(orangePixels(images["pulse"]), 0);
    // Pulse contrast as a share of resting contrast; for example, 65000 against 100000 gives 0.65,
    // inside the 0.5 to 0.8 band.
    const double pulseShare =
        static_cast<double>(contrast(images["pulse"], background)) / contrast(images["resting"], background);
    EXPECT_GT(pulseShare, 0.5) << "the pulse dims the icon, never hides it";
    EXPECT_LT(pulseShare, 0.8) << "the pulse frame is drawn near 0.65";
    // Recording and flash must show no orange pixels, yet keep at least a quarter of the resting
    // icon's contrast against the tray.
    for (const char* symbol : {"recording", "flash"}) {
        EXPECT_EQ(orangePixels(images[symbol]), 0) << symbol << " shows a symbol, not the program icon";
        EXPECT_GT(contrast(images[symbol], background), contrast(images["resting"], background) / 4)
            << symbol << " is visible on the tray";
    }
    EXPECT_NE(images["recording"], images["flash"]);

    // On a dark panel the symbol turns light.
    const auto lightness = [](const QImage& image, QPoint at) { return QColor(image.pixel(at)).lightness(); };
    const QImage& dark = images["recording-dark"];
    // A point on the centre column, 5/16 of the width above the middle; for an 88-pixel-wide shot
    // that is (44, 44 - 27) = (44, 17).
    const QPoint ring(dark.width() / 2, dark.height() / 2 - dark.width() * 5 / 16);
    EXPECT_LT(lightness(dark, QPoint(0, 0)), 100) << "a dark panel";
    EXPECT_GT(lightness(dark, ring), 200) << "a light ring";
    EXPECT_LT(lightness(images["recording"], ring), 80) << "a dark ring on the light panel";
}

// ---- The run on the test display ----

class StatusIconOnDisplay : public ::testing::Test {
protected:
    // TestBody is overridden directly because this class is registered by hand below rather than
    // through TEST_F.
    void TestBody() override;

    // The icon's place in the tray, enlarged.
    QImage trayShot() const
    {
        // The whole screen is grabbed and cut down to the item's rectangle, so the shot shows what
        // the tray host actually drew.
        const QRect icon = program->item->geometry();
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        return screen.copy(icon).toImage().scaled(icon.size() * kEnlargement, Qt::IgnoreAspectRatio,
                                                   Qt::FastTransformation);
    }
    // Waits until the tray shows something other than `before`, then saves it.
    ::testing::AssertionResult saveChanged(const QImage& before, const char* shot, QImage* shown) const
    {
        // Each poll stores its grab in *shown, so on success the caller keeps the first image that
        // differs from before.
        if (!waitUntil(pumpQtEvents, [&] { return (*shown = trayShot()) != before; }))
            return ::testing::AssertionFailure() << "the tray never showed " << shot;
        if (!shown->save(QString::fromStdString(shotPath(std::getenv(kFolderVariable), shot).string())))
            return ::testing::AssertionFailure() << "could not save " << shot;
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<TrayProgram> program;
};

void StatusIconOnDisplay::TestBody()
{
    const DisplayApplication application;
    ASSERT_TRUE(TrayProgram::waitForTray()) << "trayer never took the tray";
    // The dark run takes only the recording shot and returns before the light sequence.
    if (std::getenv(kDarkVariable) != nullptr) {
        applyDarkAppearance(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        program = std::make_unique<TrayProgram>(platform::Appearance::dark);
        ASSERT_TRUE(program->waitForIcon()) << "the icon was never embedded";
        program->player.setRecordingState(
            BroadcastRecordingState::recording("Radio Paradise", std::chrono::system_clock::now()));
        ASSERT_TRUE(
            waitUntil(pumpQtEvents, [&] { return program->item->image().symbolName == "record.circle.fill"; }));
        QImage recording;
        // A null image as the baseline means the first non-null grab is saved at once.
        ASSERT_TRUE(saveChanged(QImage(), "recording-dark", &recording));
        program.reset();
        return;
    }
    // The light run saves resting, pulse, recording and flash in that order, each baseline being
    // the previous shot.
    program = std::make_unique<TrayProgram>(platform::Appearance::light);
    ASSERT_TRUE(program->waitForIcon()) << "the icon was never embedded";

    QImage resting;
    ASSERT_TRUE(saveChanged(QImage(), "resting", &resting));

    // Into a pulse, until the frame near its lowest opacity is shown.
    program->player.setState(PlaybackStatus::connecting("Radio Paradise"), program->playing->persistentModelID(),
                             false);
    // Polls until a frame within 0.01 of the 0.65 trough is on the item.
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return program->item->image().opacity < 0.66; }));
    QImage pulse;
    ASSERT_TRUE(saveChanged(resting, "pulse", &pulse));
    // The opacity is checked again after saving, so the saved frame stays near the trough.
    EXPECT_LT(program->item->image().opacity, 0.7);

    program->player.setRecordingState(
        BroadcastRecordingState::recording("Radio Paradise", std::chrono::system_clock::now()));
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return program->item->image().symbolName == "record.circle.fill"; }));
    QImage recording;
    ASSERT_TRUE(saveChanged(pulse, "recording", &recording));

    program->controller->flashIcon("heart.fill", "Added to Favorites");
    QImage flash;
    ASSERT_TRUE(saveChanged(recording, "flash", &flash));
    // Released here because application is a local of this body and would otherwise be destroyed
    // before the member program.
    program.reset();
}

// A factory registers the test at static initialisation; the outer test's filter
// "StatusIconOnDisplay.*" selects it in the child runs.
const bool kStatusIconOnDisplayRegistered =
    registerOnDisplay(kFolderVariable, "StatusIconOnDisplay", "DrawsTheFourStates", __FILE__, __LINE__,
                      []() -> ::testing::Test* { return new StatusIconOnDisplay; });

} // namespace
} // namespace tovalune::test

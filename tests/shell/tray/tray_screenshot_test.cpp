// Under a real X server (Xvfb) with a real tray host (trayer): the program's tray icon is
// embedded, a left click on it opens the status menu and a right click toggles playback.
// A screenshot of the icon with the open menu is kept as a test artefact.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "tray_display.h"
#include "tray_program.h"

namespace tovalune::test {
namespace {

// Set (to the screenshot's path) only in the run on the test display.
constexpr char kScreenshotVariable[] = "TOVALUNE_TRAY_SCREENSHOT";

bool isIconOrange(QRgb pixel)
{
    const QColor colour(pixel);
    return colour.red() > 180 && colour.green() > 60 && colour.green() < 170 && colour.blue() < 90;
}

TEST(TrayScreenshot, TheIconOpensTheMenuAndAScreenshotIsKept)
{
    if (const std::string missing = TrayDisplay::missingPrograms(); !missing.empty())
        GTEST_SKIP() << missing;
    const TrayDisplay display;
    ASSERT_TRUE(display.isRunning()) << "Xvfb did not start";

    const std::filesystem::path screenshot = test::testArtifactsFolder() / "shell" / "tray-menu.png";
    std::filesystem::create_directories(screenshot.parent_path());
    std::filesystem::remove(screenshot);
    ASSERT_TRUE(display.runOnDisplay("TrayOnDisplay.*",
                                     {std::string(kScreenshotVariable) + "=" + screenshot.string()}));

    std::cout << "tray screenshot: " << screenshot.string() << "\n";
    RecordProperty("screenshot", screenshot.string());
    const QImage image(QString::fromStdString(screenshot.string()));
    ASSERT_FALSE(image.isNull());
    const auto& geometry = display.geometry();
    EXPECT_EQ(image.size(), QSize(geometry.width, geometry.height));

    // The icon (orange) sits in the tray at the top right; the menu (light) hangs below it.
    int orange = 0;
    for (int y = 0; y < geometry.trayHeight; ++y) {
        for (int x = geometry.width - 64; x < geometry.width; ++x)
            orange += isIconOrange(image.pixel(x, y)) ? 1 : 0;
    }
    EXPECT_GT(orange, 50) << "no tray icon in the screenshot";
    int light = 0;
    for (int y = geometry.trayHeight; y < geometry.height / 2; ++y) {
        for (int x = geometry.width / 2; x < geometry.width; ++x)
            light += QColor(image.pixel(x, y)).lightness() > 200 ? 1 : 0;
    }
    EXPECT_GT(light, 5000) << "no open menu in the screenshot";
}

// ---- The run on the test display ----

class TrayOnDisplay : public ::testing::Test {
protected:
    void TestBody() override;
};

void TrayOnDisplay::TestBody()
{
    const DisplayApplication application;
    ASSERT_TRUE(TrayProgram::waitForTray()) << "trayer never took the tray";
    TrayProgram program;
    ASSERT_TRUE(program.waitForIcon()) << "the icon was never embedded";

    QMenu& menu = program.controller->menu();
    ASSERT_TRUE(program.clickIconUntil(1, [&] { return TrayProgram::isShown(menu); }))
        << "a left click did not open the menu";
    EXPECT_EQ(visibleMenuLines(menu)[0], "Radio Paradise [on]");
    menu.repaint();
    QCoreApplication::processEvents();
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    ASSERT_TRUE(screen.save(QString::fromLocal8Bit(std::getenv(kScreenshotVariable))));

    menu.hide();
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return !program.controller->isMenuOpen(); }));
    program.player.calls.clear();
    ASSERT_TRUE(program.clickIconUntil(3, [&] { return !program.player.calls.empty(); }))
        << "a right click did not toggle playback";
    EXPECT_EQ(program.player.calls, std::vector<FakeStationPlayer::Call>{FakeStationPlayer::stopCall()});
    EXPECT_FALSE(menu.isVisible()) << "a right click opens no menu";
}

const bool kTrayOnDisplayRegistered =
    registerOnDisplay(kScreenshotVariable, "TrayOnDisplay", "DrawsTheTrayAndTheMenu", __FILE__, __LINE__,
                      []() -> ::testing::Test* { return new TrayOnDisplay; });

} // namespace
} // namespace tovalune::test

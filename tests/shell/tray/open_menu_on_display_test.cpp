// Under a real X server with a real tray host: the open status menu stays open, with the
// pointer's item still active, while the playing station's title changes every second, and
// a shortcut it shows works while it is open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <filesystem>
#include <iostream>

#include <string>

#include "tray_display.h"
#include "tray_program.h"

namespace tovalune::test {
namespace {

// Names the environment variable that carries the screenshot path from the parent test to the
// child run; the child reads it back with getenv when it saves the grab at 110.
constexpr char kRunVariable[] = "TOVALUNE_OPEN_MENU_RUN";
constexpr int kTitleChanges = 10;
// Ten changes at one-second intervals. The wait at 82 allows interval × (changes + 10), which is
// 20 s: ten intervals of slack beyond the ten changes.
constexpr std::chrono::milliseconds kTitleInterval{1000};

// This is the parent side. It skips with the returned text when required programs are missing,
// then starts the display and clears any old screenshot. It then runs the OpenMenuRun child on
// that display, passing the screenshot path in kRunVariable.
TEST(OpenMenuOnDisplay, StaysOpenThroughTitleChangesAndTakesShortcuts)
{
    if (const std::string missing = TrayDisplay::missingPrograms(); !missing.empty())
        GTEST_SKIP() << missing;
    const TrayDisplay display;
    ASSERT_TRUE(display.isRunning()) << "Xvfb did not start";
    const std::filesystem::path screenshot = test::testArtifactsFolder() / "shell" / "now-playing-submenu.png";
    std::filesystem::create_directories(screenshot.parent_path());
    // Removing the old file first means the isNull check at 42 can pass only on a screenshot
    // written by this run.
    std::filesystem::remove(screenshot);
    // The filter selects the child test registered at 118. Each environment entry has the form
    // "NAME=value".
    EXPECT_TRUE(display.runOnDisplay("OpenMenuRun.*", {std::string(kRunVariable) + "=" + screenshot.string()}));
    std::cout << "submenu screenshot: " << screenshot.string() << "\n";
    RecordProperty("screenshot", screenshot.string());
    EXPECT_FALSE(QImage(QString::fromStdString(screenshot.string())).isNull());
}

// The body is defined out of line, not with a TEST macro, so the factory at 118 can construct this
// test for the run on the display.
class OpenMenuRun : public ::testing::Test {
protected:
    void TestBody() override;
};

void OpenMenuRun::TestBody()
{
    const DisplayApplication application;
    // The tray host must hold the tray before the program starts; the program is then created and
    // waits until its icon is embedded.
    ASSERT_TRUE(TrayProgram::waitForTray()) << "trayer never took the tray";
    TrayProgram program;
    ASSERT_TRUE(program.waitForIcon()) << "the icon was never embedded";

    QMenu& menu = program.controller->menu();
    int closings = 0;
    // Counts every hide, so the check at 86 catches a close-and-reopen that the isShown check at
    // 87 alone would miss.
    QObject::connect(&menu, &QMenu::aboutToHide, [&closings] { ++closings; });
    ASSERT_TRUE(program.clickIconUntil(1, [&] { return TrayProgram::isShown(menu); }))
        << "a left click did not open the menu";

    // The pointer rests on a station that is not playing.
    QAction* pointed = findAction(menu, QStringLiteral("Deutschlandfunk"));
    ASSERT_NE(pointed, nullptr);
    ASSERT_TRUE(moveTo(menu.mapToGlobal(menu.actionGeometry(pointed).center())));
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return menu.activeAction() == pointed; }));

    int changes = 0;
    QTimer titles;
    // Each tick sets the player's title, then publishes an update for the playing station. After
    // the tenth tick the timer stops itself, so changes ends at exactly 10.
    QObject::connect(&titles, &QTimer::timeout, [&] {
        const std::string title = "Artist - Song " + std::to_string(++changes);
        program.player.setTrackTitle(title);
        TrackTitleUpdate update;
        update.stationID = program.playing->persistentModelID();
        update.title = title;
        program.player.publishTrackUpdate(update);
        if (changes == kTitleChanges)
            titles.stop();
    });
    titles.start(kTitleInterval);
    // Waits for both the tenth change and the first menu line showing it: the playing station, its
    // title, and " [on]".
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] {
        return changes == kTitleChanges &&
               visibleMenuLines(menu)[0] == "Radio Paradise — Artist - Song 10 [on]";
    }, kTitleInterval * (kTitleChanges + 10)));
    EXPECT_EQ(closings, 0) << "the menu closed during the title changes";
    EXPECT_TRUE(TrayProgram::isShown(menu));
    EXPECT_EQ(menu.activeAction(), pointed) << "the item under the pointer lost its highlight";

    // An identified song: the pointer opens the playing station's submenu for the screenshot.
    program.player.recognizedTrack = RecognizedTrack{.displayTitle = "Miles Davis - So What",
                                                     .artist = "Miles Davis",
                                                     .title = "So What",
                                                     .artworkURL = std::nullopt,
                                                     .appleMusicID = std::nullopt,
                                                     .appleMusicURL = std::nullopt,
                                                     .isrc = std::nullopt,
                                                     .shazamID = "42",
                                                     .genres = {}};
    // Sets a recognized track, the matching title and an available recording. The test then
    // expects the playing station's item to carry a submenu, which 105 asserts.
    program.player.setTrackTitle("Miles Davis - So What");
    program.player.setRecordingAvailability(BroadcastRecordingAvailability::available("mp3"));
    // The playing station is the first action, the same line checked at 84.
    QAction* playing = menu.actions().front();
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return playing->text().contains(QStringLiteral("So What")); }));
    ASSERT_TRUE(moveTo(menu.mapToGlobal(menu.actionGeometry(playing).center())));
    ASSERT_NE(playing->menu(), nullptr);
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return TrayProgram::isShown(*playing->menu()); }))
        << "the playing station's submenu did not open";
    // Repainting and processing events before the grab let the screenshot show the submenu's
    // current contents. grabWindow(0) captures the whole screen.
    playing->menu()->repaint();
    QCoreApplication::processEvents();
    ASSERT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(std::getenv(kRunVariable))));

    // xdotool sends Ctrl+Q as a real key event while the menu is open. The test expects exactly
    // one quit request and the menu closed afterwards.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return program.quitRequests == 1; }))
        << "Ctrl+Q did nothing while the menu was open";
    EXPECT_FALSE(menu.isVisible());
}

// The factory returns a new OpenMenuRun each time. The file and line are given so the registered
// child test reports where it was defined.
const bool kOpenMenuRunRegistered =
    registerOnDisplay(kRunVariable, "OpenMenuRun", "TitleChangesAndShortcuts", __FILE__, __LINE__,
                      []() -> ::testing::Test* { return new OpenMenuRun; });

} // namespace
} // namespace tovalune::test

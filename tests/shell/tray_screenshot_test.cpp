// Under a real X server (Xvfb) with a real tray host (trayer): the program's tray icon is
// embedded, a left click on it opens the status menu and a right click toggles playback.
// A screenshot of the icon with the open menu is kept as a test artefact.
//
// The test starts Xvfb and trayer on a free display, then runs this test program again on
// that display with only the part that draws (TrayOnDisplay), which is registered only in
// that run.

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QWindow>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "concurrency/qt_main_thread.h"
#include "library/model_container.h"
#include "library/radio_station.h"
#include "platform/desktop/system_tray_status_item.h"
#include "platform/settings/user_defaults.h"
#include "shell/onboarding_state.h"
#include "shell/program_icon.h"
#include "shell/status_bar_controller.h"
#include "spawned_process.h"
#include "status_bar_fixture.h"
#include "support/wait_until.h"

namespace tovalune::test {
namespace {

// Set (to the screenshot's path) only in the run on the test display.
constexpr char kScreenshotVariable[] = "TOVALUNE_TRAY_SCREENSHOT";
// Where artefacts go; the working folder's "test-artifacts" when unset.
constexpr char kArtifactsVariable[] = "TOVALUNE_TEST_ARTIFACTS_DIR";
// kDisplayDeadline bounds each wait for Xvfb, the tray host and the icon; kDrawingRunDeadline
// bounds the whole child run on the display.
constexpr std::chrono::seconds kDisplayDeadline{30};
constexpr std::chrono::seconds kDrawingRunDeadline{120};
// The screen size is passed to Xvfb as "640x480x24" and used again to check the screenshot's size
// and the regions scanned in it.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
// Passed to trayer as --height; the icon search scans only these top rows.
constexpr int kTrayHeight = 32;

// Returns an empty string when the program is not on the search path, which the test treats as a
// reason to skip.
std::string findProgram(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name)).toStdString();
}

// Xvfb picks a free display itself and writes its number to fd 3 once it accepts clients.
std::optional<std::string> readDisplayNumber(int fd)
{
    // Text is gathered across reads because the number may arrive in pieces; for "7\n" the result
    // is "7".
    std::string text;
    const auto end = std::chrono::steady_clock::now() + kDisplayDeadline;
    while (std::chrono::steady_clock::now() < end) {
        pollfd readable{fd, POLLIN, 0};
        // Each poll waits at most 100 ms; a timeout or error only loops again until the deadline.
        if (::poll(&readable, 1, 100) <= 0)
            continue;
        char buffer[16];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        // The parent has closed its own write end, so a read of 0 means Xvfb closed the pipe
        // without writing a number.
        if (count <= 0)
            return std::nullopt;
        text.append(buffer, static_cast<std::size_t>(count));
        if (text.find('\n') != std::string::npos)
            return text.substr(0, text.find('\n'));
    }
    return std::nullopt;
}

// The variable's value is used as given; otherwise artefacts go under the current working folder.
std::filesystem::path artifactsFolder()
{
    if (const char* folder = std::getenv(kArtifactsVariable))
        return folder;
    return std::filesystem::current_path() / "test-artifacts";
}

// A pixel counts as the icon's orange when red is high, green is in a middle band and blue is low.
bool isIconOrange(QRgb pixel)
{
    const QColor colour(pixel);
    return colour.red() > 180 && colour.green() > 60 && colour.green() < 170 && colour.blue() < 90;
}

TEST(TrayScreenshot, TheIconOpensTheMenuAndAScreenshotIsKept)
{
    const std::string xvfb = findProgram("Xvfb");
    if (xvfb.empty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup-deps installs it)";
    const std::string trayer = findProgram("trayer");
    const std::string xdotool = findProgram("xdotool");
    if (trayer.empty() || xdotool.empty())
        GTEST_SKIP() << "trayer or xdotool is not installed (scripts/setup-deps installs them)";

    int displayPipe[2];
    // The pipe's write end is handed to Xvfb together with "-displayfd 3"; the read end stays with
    // the test.
    ASSERT_EQ(::pipe(displayPipe), 0);
    SpawnedProcess server(xvfb,
                          {"-displayfd", "3", "-screen", "0",
                           std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24", "-nolisten",
                           "tcp"},
                          {}, displayPipe[1]);
    ::close(displayPipe[1]);
    const std::optional<std::string> displayNumber = readDisplayNumber(displayPipe[0]);
    ::close(displayPipe[0]);
    ASSERT_TRUE(displayNumber) << "Xvfb did not start";
    // Gives an environment entry such as "DISPLAY=:7", which is passed to both trayer and the
    // child run.
    const std::string display = "DISPLAY=:" + *displayNumber;

    SpawnedProcess tray(trayer,
                        {"--edge", "top", "--align", "right", "--widthtype", "request", "--height",
                         std::to_string(kTrayHeight), "--transparent", "false", "--tint", "0x303030", "--SetDockType",
                         "true"},
                        {display});

    // Any old screenshot is removed first, so a file left by an earlier run cannot pass the image
    // checks.
    const std::filesystem::path screenshot = artifactsFolder() / "shell" / "tray-menu.png";
    std::filesystem::create_directories(screenshot.parent_path());
    std::filesystem::remove(screenshot);
    // Runs this same program with only TrayOnDisplay selected. The screenshot variable both
    // registers that test and tells it where to save. The xdotool path is handed over through
    // XDOTOOL.
    SpawnedProcess drawing("/proc/self/exe", {"--gtest_filter=TrayOnDisplay.*"},
                           {display, "QT_QPA_PLATFORM=xcb",
                            std::string(kScreenshotVariable) + "=" + screenshot.string(), "XDOTOOL=" + xdotool});
    ASSERT_TRUE(drawing.waitForExit(kDrawingRunDeadline)) << "the run on the test display did not end";
    // WEXITSTATUS is meaningful only after a normal exit, so WIFEXITED is asserted first.
    ASSERT_TRUE(WIFEXITED(*drawing.exitStatus()));
    EXPECT_EQ(WEXITSTATUS(*drawing.exitStatus()), 0) << "the run on the test display failed; see its output above";

    std::cout << "tray screenshot: " << screenshot.string() << "\n";
    RecordProperty("screenshot", screenshot.string());
    const QImage image(QString::fromStdString(screenshot.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(kScreenWidth, kScreenHeight));

    // The icon (orange) sits in the tray at the top right; the menu (light) hangs below it.
    int orange = 0;
    // Scans the top 32 rows of the rightmost 64 columns, 2048 pixels, of which more than 50 must
    // be orange.
    for (int y = 0; y < kTrayHeight; ++y) {
        for (int x = kScreenWidth - 64; x < kScreenWidth; ++x)
            orange += isIconOrange(image.pixel(x, y)) ? 1 : 0;
    }
    EXPECT_GT(orange, 50) << "no tray icon in the screenshot";
    int light = 0;
    // Scans rows 32 to 239 of the right half, 208 × 320 = 66560 pixels; more than 5000 must have a
    // lightness above 200.
    for (int y = kTrayHeight; y < kScreenHeight / 2; ++y) {
        for (int x = kScreenWidth / 2; x < kScreenWidth; ++x)
            light += QColor(image.pixel(x, y)).lightness() > 200 ? 1 : 0;
    }
    EXPECT_GT(light, 5000) << "no open menu in the screenshot";
}

// ---- The run on the test display ----

class TrayOnDisplay : public ::testing::Test {
protected:
    // TestBody is overridden directly because the test is registered through RegisterTest rather
    // than a TEST macro.
    void TestBody() override;

    // Clicks the icon's centre with the given button (1 left, 3 right), as a user would.
    void click(const platform::SystemTrayStatusItem& item, int button)
    {
        // The centre is in screen coordinates; "--sync" makes xdotool wait until the pointer has
        // moved before it clicks.
        const QPoint centre = item.geometry().center();
        const int status = QProcess::execute(
            QString::fromLocal8Bit(std::getenv("XDOTOOL")),
            {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(centre.x()),
             QString::number(centre.y()), QStringLiteral("click"), QString::number(button)});
        ASSERT_EQ(status, 0) << "xdotool failed";
    }
};

void TrayOnDisplay::TestBody()
{
    // QApplication keeps references to argc and argv, so both live in this frame for as long as
    // the application does.
    int argc = 1;
    char name[] = "tovalune-tray-test";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    // The icon can only be embedded once trayer has claimed the tray, so this waits for that
    // first.
    ASSERT_TRUE(waitUntil(pumpQtEvents, [] { return QSystemTrayIcon::isSystemTrayAvailable(); },
                          std::chrono::seconds(kDisplayDeadline)))
        << "trayer never took the tray";

    QtMainThread mainThread;
    auto container = ModelContainer::open(ModelConfiguration::inMemory()).value();
    std::int64_t order = 0;
    std::shared_ptr<RadioStation> playing;
    for (const auto& [stationName, url] : std::vector<std::pair<std::string, std::string>>{
             {"Radio Paradise", "https://stream.example/paradise"},
             {"Jazz & Blues Café", "https://stream.example/jazz"},
             {"Late Night Talk", "ftp://stream.example/talk"},
             {"Deutschlandfunk", "https://stream.example/dlf"}}) {
        auto station = RadioStation::make(RadioStation::Fields{.name = stationName, .streamURLString = url,
                                                               .sortOrder = order++});
        container->mainContext().insert(station);
        // Only the first station inserted, Radio Paradise with order 0, becomes the one played.
        if (!playing)
            playing = station;
    }
    ASSERT_TRUE(container->mainContext().save().ok());

    FakeStationPlayer player;
    // Playback starts before the controller exists, so the first menu line already carries "[on]".
    player.startPlaying(*playing);
    FakeNowPlayingCenter center;
    NoArtworkSources artwork;
    RecordingAlertPresenter alerts;
    CountingBeeper beeper;
    auto statusItem = std::make_unique<platform::SystemTrayStatusItem>(programIcon());
    // A reference is taken before the pointer is moved into the controller's services, so the test
    // can still read the icon's geometry.
    platform::SystemTrayStatusItem& item = *statusItem;
    StatusBarController controller(
        container, player, std::make_shared<OnboardingState>(platform::UserDefaults::inMemory(mainThread)),
        StatusBarController::Services{.mainThread = mainThread,
                                      .statusItem = std::move(statusItem),
                                      .alerts = alerts,
                                      .beeper = beeper,
                                      .nowPlayingCenter = center,
                                      .artworkSources = artwork,
                                      .wallClock = WallClock::system(),
                                      .appearance = [] { return platform::Appearance::light; },
                                      .quitApplication = [] {}});
    // The geometry stays empty until the tray host embeds the icon, and the click needs its real
    // position.
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return !item.geometry().isEmpty(); },
                          std::chrono::seconds(kDisplayDeadline)))
        << "the icon was never embedded";

    click(item, 1);
    QMenu& menu = controller.menu();
    // The window must be exposed as well as visible so that the screen grab actually contains the
    // menu.
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] {
        return menu.isVisible() && menu.windowHandle() != nullptr && menu.windowHandle()->isExposed();
    })) << "a left click did not open the menu";
    EXPECT_EQ(visibleMenuLines(menu)[0], "Radio Paradise [on]");
    // Repainting and then processing events ensures the menu has been drawn before the root window
    // is grabbed.
    menu.repaint();
    QCoreApplication::processEvents();
    // Window id 0 grabs the whole screen, which gives the 640 × 480 image checked by the parent.
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    ASSERT_TRUE(screen.save(QString::fromLocal8Bit(std::getenv(kScreenshotVariable))));

    menu.hide();
    // The right click is sent only after the controller reports the menu closed.
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return !controller.isMenuOpen(); }));
    // Calls are cleared so that only the right click's effect is checked; the station was playing,
    // so that effect must be a single stop.
    player.calls.clear();
    click(item, 3);
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return !player.calls.empty(); }))
        << "a right click did not toggle playback";
    EXPECT_EQ(player.calls, std::vector<FakeStationPlayer::Call>{FakeStationPlayer::stopCall()});
    EXPECT_FALSE(menu.isVisible()) << "a right click opens no menu";
}

// Registered only for the run on the test display, so the ordinary runs never see it.
const bool kTrayOnDisplayRegistered = [] {
    // In ordinary runs the variable is unset, the test is never registered, and nothing tries to
    // draw without a display.
    if (std::getenv(kScreenshotVariable) == nullptr)
        return false;
    // gtest owns the test objects its factory makes.
    ::testing::RegisterTest("TrayOnDisplay", "DrawsTheTrayAndTheMenu", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> ::testing::Test* { return new TrayOnDisplay; });
    // The bool exists only so that the lambda runs during static initialisation, before gtest
    // lists its tests.
    return true;
}();

} // namespace
} // namespace tovalune::test

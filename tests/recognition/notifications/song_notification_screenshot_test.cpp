// A song notification on a real notification server: dunst under Xvfb on a bus of the test's
// own, posted through the program's freedesktop layer. The screenshot is kept for people to
// look at: the title, the escaped station name and the artwork.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <QBuffer>
#include <QColor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "concurrency/manual_main_thread.h"
#include "library/played_track.h"
#include "platform/desktop/freedesktop_notification_center.h"
#include "platform/settings/user_defaults.h"
#include "recognition/notifications/track_notifier.h"
#include "support/private_dbus_daemon.h"
#include "support/qt_gui_application.h"
#include "support/spawned_process.h"
#include "support/temp_dir.h"
#include "support/test_artifacts.h"
#include "support/wait_until.h"

namespace tovalune::recognition {
namespace {

using namespace std::chrono_literals;

// Searches the executable path for the program; an empty result means it is not installed, which
// the test turns into a skip.
std::string program(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name)).toStdString();
}

// Magenta and green quarters: easy to find on the screen.
QByteArray artworkPNG()
{
    QImage image(600, 600, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter painter(&image);
    // Green over the top-left and bottom-right quarters leaves the other two magenta: 180,000 of
    // the 360,000 pixels.
    painter.fillRect(0, 0, 300, 300, QColor(0, 200, 0));
    painter.fillRect(300, 300, 300, 300, QColor(0, 200, 0));
    // Ends painting before the image is encoded, so the save reads the finished image.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The loose thresholds accept colours near pure magenta after scaling and capture, e.g. (250, 10,
// 250) counts, while the green (0, 200, 0) and the light grey background (244, 244, 244) fail the
// green test.
int magentaPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour(image.pixel(x, y));
            count += colour.red() > 200 && colour.green() < 60 && colour.blue() > 200 ? 1 : 0;
        }
    }
    return count;
}

// A timeout of 0 keeps the notification on screen, so the screenshot loop can retry for as long as
// it needs. A 96-pixel icon made from the half-magenta artwork holds about 4,600 magenta pixels,
// well over the 1000 the check asks for.
constexpr char kDunstConfig[] = R"([global]
    width = 420
    height = 160
    origin = top-right
    offset = 10x10
    font = DejaVu Sans 11
    markup = full
    min_icon_size = 96
    max_icon_size = 96
    icon_position = left
    frame_width = 2
[urgency_normal]
    background = "#f4f4f4"
    foreground = "#202020"
    frame_color = "#888888"
    timeout = 0
)";

TEST(SongNotificationScreenshot, DunstShowsTheSongWithItsArtwork)
{
    // Each of the three external programs is required: Xvfb for the screen, dunst to draw, and
    // gst-launch to grab it.
    for (const char* name : {"Xvfb", "dunst", "gst-launch-1.0"}) {
        if (program(name).empty())
            GTEST_SKIP() << name << " is not installed (scripts/setup-deps installs it)";
    }
    test::QtGuiApplication::start();

    // The write end goes to Xvfb, which with `-displayfd 3` writes the number of the display it
    // picked.
    int displayPipe[2];
    ASSERT_EQ(::pipe(displayPipe), 0);
    test::SpawnedProcess xvfb(program("Xvfb"), {"-displayfd", "3", "-screen", "0", "640x360x24", "-nolisten", "tcp"},
                              {}, displayPipe[1]);
    ::close(displayPipe[1]);
    // The parent's write end is closed first, so if Xvfb dies the read sees end of file instead of
    // waiting out the full 30 seconds.
    const std::optional<std::string> number = test::readFirstLine(displayPipe[0], 30s);
    ::close(displayPipe[0]);
    ASSERT_TRUE(number) << "Xvfb did not start";
    // The same display variable goes to dunst and to the grabber, so both use this Xvfb and not
    // any display of the machine.
    const std::string display = "DISPLAY=:" + *number;

    // A private bus keeps dunst's notification service apart from any session notification server.
    const test::PrivateDBusDaemon bus;
    ASSERT_TRUE(bus.isRunning());
    test::TempDir folder("tovalune-dunst");
    const auto config = folder.writeFile("dunstrc", kDunstConfig);
    test::SpawnedProcess dunst(program("dunst"), {"-config", config.string()},
                               {display, "DBUS_SESSION_BUS_ADDRESS=" + bus.address()});

    {
        // The connection lives only inside this block, so no copy of it remains when it is
        // disconnected by name below.
        QDBusConnection connection = bus.connect(QStringLiteral("screenshot"));
        // Posting before dunst owns the notifications name would fail, so the test pumps Qt events
        // until the service is registered.
        ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] {
            return connection.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")).value();
        }, 30s)) << "dunst did not start";

        ManualMainThread mainThread;
        platform::PostedNotifications posted;
        platform::FreedesktopNotificationCenter center(connection, posted);
        TrackNotifier::registerCategories(center);
        auto defaults = platform::UserDefaults::inMemory(mainThread);
        // The notifier posts nothing unless this setting is on.
        defaults->set(TrackNotifier::kSettingKey, true);
        int shown = 0;
        TrackNotifier notifier({.center = center,
                                .mainThread = mainThread,
                                .defaults = defaults,
                                .loadArtwork = [](const net::Url&, const QObject*, TrackNotifier::ArtworkHandler done) {
                                    done(DownloadedTrackArtwork{artworkPNG(), "png"});
                                },
                                .storefront = "us",
                                .announcePosted = [&] { ++shown; }});
        notifier.notify(*PlayedTrack::make({.displayTitle = "Nina Holt - Harbour Lights",
                                            .artist = "Nina Holt",
                                            .title = "Harbour Lights",
                                            .stationName = "Rock & Roll <Radio>",
                                            .notificationIdentifier = "entry-1",
                                            .source = TrackTitleSource::recognized,
                                            .artworkURL = net::Url::parse("https://art.example/cover.png")}));
        ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] {
            // The notifier's work is posted to the manual main thread, so each poll runs it;
            // `shown` rises only when a post succeeded.
            mainThread.runPending();
            return shown == 1;
        }, 30s)) << "the notification was not shown";
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("screenshot"));

    const std::filesystem::path screenshot = test::testArtifactsFolder() / "recognition" / "song-notification.png";
    std::filesystem::create_directories(screenshot.parent_path());
    QImage image;
    // dunst draws a moment after it answers.
    ASSERT_TRUE(test::waitUntil([&] {
        // Removing the file first means a failed grab cannot leave an older screenshot behind to
        // be read.
        std::filesystem::remove(screenshot);
        test::SpawnedProcess grab(program("gst-launch-1.0"),
                                  {"-q", "ximagesrc", "num-buffers=1", "!", "videoconvert", "!", "pngenc", "!",
                                   "filesink", "location=" + screenshot.string()},
                                  {display});
        // A grab that times out or exits non-zero counts as a failed attempt, and the loop tries
        // again.
        if (!grab.waitForExit(30s) || !WIFEXITED(*grab.exitStatus()) || WEXITSTATUS(*grab.exitStatus()) != 0)
            return false;
        image = QImage(QString::fromStdString(screenshot.string()));
        // Over 1000 magenta pixels shows the artwork was drawn; the title alone would not pass.
        return !image.isNull() && magentaPixels(image) > 1000;
    }, 30s)) << "no artwork on the screen; see " << screenshot;
    std::cout << "song notification screenshot: " << screenshot.string() << "\n";
    // Adds the path to the test report as well as to the console.
    RecordProperty("screenshot", screenshot.string());
}

} // namespace
} // namespace tovalune::recognition

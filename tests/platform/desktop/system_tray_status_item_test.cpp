// The tray item hands the host a new icon only when the picture changes, and over D-Bus at
// most one pulse frame per pacing interval; a change of appearance draws the image again.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QIcon>
#include <QObject>
#include <QPixmap>

#include <chrono>

#include "concurrency/clock.h"
#include "platform/desktop/system_tray_status_item.h"
#include "support/qt_widgets_application.h"

namespace tovalune::platform {
namespace {

using std::chrono::milliseconds;

// The tray host's watcher, as far as the pacing asks it.
class FakeStatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered MEMBER hostRegistered)

public:
    // Exported as the IsStatusNotifierHostRegistered property that desktopFramePacing reads over
    // the bus.
    bool hostRegistered = false;
};

class SystemTrayStatusItemTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::QtWidgetsApplication::start(); }
    static void TearDownTestSuite() { test::QtWidgetsApplication::stop(); }

    static QIcon redSquare()
    {
        QPixmap square(32, 32);
        square.fill(Qt::red);
        return QIcon(square);
    }

    // Sets the image; true when the host was handed a new icon.
    static bool handsOver(SystemTrayStatusItem& item, const StatusItemImage& image)
    {
        // cacheKey changes only when a different QIcon is shown, so an equal key means the host
        // got nothing new.
        const qint64 before = item.shownIcon().cacheKey();
        item.setImage(image);
        return item.shownIcon().cacheKey() != before;
    }

    // Moves only when advance is called, so the pacing intervals below are exact.
    ManualClock clock;
};

// A pulse frame: no symbol, so the program icon at this opacity.
StatusItemImage frame(double opacity, std::string description = "Connecting")
{
    return StatusItemImage{{}, std::move(description), opacity};
}

TEST_F(SystemTrayStatusItemTest, PacingFollowsTheWatchersHost)
{
    const QString name = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    // desktopFramePacing asks the bus on each call, so registering the watcher and flipping
    // hostRegistered change the next answer without any other step.
    EXPECT_EQ(SystemTrayStatusItem::desktopFramePacing().minimumInterval, milliseconds(0)) << "no watcher";

    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                   QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(bus.registerService(name));
    EXPECT_EQ(SystemTrayStatusItem::desktopFramePacing().minimumInterval, milliseconds(0)) << "a watcher, no host";
    watcher.hostRegistered = true;
    EXPECT_EQ(SystemTrayStatusItem::desktopFramePacing().minimumInterval,
              SystemTrayStatusItem::kStatusNotifierFrameInterval);
    // Removes the watcher so later tests see a session bus without one.
    bus.unregisterService(name);
    bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
}

TEST_F(SystemTrayStatusItemTest, OverDBusPulseFramesArePacedButOtherChangesGoAtOnce)
{
    // With 160 ms pacing, the frame at 0 ms goes out, the one at 80 ms is held, and at 160 ms the
    // next goes out again.
    SystemTrayStatusItem item(redSquare(), {.minimumInterval = milliseconds(160), .clock = &clock});
    EXPECT_FALSE(handsOver(item, frame(1.0))) << "the program icon is already shown";
    EXPECT_TRUE(handsOver(item, frame(0.98)));
    clock.advance(milliseconds(80));
    EXPECT_FALSE(handsOver(item, frame(0.93)));
    // A held frame still becomes the current image; only the host is not handed it.
    EXPECT_EQ(item.image(), frame(0.93)) << "the item still knows what it stands for";
    clock.advance(milliseconds(80));
    EXPECT_TRUE(handsOver(item, frame(0.86)));

    clock.advance(milliseconds(10));
    // Only 10 and 20 ms after the last frame, both changes still go out, so the interval does not
    // hold them.
    EXPECT_TRUE(handsOver(item, StatusItemImage{"play.fill", "Playing"})) << "a flash is never held back";
    clock.advance(milliseconds(10));
    EXPECT_TRUE(handsOver(item, frame(1.0))) << "the pulse's restart at full opacity neither";
}

TEST_F(SystemTrayStatusItemTest, OverXEmbedEveryNewFrameIsShownAndRepeatsAreNot)
{
    // Without a minimum interval every frame whose opacity step differs goes out at once.
    SystemTrayStatusItem item(redSquare(), {.clock = &clock});
    for (const double opacity : {0.98, 0.93, 0.86, 0.78})
        EXPECT_TRUE(handsOver(item, frame(opacity))) << opacity;
    EXPECT_FALSE(handsOver(item, frame(0.78, "Buffering"))) << "only the description changed";
    EXPECT_FALSE(handsOver(item, frame(0.781))) << "the same opacity step";
}

TEST_F(SystemTrayStatusItemTest, AnAppearanceChangeRedrawsTheSymbolOnce)
{
    SystemTrayStatusItem item(redSquare(), {.clock = &clock});
    item.setImage(StatusItemImage{"record.circle.fill", "Recording broadcast"});
    const qint64 light = item.shownIcon().cacheKey();
    item.setAppearance(Appearance::dark);
    EXPECT_NE(item.shownIcon().cacheKey(), light);
    // The shown icon must match the dark symbol icon rendered directly at 32 pixels.
    EXPECT_EQ(item.shownIcon().pixmap(32, 32).toImage(),
              StatusItemIcons::symbolIcon("record.circle.fill", Appearance::dark).pixmap(32, 32).toImage());
    const qint64 dark = item.shownIcon().cacheKey();
    // Setting the same appearance again draws nothing, so the cacheKey stays.
    item.setAppearance(Appearance::dark);
    EXPECT_EQ(item.shownIcon().cacheKey(), dark);
}

} // namespace
} // namespace tovalune::platform

#include "system_tray_status_item_test.moc"

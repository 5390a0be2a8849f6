// Song notifications through the real freedesktop layer (a fake server on the session bus)
// back to the application's routing, and the one notice for a run without a tray.

#include <gtest/gtest.h>

#include <QDBusConnection>

#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "concurrency/manual_main_thread.h"
#include "library/played_track.h"
#include "platform/desktop/freedesktop_notification_actions.h"
#include "platform/desktop/freedesktop_notification_center.h"
#include "platform/settings/user_defaults.h"
#include "recognition/notifications/track_notifier.h"
#include "notification_bus.h"
#include "shell/program/app_delegate.h"
#include "shell/tray/status_bar_fixture.h"
#include "support/fake_notification_center.h"
#include "support/fake_notification_server.h"
#include "support/wait_until.h"

namespace tovalune::test {
namespace {

// Runs a song notification end to end: a fake server registered under a unique name on the session
// bus receives the post, and the favourite action invoked on it has to come back to the delegate
// along with the track's notification identifier.
TEST(SongNotificationButtons, AButtonOnAPostedSongReachesTheRoutingWithItsEntry)
{
    // The application is started before the bus check because the D-Bus connection and the event
    // pumping below depend on it; without a session bus the test is skipped, not failed.
    QtWidgetsApplication::start();
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    {
        // The inner scope destroys the bus fixture before the server's named connection is dropped
        // at the end.
        NotificationBus bus(NotificationBus::uniqueServiceName("Notifications"));
        ASSERT_TRUE(bus.server.isRegistered());
        auto& [server, mainThread, delegate, posted, actions, center] = bus;
        auto defaults = platform::UserDefaults::inMemory(mainThread);
        // The setting is turned on before the notifier is built, because the wait below expects
        // exactly one post.
        defaults->set(recognition::TrackNotifier::kSettingKey, true);
        recognition::TrackNotifier notifier({.center = center, .mainThread = mainThread, .defaults = defaults});

        notifier.notify(*PlayedTrack::make({.displayTitle = "Artist - Song",
                                            .artist = "Artist",
                                            .title = "Song",
                                            .stationName = "Jazz FM",
                                            .notificationIdentifier = "entry-42",
                                            .source = TrackTitleSource::recognized}));
        // Each wait pumps Qt events and also runs work queued on the manual main thread, because
        // the round trip crosses both; the condition also requires the action listener to know the
        // server's owner before an action is invoked.
        ASSERT_TRUE(waitUntil(pumpQtEvents, [&] {
            mainThread.runPending();
            return !server.calls().empty() && posted.count() == 1 && !actions.serviceOwner().isEmpty();
        }));
        // The favourite action has to be offered in the posted call before the test can invoke it.
        EXPECT_TRUE(server.calls()[0].actions.contains(QString::fromLatin1(recognition::TrackNotifier::kFavoriteAction)));

        // The action is invoked on the ID the server returned for the first call, so it is matched
        // to that post.
        server.invokeAction(server.calls()[0].returnedID,
                            QString::fromLatin1(recognition::TrackNotifier::kFavoriteAction));
        ASSERT_TRUE(waitUntil(pumpQtEvents, [&] {
            mainThread.runPending();
            return delegate.pendingNotificationAction().has_value();
        }));
        EXPECT_EQ(delegate.pendingNotificationAction()->identifier, recognition::TrackNotifier::kFavoriteAction);
        // The identifier given to the played track must arrive unchanged as the action's track
        // identifier.
        EXPECT_EQ(delegate.pendingNotificationAction()->trackIdentifier, "entry-42");
    }
    // The server's named connection is closed so that it does not outlive this test.
    QDBusConnection::disconnectFromBus(QLatin1String(kNotificationServerConnection));
}

class TrayAbsence : public StatusBarFixture {
protected:
    // Notices sent by the controller land in this fake center's requests, where the tests count
    // them.
    void SetUp() override { notificationCenter = &center; }

    FakeNotificationCenter center;
};

TEST_F(TrayAbsence, ARunWithoutATrayIsToldOnce)
{
    // The controller is built with the tray unavailable, and the notice delay is timed on the
    // manual clock from this point.
    makeController(false);
    // Nothing is sent at 9 seconds; the single notice comes at the 10-second mark, and five more
    // minutes add no second one.
    mainThread.advance(std::chrono::seconds(9));
    EXPECT_TRUE(center.requests.empty());
    mainThread.advance(std::chrono::seconds(1));
    ASSERT_EQ(center.requests.size(), 1u);
    EXPECT_EQ(center.requests[0].title, "Tovalune is running without a tray icon");
    EXPECT_EQ(center.requests[0].body,
              "No system tray was found. Use your desktop's media controls to play and pause.");
    // The notice is plain, with no category attached.
    EXPECT_EQ(center.requests[0].categoryIdentifier, std::nullopt);
    mainThread.advance(std::chrono::minutes(5));
    EXPECT_EQ(center.requests.size(), 1u);
}

TEST_F(TrayAbsence, ATrayThatAppearsInTimeNeedsNoNotice)
{
    makeController(false);
    mainThread.advance(std::chrono::seconds(5));
    // A tray that turns up 5 seconds in, before the 10-second mark, cancels the notice; the extra
    // minute confirms that none is sent late.
    statusItem->setTrayAvailable(true);
    mainThread.advance(std::chrono::minutes(1));
    EXPECT_TRUE(center.requests.empty());
}

} // namespace
} // namespace tovalune::test

// A saved recording's notification through the real freedesktop layer (a fake server on the
// session bus) back to the application's routing, which reveals the file.

#include <gtest/gtest.h>

#include "platform/settings/user_defaults.h"
#include "recording/broadcast_recorder.h"
#include "notification_bus.h"
#include "shell/program/notification_action_route.h"
#include "support/synthetic_audio_frames.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tovalune::test {
namespace {

TEST(RecordingNotifications, ClickingASavedRecordingRevealsItsFile)
{
    // The Qt application must exist before the session bus is asked for; without a bus the test is
    // skipped.
    QtWidgetsApplication::start();
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    {
        // Scoped so that the bus objects are gone before the "server" connection is disconnected
        // at the end.
        NotificationBus bus(NotificationBus::uniqueServiceName("RecordingNotifications"));
        ASSERT_TRUE(bus.server.isRegistered());
        // Binds the six members of NotificationBus in their declaration order.
        auto& [server, mainThread, delegate, posted, actions, center] = bus;
        auto defaults = platform::UserDefaults::inMemory(mainThread);
        // Without this setting on, the recorder would post no notification.
        defaults->set(RecordingNotifier::kSettingKey, true);
        TempDir folder("tovalune-recordings");
        BroadcastRecorder::Services services;
        services.notificationCenter = &center;
        services.defaults = defaults;
        services.fixedFolder = folder.path();
        // Accepts every file, so the synthetic stream is saved without a real check.
        services.validator = [](const std::filesystem::path&, std::string_view, const StopRequest&) { return true; };
        BroadcastRecorder recorder(mainThread, std::move(services));

        // An MP3 stream of a few kilobytes, recorded and saved.
        recorder.setStreamGeneration(1);
        auto& capture = recorder.capture();
        // On the capture's own queue: generation 1, matching setStreamGeneration(1), answered as a
        // continuous audio/mpeg stream.
        capture.queue().sync([&] {
            capture.reset(1);
            capture.handleResponse("audio/mpeg", stream::StreamCaptureResourceKind::continuous, 1, 1);
        });
        mainThread.runPending();
        ASSERT_TRUE(recorder.start("Jazz <FM>", std::chrono::system_clock::now()));
        capture.receive(syntheticMp3Frames(4096, 0x42), 1, 1);
        recorder.stop();
        // Drains the capture queue, then the settling queue, then the main thread, so the recorder
        // has reached its final state before the check.
        capture.queue().sync([] {});
        capture.settlingQueue().sync([] {});
        mainThread.runPending();
        ASSERT_EQ(recorder.state().stateCase(), BroadcastRecordingState::Case::completed);
        const std::optional<std::filesystem::path> saved = recorder.state().file();

        // Invoking an action needs the listener to know the server's bus owner, besides the posted
        // call.
        ASSERT_TRUE(waitUntil(pumpQtEvents, [&] {
            mainThread.runPending();
            return !server.calls().empty() && posted.count() == 1 && !actions.serviceOwner().isEmpty();
        }));
        const auto& call = server.calls()[0];
        const std::string name = saved->filename().string();
        EXPECT_EQ(call.summary, "Recording Saved");
        // The server reads markup: the station's name arrives escaped.
        EXPECT_EQ(call.body.toStdString(),
                  "Jazz &lt;FM&gt; was saved as \u201CJazz &lt;FM&gt; " + name.substr(std::string("Jazz <FM> ").size()) +
                      "\u201D.");
        EXPECT_TRUE(call.actions.contains(QStringLiteral("Show in Folder")));

        // "default" is the identifier of a click on the notification's body.
        server.invokeAction(call.returnedID, QStringLiteral("default"));
        ASSERT_TRUE(waitUntil(pumpQtEvents, [&] {
            mainThread.runPending();
            return delegate.pendingNotificationAction().has_value();
        }));
        const auto route = routeNotificationAction(*delegate.pendingNotificationAction());
        EXPECT_EQ(route.kind, NotificationRoute::Kind::revealRecording);
        EXPECT_EQ(route.recordingFilename, name);
    }
    QDBusConnection::disconnectFromBus(QLatin1String(kNotificationServerConnection));
}

}  // namespace
}  // namespace tovalune::test

/*
 * Tests how the app delegate turns notification responses into status bar commands. A recording
 * double stands in for the controller and logs each command as a string, while the manual main
 * thread decides when queued work runs. Responses are never acted on inside the handling call:
 * before launch finishes the latest one is kept as a pending action and dispatched once, right
 * after the controller's start, and after launch each one is routed when the queue runs. The last
 * test builds a real controller and checks that Quit in the menu ends Qt's loop and stops the
 * player.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "concurrency/manual_main_thread.h"
#include "library/model_container.h"
#include "library/played_track.h"
#include "shell/program/app_delegate.h"
#include "shell/about/onboarding_state.h"
#include "history/playback_history_navigation.h"
#include "shell/tray/status_bar_fixture.h"

namespace tovalune::test {
namespace {

// A controller that records the commands a notification response leads to.
class RecordingCommands final : public StatusBarCommands {
public:
    // Each override appends a readable line, so tests compare the whole sequence of commands.
    void start() override { calls.push_back("start"); }
    void revealRecording(const std::string& fileName, const std::optional<std::string>& activationToken) override
    {
        calls.push_back("reveal " + fileName + withToken(activationToken));
    }
    // Only knownIdentifier resolves to a stored entry; any other identifier stands for a deleted
    // one.
    std::optional<platform::PersistentIdentifier> playedTrack(const std::string& identifier) override
    {
        calls.push_back("look up " + identifier);
        if (identifier == knownIdentifier)
            return knownEntry;
        return std::nullopt;
    }
    PlaybackHistoryNavigation& playbackHistoryNavigation() override { return navigation; }
    void showPlaybackHistory() override { calls.push_back("show history"); }
    void openTrack(const std::optional<std::string>& identifier, TrackDestination destination,
                   const std::optional<std::string>& activationToken) override
    {
        calls.push_back(std::string("open ") + (destination == TrackDestination::spotify ? "spotify " : "music ") +
                        identifier.value_or("-") + withToken(activationToken));
    }
    // Adds " token <value>" only when the response carried an activation token.
    static std::string withToken(const std::optional<std::string>& token)
    {
        return token ? " token " + *token : "";
    }
    void addTrackToFavorites(const std::optional<std::string>& identifier) override
    {
        calls.push_back("favorite " + identifier.value_or("-"));
    }

    std::vector<std::string> calls;
    PlaybackHistoryNavigation navigation;
    std::string knownIdentifier = "entry-1";
    // What the known entry resolves to, compared with the navigation's focus request.
    platform::PersistentIdentifier knownEntry{"PlayedTrack", "5B0C2E5D-0000-4000-8000-000000000001"};
};

// A response about a played track: an action and a track identifier.
platform::NotificationResponse songResponse(std::string action, std::string track)
{
    platform::NotificationResponse response;
    response.actionIdentifier = std::move(action);
    response.userInfo.trackIdentifier = std::move(track);
    return response;
}

// A response about a recording file, flagged as a recording notification.
platform::NotificationResponse recordingResponse(std::string action, std::string file)
{
    platform::NotificationResponse response;
    response.actionIdentifier = std::move(action);
    response.userInfo.recordingFilename = std::move(file);
    response.userInfo.isRecordingNotification = true;
    return response;
}

class AppDelegateTest : public ::testing::Test {
protected:
    // A Qt widgets application is started once per suite for the widgets and objects that the
    // tests create.
    static void SetUpTestSuite() { QtWidgetsApplication::start(); }
    static void TearDownTestSuite() { QtWidgetsApplication::stop(); }

    // Each test gets a fresh in-memory store and the fake player, both given to the delegate
    // before launch.
    AppDelegateTest() : container(ModelContainer::open(ModelConfiguration::inMemory()).value())
    {
        delegate.setModelContainer(container);
        delegate.setPlayer(&player);
    }

    // Launches with in-memory onboarding defaults and a factory that counts the controllers it
    // makes and keeps a raw pointer to the recording commands, which the delegate then owns.
    void finishLaunching()
    {
        delegate.applicationDidFinishLaunching(
            [this] { return std::make_shared<OnboardingState>(platform::UserDefaults::inMemory(mainThread)); },
            [this](std::shared_ptr<ModelContainer>, StationPlayer&, std::shared_ptr<OnboardingState>) {
                ++controllersMade;
                auto made = std::make_unique<RecordingCommands>();
                commands = made.get();
                return made;
            });
    }

    ManualMainThread mainThread;
    std::shared_ptr<ModelContainer> container;
    FakeStationPlayer player;
    AppDelegate delegate{mainThread};
    RecordingCommands* commands = nullptr;
    int controllersMade = 0;
};

// Two early responses: neither acts inside the call, and once the queue runs only the second is
// kept. Launch then calls start and dispatches that action, clearing it, and draining the queue
// again repeats nothing.
TEST_F(AppDelegateTest, AnEarlyResponseIsKeptAndTheLatestIsActedUponOnceAfterStart)
{
    delegate.handleNotificationResponse(recordingResponse("default", "first.mp3"));
    delegate.handleNotificationResponse(songResponse("io.quorvane.Sorrelkin.notification.spotify", "entry-9"));
    EXPECT_FALSE(delegate.pendingNotificationAction()) << "nothing happens inside the call";
    mainThread.runPending();
    ASSERT_TRUE(delegate.pendingNotificationAction());
    EXPECT_EQ(delegate.pendingNotificationAction()->trackIdentifier, "entry-9");

    finishLaunching();
    ASSERT_NE(commands, nullptr);
    EXPECT_EQ(commands->calls, (std::vector<std::string>{"start", "open spotify entry-9"}));
    EXPECT_FALSE(delegate.pendingNotificationAction());

    mainThread.runPending();
    EXPECT_EQ(commands->calls.size(), 2u) << "acted upon once";
}

// After launch six responses are queued and none acts until the queue runs. A default action on a
// track looks it up and shows history even when the entry is gone; the favorite and reveal actions
// run; the "../" file name and the dismiss produce no command.
TEST_F(AppDelegateTest, ResponsesAfterStartAreRoutedOnTheMainThread)
{
    finishLaunching();
    delegate.handleNotificationResponse(songResponse("default", "entry-1"));
    delegate.handleNotificationResponse(songResponse("default", "deleted-entry"));
    delegate.handleNotificationResponse(songResponse("io.quorvane.Sorrelkin.notification.favorite", "entry-1"));
    delegate.handleNotificationResponse(recordingResponse("io.quorvane.Sorrelkin.notification.recording.reveal",
                                                          "Jazz.mp3"));
    delegate.handleNotificationResponse(recordingResponse("default", "../escape.mp3"));
    delegate.handleNotificationResponse(songResponse("dismiss", "entry-1"));
    EXPECT_EQ(commands->calls, std::vector<std::string>{"start"});
    mainThread.runPending();

    EXPECT_EQ(commands->calls, (std::vector<std::string>{"start", "look up entry-1", "show history",
                                                         "look up deleted-entry", "show history",
                                                         "favorite entry-1", "reveal Jazz.mp3"}));
    // Only the entry that exists was focused.
    ASSERT_TRUE(commands->navigation.focusRequest());
    EXPECT_EQ(commands->navigation.focusRequest()->trackID, commands->knownEntry);
}

// Tokens reach reveal and open, and a response without one gets none; a delegate with no
// controller keeps the token in its pending action.
TEST_F(AppDelegateTest, TheActivationTokenTravelsWithTheAction)
{
    finishLaunching();
    auto reveal = recordingResponse("io.quorvane.Sorrelkin.notification.recording.reveal", "Jazz.mp3");
    reveal.activationToken = "token-reveal";
    auto spotify = songResponse("io.quorvane.Sorrelkin.notification.spotify", "entry-1");
    spotify.activationToken = "token-spotify";
    auto music = songResponse("io.quorvane.Sorrelkin.notification.apple-music", "entry-1");
    delegate.handleNotificationResponse(reveal);
    delegate.handleNotificationResponse(spotify);
    delegate.handleNotificationResponse(music);
    mainThread.runPending();
    EXPECT_EQ(commands->calls, (std::vector<std::string>{"start", "reveal Jazz.mp3 token token-reveal",
                                                         "open spotify entry-1 token token-spotify",
                                                         "open music entry-1"}));

    // A response kept until the controller exists keeps its token.
    AppDelegate early{mainThread};
    early.setModelContainer(container);
    early.setPlayer(&player);
    early.handleNotificationResponse(reveal);
    mainThread.runPending();
    ASSERT_TRUE(early.pendingNotificationAction());
    EXPECT_EQ(early.pendingNotificationAction()->activationToken, "token-reveal");
}

// Dispatching the same focus twice gives two request IDs, so the second request is seen as new.
TEST_F(AppDelegateTest, RepeatedFocusRequestsAreDistinct)
{
    finishLaunching();
    delegate.dispatchNotificationAction({.identifier = "default", .trackIdentifier = "entry-1"});
    const auto first = commands->navigation.focusRequest();
    delegate.dispatchNotificationAction({.identifier = "default", .trackIdentifier = "entry-1"});
    ASSERT_TRUE(first && commands->navigation.focusRequest());
    EXPECT_NE(first->requestID, commands->navigation.focusRequest()->requestID);
}

// The queued work must not reach the destroyed delegate; the test passes when draining the queue
// does not crash.
TEST_F(AppDelegateTest, AResponseForAGoneDelegateIsDropped)
{
    auto shortLived = std::make_unique<AppDelegate>(mainThread);
    shortLived->handleNotificationResponse(songResponse("default", "entry-1"));
    shortLived.reset();
    mainThread.runPending(); // must not reach the gone delegate

}

// No player is set, so launch makes no controller and never calls the factory.
TEST_F(AppDelegateTest, NoControllerWithoutAPlayer)
{
    AppDelegate incomplete(mainThread);
    incomplete.setModelContainer(container);
    incomplete.applicationDidFinishLaunching([] { return std::shared_ptr<OnboardingState>(); },
                                             [this](auto, auto&, auto) {
                                                 ++controllersMade;
                                                 return std::unique_ptr<StatusBarCommands>();
                                             });
    EXPECT_EQ(controllersMade, 0);
    EXPECT_EQ(incomplete.statusBarController(), nullptr);
}

// The whole way out: the menu's Quit ends Qt's main loop, and the shut-down stops the player.
TEST_F(AppDelegateTest, QuitFromTheMenuStopsThePlayer)
{
    // A real controller built from fakes, with its quit service wired to QCoreApplication::quit.
    NoArtworkSources artwork;
    FakeNowPlayingCenter center;
    RecordingAlertPresenter alerts;
    CountingBeeper beeper;
    FakeStatusItem* item = nullptr;
    StatusBarController* controller = nullptr;
    delegate.applicationDidFinishLaunching(
        [this] { return std::make_shared<OnboardingState>(platform::UserDefaults::inMemory(mainThread)); },
        [&](std::shared_ptr<ModelContainer> modelContainer, StationPlayer& stationPlayer,
            std::shared_ptr<OnboardingState> onboarding) {
            auto statusItem = std::make_unique<FakeStatusItem>();
            item = statusItem.get();
            auto made = std::make_unique<StatusBarController>(
                std::move(modelContainer), stationPlayer, std::move(onboarding),
                StatusBarController::Services{.mainThread = mainThread,
                                              .statusItem = std::move(statusItem),
                                              .alerts = alerts,
                                              .beeper = beeper,
                                              .nowPlayingCenter = center,
                                              .artworkSources = artwork,
                                              .wallClock = mainThread.manualClock(),
                                              .appearance = [] { return platform::Appearance::light; },
                                              .quitApplication = [] { QCoreApplication::quit(); }});
            controller = made.get();
            return made;
        });
    ASSERT_NE(controller, nullptr);
    // When Qt is about to quit, the delegate's terminate handler runs; the hook is removed after
    // the loop returns.
    const QMetaObject::Connection shutDown = QObject::connect(
        QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &delegate,
        [this] { delegate.applicationWillTerminate(); });

    // Runs once the event loop is going: clicks the status item to open the menu, hides the menu,
    // then triggers Quit.
    QTimer::singleShot(0, controller, [&] {
        item->leftClick();
        QAction* quit = findAction(controller->menu(), QStringLiteral("Quit Tovalune"));
        ASSERT_NE(quit, nullptr);
        controller->menu().hide();
        quit->trigger();
    });
    // Bounds the test should the quit never come.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    deadline.start(std::chrono::seconds(30));
    // exec returns 0 when Quit ended the loop and 1 if the deadline fired first.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    QObject::disconnect(shutDown);

    // Terminating stopped the player exactly once and made no other call.
    EXPECT_EQ(player.calls, std::vector<FakeStationPlayer::Call>{FakeStationPlayer::stopCall()});
}

} // namespace
} // namespace tovalune::test

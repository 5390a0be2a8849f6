// First-run routing: the welcome, then the station chooser, each at most once, skipped when
// stations exist or arrive from the cloud; the chooser's closures.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "library/cloud_sync_status.h"
#include "library/resource_locator.h"
#include "shell/windows/station_chooser_window_content.h"
#include "shell/about/support_window_contents.h"
#include "stations/station_chooser_view.h"
#include "stations/stations_navigation.h"
#include "status_bar_fixture.h"
#include "support/fake_cloud_sync.h"

namespace tovalune::test {
namespace {

// One suggestion set under the international ID with two stations, only the first preselected. The
// chooser therefore opens with set "international" and exactly uuid-1 selected.
SuggestedStations suggestions()
{
    SuggestedStation first{.stationUUID = "uuid-1", .name = "One", .url = *net::Url::parse("https://one.example/")};
    first.preselected = true;
    SuggestedStation second{.stationUUID = "uuid-2", .name = "Two", .url = *net::Url::parse("https://two.example/")};
    return SuggestedStations{.sets = {SuggestedStationSet{.id = std::string(SuggestedStationSet::kInternationalID),
                                                          .title = "International",
                                                          .stations = {first, second}}}};
}

// Replaces the welcome and chooser windows with plain labels. It records each context handed to
// the factories, so tests can call the contexts' closures directly and count how often each window
// is built.
class FirstRun : public StatusBarFixture {
protected:
    FirstRun()
    {
        windowContents.welcome = [this](const WelcomeWindowContext& context) {
            ++welcomesMade;
            // emplace replaces the previous context. welcome and chooser always hold the closures
            // of the most recently built window.
            welcome.emplace(context);
            return std::make_unique<QLabel>(QStringLiteral("welcome"));
        };
        windowContents.stationChooser = [this](const StationChooserWindowContext& context) {
            ++choosersMade;
            chooser.emplace(context);
            return std::make_unique<QLabel>(QStringLiteral("chooser"));
        };
        // Suggestions always load here. The no-suggestions test overrides this with an empty
        // optional.
        loadSuggestions = [] { return std::optional(suggestions()); };
    }

    // A cloud whose first import has not settled yet.
    void withUnsettledCloud()
    {
        // true as the third argument marks the import unsettled. status owns the object, and
        // cloudSync points into it for the controller.
        status = CloudSyncStatus::make(mainThread, std::make_shared<FakeCloudSyncBackend>(), true);
        cloudSync = status.get();
    }
    void withSettledCloud()
    {
        // false as the third argument marks the import settled, so first-run windows need not wait
        // for it.
        status = CloudSyncStatus::make(mainThread, std::make_shared<FakeCloudSyncBackend>(), false);
        cloudSync = status.get();
    }

    // Runs pending main-thread tasks after start, so work posted during start has happened before
    // the test looks at windows.
    void start()
    {
        makeController();
        controller->start();
        mainThread.runPending();
    }

    bool isShown(AppWindows::Kind kind)
    {
        // A window counts as shown only if the controller still holds it and it is visible. A
        // window closed but kept reads as not shown.
        QWidget* window = controller->windows().window(kind);
        return window != nullptr && window->isVisible();
    }

    std::shared_ptr<CloudSyncStatus> status;
    int welcomesMade = 0;
    int choosersMade = 0;
    std::optional<WelcomeWindowContext> welcome;
    std::optional<StationChooserWindowContext> chooser;
};

TEST_F(FirstRun, SettledImportShowsTheWelcomeAtOnceThenTheChooser)
{
    withSettledCloud();
    start();
    ASSERT_TRUE(isShown(AppWindows::Kind::welcome));
    EXPECT_EQ(controller->windows().window(AppWindows::Kind::welcome)->windowTitle(), "Welcome to Tovalune");

    // Finishing the welcome marks onboarding complete, closes it and opens the chooser. The
    // chooser gets the preselected station from the suggestions.
    welcome->onFinish(false);
    EXPECT_TRUE(onboarding->isOnboardingCompleted());
    EXPECT_FALSE(isShown(AppWindows::Kind::welcome));
    ASSERT_TRUE(isShown(AppWindows::Kind::stationChooser));
    EXPECT_EQ(chooser->selectedSetID, "international");
    EXPECT_EQ(chooser->selectedUUIDs, std::set<std::string>{"uuid-1"});
    // Merely showing the chooser does not mark it done.
    EXPECT_FALSE(onboarding->isStationChooserCompleted());
}

TEST_F(FirstRun, StationsArrivingDuringTheWaitSkipBothWindows)
{
    withUnsettledCloud();
    start();
    EXPECT_FALSE(isShown(AppWindows::Kind::welcome));
    addStation("From Another Device", 0);
    // The station arrives while the start waits on the unsettled import. Ten seconds of manual
    // clock later, both steps are marked done and no welcome was ever built.
    mainThread.advance(std::chrono::seconds(10));
    EXPECT_FALSE(isShown(AppWindows::Kind::welcome));
    EXPECT_TRUE(onboarding->isOnboardingCompleted());
    EXPECT_TRUE(onboarding->isStationChooserCompleted());
    EXPECT_EQ(welcomesMade, 0);
}

TEST_F(FirstRun, UnsettledImportShowsTheWelcomeAfterTheWaitAndTheChooserAfterItsOwn)
{
    withUnsettledCloud();
    start();
    // With an unsettled import and an empty store, the welcome appears only after the clock
    // advances ten seconds.
    mainThread.advance(std::chrono::seconds(10));
    ASSERT_TRUE(isShown(AppWindows::Kind::welcome));

    // Closing the welcome counts as finishing it.
    controller->windows().window(AppWindows::Kind::welcome)->close();
    EXPECT_TRUE(onboarding->isOnboardingCompleted());
    // Even after pending tasks run, the chooser is absent. It appears only after another sixty
    // seconds of manual clock.
    mainThread.runPending();
    EXPECT_FALSE(isShown(AppWindows::Kind::stationChooser)) << "the chooser waits for the import too";
    mainThread.advance(std::chrono::seconds(60));
    EXPECT_TRUE(isShown(AppWindows::Kind::stationChooser));
}

TEST_F(FirstRun, StationsStoredAtLaunchOrEarlierCompletionShowNothing)
{
    withSettledCloud();
    addStation("Jazz", 0);
    start();
    EXPECT_TRUE(onboarding->isOnboardingCompleted());
    EXPECT_TRUE(onboarding->isStationChooserCompleted());
    EXPECT_EQ(welcomesMade, 0);

    // Second start: the old controller goes, and fresh in-memory defaults mark only the welcome as
    // done. The only stored station is deleted, so the store is empty. Neither window is built.
    controller.reset();
    onboarding = std::make_shared<OnboardingState>(platform::UserDefaults::inMemory(mainThread));
    onboarding->setOnboardingCompleted();
    // value() requires the fetch to succeed. The single result is the Jazz station added above.
    const auto stored = container->mainContext().fetch(FetchDescriptor<RadioStation>{}).value();
    container->mainContext().deleteModel(stored.front());
    ASSERT_TRUE(container->mainContext().save().ok());
    start();
    EXPECT_EQ(welcomesMade, 0);
    EXPECT_EQ(choosersMade, 0);
}

TEST_F(FirstRun, StationsArrivingWhileTheWelcomeIsOpenSkipTheChooser)
{
    withSettledCloud();
    start();
    // A station added while the welcome is open means finishing the welcome, here with true, opens
    // no chooser. The chooser step is also left unmarked.
    addStation("Jazz", 0);
    welcome->onFinish(true);
    EXPECT_FALSE(isShown(AppWindows::Kind::stationChooser));
    EXPECT_FALSE(onboarding->isStationChooserCompleted());
}

TEST_F(FirstRun, NoSuggestionsOpenTheStationsWindowInstead)
{
    withSettledCloud();
    // Without suggestions, finishing the welcome opens the stations window instead. The chooser
    // step is marked done without the chooser ever being built.
    loadSuggestions = [] { return std::optional<SuggestedStations>(); };
    start();
    welcome->onFinish(false);
    EXPECT_TRUE(onboarding->isStationChooserCompleted());
    EXPECT_TRUE(isShown(AppWindows::Kind::stations));
    EXPECT_EQ(choosersMade, 0);
}

TEST_F(FirstRun, TheChoosersClosuresActAndClosingMarksItDone)
{
    withSettledCloud();
    start();
    welcome->onFinish(false);
    ASSERT_TRUE(chooser);

    // The preview closure starts a preview on the fake player, and stopPreview ends it.
    chooser->preview(RadioBrowserStation{.name = "One", .resolvedURL = *net::Url::parse("https://one.example/")});
    EXPECT_TRUE(player.isPreviewing());
    chooser->stopPreview();
    EXPECT_FALSE(player.isPreviewing());

    // Each case's closure must close and release the chooser and mark it done. The case also fixes
    // the navigation request it leaves, if any, and whether the stations window opens.
    struct Case {
        std::string name;
        std::function<void(const StationChooserWindowContext&)> choose;
        std::optional<stations::StationsNavigation::Destination> destination;
        bool opensStations;
    };
    const std::vector<Case> cases = {
        {"didAdd", [](const auto& context) { context.didAdd(3); }, std::nullopt, true},
        {"addManually", [](const auto& context) { context.addManually(); },
         stations::StationsNavigation::Destination::manualAdd, true},
        {"findMore", [](const auto& context) { context.findMore(); },
         stations::StationsNavigation::Destination::discover, true},
        {"skip", [](const auto& context) { context.skip(); }, std::nullopt, false},
    };
    for (const Case& chooserCase : cases) {
        SCOPED_TRACE(chooserCase.name);
        // Every case starts from the same state: no stations window, no navigation request, and
        // the chooser shown.
        controller->windows().close(AppWindows::Kind::stations);
        controller->stationsNavigation().setRequest(std::nullopt);
        controller->showStationChooser();
        ASSERT_TRUE(isShown(AppWindows::Kind::stationChooser));
        chooserCase.choose(*chooser);
        EXPECT_EQ(controller->windows().window(AppWindows::Kind::stationChooser), nullptr) << "closed and released";
        EXPECT_TRUE(onboarding->isStationChooserCompleted());
        EXPECT_EQ(isShown(AppWindows::Kind::stations), chooserCase.opensStations);
        const auto& request = controller->stationsNavigation().request();
        EXPECT_EQ(request ? std::optional(request->destination) : std::nullopt, chooserCase.destination);
    }
    // Four builds: the welcome's finish builds one, and the first case's showStationChooser reuses
    // it while open. Each case then closes and releases it, so the next three cases each build
    // anew, 1 + 3 = 4.
    EXPECT_EQ(choosersMade, 4) << "an open chooser is reused; a closed one is built anew";
}

// The welcome and the chooser as the program makes them.
class FirstRunWindows : public FirstRun {
protected:
    // Uses the program's real welcome content with a callable that always answers true, the real
    // chooser content, and suggestions loaded from the resources folder.
    FirstRunWindows()
    {
        windowContents.welcome = [](const WelcomeWindowContext& context) {
            return makeWelcomeContent(context, [] { return true; });
        };
        windowContents.stationChooser = makeStationChooserContent;
        loadSuggestions = [] { return SuggestedStations::load(ResourceLocator::inFolder(TOVALUNE_RESOURCES_DIR)); };
    }

    QPushButton* button(AppWindows::Kind kind, const char* name)
    {
        QWidget* window = controller->windows().window(kind);
        // Finds a button by object name. Returns null when the window or the button is missing.
        return window != nullptr ? window->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
    }

    // What the menu's Quit, logout and Ctrl+C all come to: the application quits, and Qt closes
    // every open window on the way out. Returns the main loop's exit status.
    static int quitTheProgram()
    {
        // The quit is posted through a zero timer, so it runs inside exec. The thirty-second
        // deadline exits with 1, so a hung loop fails the caller's check for 0 instead of
        // blocking.
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        deadline.start(std::chrono::seconds(30));
        return QCoreApplication::exec();
    }

    // The next start, with what this run stored.
    void startAgain()
    {
        // The onboarding state, store and cloud status are fixture members and survive the reset.
        // Deferred deletions are flushed so the old windows are gone before the new controller
        // starts.
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        start();
    }
};

TEST_F(FirstRunWindows, QuittingWhileTheWelcomeIsOpenShowsItAgainNextTime)
{
    withSettledCloud();
    start();
    ASSERT_TRUE(isShown(AppWindows::Kind::welcome));
    ASSERT_NE(button(AppWindows::Kind::welcome, "onboardingSkip"), nullptr) << "the real welcome";

    // The quit closes the welcome, but it does not count as finishing it. Onboarding stays
    // incomplete and no chooser follows.
    ASSERT_EQ(quitTheProgram(), 0);
    mainThread.runPending();
    EXPECT_FALSE(isShown(AppWindows::Kind::welcome)) << "quitting closes it";
    EXPECT_FALSE(onboarding->isOnboardingCompleted());
    EXPECT_FALSE(isShown(AppWindows::Kind::stationChooser));

    startAgain();
    ASSERT_TRUE(isShown(AppWindows::Kind::welcome));
    // The user's own close still counts and leads to the chooser.
    controller->windows().window(AppWindows::Kind::welcome)->close();
    mainThread.runPending();
    EXPECT_TRUE(onboarding->isOnboardingCompleted());
    EXPECT_TRUE(isShown(AppWindows::Kind::stationChooser));
}

TEST_F(FirstRunWindows, QuittingWhileTheChooserIsOpenLeavesItUndone)
{
    withSettledCloud();
    start();
    QPushButton* skip = button(AppWindows::Kind::welcome, "onboardingSkip");
    ASSERT_NE(skip, nullptr);
    skip->click();
    ASSERT_TRUE(isShown(AppWindows::Kind::stationChooser));
    ASSERT_NE(controller->windows().window(AppWindows::Kind::stationChooser)->findChild<stations::StationChooserView*>(),
              nullptr);

    // Quitting with the chooser open hides it but leaves the step undone. The controller keeps the
    // window object rather than releasing it.
    ASSERT_EQ(quitTheProgram(), 0);
    mainThread.runPending();
    EXPECT_FALSE(isShown(AppWindows::Kind::stationChooser));
    EXPECT_FALSE(onboarding->isStationChooserCompleted());
    EXPECT_NE(controller->windows().window(AppWindows::Kind::stationChooser), nullptr) << "not released either";
}

} // namespace
} // namespace tovalune::test

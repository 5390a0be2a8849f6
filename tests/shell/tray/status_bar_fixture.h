#pragma once

// A StatusBarController on a ManualMainThread with an in-memory store, the fake status item,
// a fake player, a recording Now Playing centre and recorded alerts and beeps. Offscreen Qt
// widgets: the menu really pops up, so its show and hide signals run.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "concurrency/manual_main_thread.h"
#include "library/model_container.h"
#include "library/radio_station.h"
#include "recognition/nowplaying/now_playing_artwork_sources.h"
#include "shell/about/onboarding_state.h"
#include "platform/settings/user_defaults.h"
#include "shell/tray/status_bar_controller.h"
#include "shell/tray/status_menu_renderer.h"
#include "shell/about/fake_url_opener.h"
#include "support/fake_now_playing_center.h"
#include "support/fake_station_player.h"
#include "support/fake_status_item.h"
#include "support/qt_widgets_application.h"
#include "support/recording_alert_presenter.h"

namespace tovalune::platform {

inline void PrintTo(const StatusItemImage& image, std::ostream* out)
{
    *out << "{" << (image.symbolName.empty() ? "<program icon>" : image.symbolName) << ", \""
         << image.accessibilityDescription << "\"}";
}

} // namespace tovalune::platform

namespace tovalune::test {

// Artwork that never arrives; the station logos asked for are kept.
class NoArtworkSources final : public recognition::NowPlayingArtworkSources {
public:
    void trackArtwork(const net::Url&, BytesHandler) override {}
    void stationLogo(const net::Url& url, BytesHandler) override { requestedLogos.push_back(url.toString()); }

    std::vector<std::string> requestedLogos;
};

// One visible menu line: "---" for a separator, else the title as Qt holds it, then
// " [disabled]", " [on]" and the shortcut's portable text where they apply.
inline std::vector<std::string> visibleMenuLines(const QMenu& menu)
{
    std::vector<std::string> lines;
    for (const QAction* action : menu.actions()) {
        if (!action->isVisible())
            continue;
        if (action->isSeparator()) {
            lines.emplace_back("---");
            continue;
        }
        std::string line = action->text().toStdString();
        if (!action->isEnabled())
            line += " [disabled]";
        if (action->isChecked())
            line += " [on]";
        if (!action->shortcut().isEmpty())
            line += " " + action->shortcut().toString(QKeySequence::PortableText).toStdString();
        lines.push_back(std::move(line));
    }
    return lines;
}

inline QAction* findAction(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

class StatusBarFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtWidgetsApplication::start(); }
    static void TearDownTestSuite() { QtWidgetsApplication::stop(); }

    StatusBarFixture() : container(ModelContainer::open(ModelConfiguration::inMemory()).value()) {}

    ~StatusBarFixture() override
    {
        if (controller)
            controller->menu().hide();
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::shared_ptr<RadioStation> addStation(std::string name, std::int64_t sortOrder,
                                             std::string url = "https://radio.example/stream", bool enabled = true)
    {
        auto station = RadioStation::make(RadioStation::Fields{
            .name = std::move(name), .streamURLString = std::move(url), .isEnabled = enabled, .sortOrder = sortOrder});
        container->mainContext().insert(station);
        EXPECT_TRUE(container->mainContext().save().ok());
        return station;
    }

    // Builds the controller and runs the jobs its construction queued.
    void makeController(bool trayAvailable = true)
    {
        auto item = std::make_unique<FakeStatusItem>(trayAvailable);
        statusItem = item.get();
        controller = std::make_unique<StatusBarController>(
            container, realPlayer != nullptr ? *realPlayer : static_cast<StationPlayer&>(player), onboarding,
            StatusBarController::Services{
                .mainThread = mainThread,
                .statusItem = std::move(item),
                .alerts = alerts,
                .beeper = beeper,
                .nowPlayingCenter = nowPlayingCenter,
                .artworkSources = artwork,
                .wallClock = mainThread.manualClock(),
                .appearance = [this] { return appearance; },
                .quitApplication = [this] { ++quitRequests; },
                .trackNotifier = std::move(trackNotifier),
                .notificationCenter = notificationCenter,
                .pathMonitor = std::move(pathMonitor),
                .sleepWatcher = std::move(sleepWatcher),
                .windowContents = windowContents,
                .urlOpener = &urlOpener,
                .fileRevealer = std::move(fileRevealer),
                .recordingsFolder = recordingsFolder,
                .reviewPromptDefaults = reviewPromptDefaults,
                .buildInfo = buildInfo,
                .cloudSync = cloudSync,
                .loadSuggestions = loadSuggestions,
                .directoryLookup = directoryLookup,
            });
        mainThread.runPending();
    }

    // A left click: the menu pops up, rebuilt.
    QMenu& openMenu()
    {
        statusItem->leftClick();
        return controller->menu();
    }
    void closeMenu() { controller->menu().hide(); }

    // Chooses the station item with this (unescaped) name in a freshly opened menu.
    void chooseStation(const std::string& name)
    {
        QMenu& menu = openMenu();
        QAction* action = findAction(menu, StatusMenuRenderer::escapedTitle(name));
        ASSERT_NE(action, nullptr) << name;
        closeMenu();
        action->trigger();
    }

    ManualMainThread mainThread;
    std::shared_ptr<ModelContainer> container;
    FakeStationPlayer player;
    FakeNowPlayingCenter nowPlayingCenter;
    NoArtworkSources artwork;
    RecordingAlertPresenter alerts;
    CountingBeeper beeper;
    int quitRequests = 0;
    // The desktop's appearance as the controller reads it.
    platform::Appearance appearance = platform::Appearance::light;
    // Handed to the controller by makeController when set; `realPlayer` in place of the fake.
    StationPlayer* realPlayer = nullptr;
    std::unique_ptr<recognition::SongChangeNotifier> trackNotifier;
    platform::NotificationCenter* notificationCenter = nullptr;
    std::unique_ptr<platform::PathMonitor> pathMonitor;
    std::unique_ptr<platform::LogindSleepWatcher> sleepWatcher;
    // What the controller is made with; set before makeController.
    std::shared_ptr<OnboardingState> onboarding =
        std::make_shared<OnboardingState>(platform::UserDefaults::inMemory(mainThread));
    WindowContents windowContents;
    FakeUrlOpener urlOpener;
    std::unique_ptr<platform::FileRevealer> fileRevealer;
    std::function<RecordingsFolder()> recordingsFolder;
    // None: no review prompt.
    std::shared_ptr<platform::UserDefaults> reviewPromptDefaults;
    AppBuildInfo buildInfo{.version = "2.0", .build = "20", .sourceRevision = {}, .channel = DistributionChannel::appStore};
    CloudSyncStatus* cloudSync = nullptr;
    std::function<std::optional<SuggestedStations>()> loadSuggestions;
    // None: the shared directory client (the refresh switch is off unless a test turns it on).
    StationDirectoryLookup* directoryLookup = nullptr;
    FakeStatusItem* statusItem = nullptr;
    std::unique_ptr<StatusBarController> controller;
};

} // namespace tovalune::test

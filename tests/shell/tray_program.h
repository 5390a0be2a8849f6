#pragma once

// The status bar as the program shows it on a real display: a tray icon, four stations (the
// first one playing, one with an address that cannot be played) and a fake player. Made in
// the run on the test display, after its QApplication.

#include <gtest/gtest.h>

#include <QSystemTrayIcon>
#include <QWindow>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "concurrency/qt_main_thread.h"
#include "library/model_container.h"
#include "library/radio_station.h"
#include "platform/desktop/system_tray_status_item.h"
#include "platform/settings/user_defaults.h"
#include "shell/onboarding_state.h"
#include "shell/program_icon.h"
#include "shell/status_bar_controller.h"
#include "status_bar_fixture.h"
#include "support/wait_until.h"
#include "tray_display.h"

namespace tovalune::test {

struct TrayProgram {
    // `appearance`: the desktop's, as the controller reads it.
    explicit TrayProgram(platform::Appearance appearance = platform::Appearance::light)
        : container(ModelContainer::open(ModelConfiguration::inMemory()).value())
    {
        std::int64_t order = 0;
        for (const auto& [stationName, url] : std::vector<std::pair<std::string, std::string>>{
                 {"Radio Paradise", "https://stream.example/paradise"},
                 {"Jazz & Blues Café", "https://stream.example/jazz"},
                 {"Late Night Talk", "ftp://stream.example/talk"},
                 {"Deutschlandfunk", "https://stream.example/dlf"}}) {
            auto station = RadioStation::make(
                RadioStation::Fields{.name = stationName, .streamURLString = url, .sortOrder = order++});
            container->mainContext().insert(station);
            if (!playing)
                playing = station;
        }
        EXPECT_TRUE(container->mainContext().save().ok());
        player.startPlaying(*playing);

        auto statusItem = std::make_unique<platform::SystemTrayStatusItem>(programIcon());
        item = statusItem.get();
        controller = std::make_unique<StatusBarController>(
            container, player, std::make_shared<OnboardingState>(platform::UserDefaults::inMemory(mainThread)),
            StatusBarController::Services{.mainThread = mainThread,
                                          .statusItem = std::move(statusItem),
                                          .alerts = alerts,
                                          .beeper = beeper,
                                          .nowPlayingCenter = center,
                                          .artworkSources = artwork,
                                          .wallClock = WallClock::system(),
                                          .appearance = [appearance] { return appearance; },
                                          .quitApplication = [this] { ++quitRequests; }});
    }

    // Waits for the tray host, then for the icon to be embedded.
    static bool waitForTray()
    {
        return waitUntil(pumpQtEvents, [] { return QSystemTrayIcon::isSystemTrayAvailable(); },
                         std::chrono::seconds(kDisplayDeadline));
    }
    bool waitForIcon() const
    {
        return waitUntil(pumpQtEvents, [this] { return !item->geometry().isEmpty(); },
                         std::chrono::seconds(kDisplayDeadline));
    }
    // A real click on the icon (1 left, 3 right).
    ::testing::AssertionResult clickIcon(int button) const { return clickAt(item->geometry().center(), button); }

    static bool isShown(const QMenu& menu)
    {
        return menu.isVisible() && menu.windowHandle() != nullptr && menu.windowHandle()->isExposed();
    }

    QtMainThread mainThread;
    std::shared_ptr<ModelContainer> container;
    std::shared_ptr<RadioStation> playing;
    FakeStationPlayer player;
    FakeNowPlayingCenter center;
    NoArtworkSources artwork;
    RecordingAlertPresenter alerts;
    CountingBeeper beeper;
    int quitRequests = 0;
    platform::SystemTrayStatusItem* item = nullptr;
    std::unique_ptr<StatusBarController> controller;
};

} // namespace tovalune::test

#pragma once

// The status bar as the program shows it on a real display: a tray icon, four stations (the
// first one playing, one with an address that cannot be played) and a fake player. Made in
// the run on the test display, after its QApplication.

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QWindow>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "concurrency/qt_main_thread.h"
#include "library/model_container.h"
#include "library/radio_station.h"
#include "platform/desktop/system_tray_status_item.h"
#include "platform/settings/user_defaults.h"
#include "shell/about/onboarding_state.h"
#include "shell/about/program_icon.h"
#include "shell/tray/status_bar_controller.h"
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
        QObject::connect(item->findChild<QSystemTrayIcon*>(), &QSystemTrayIcon::activated, [this] { ++activations; });
    }

    // Waits for the tray host, then for the icon to be embedded.
    static bool waitForTray()
    {
        return waitUntil(pumpQtEvents, [] { return QSystemTrayIcon::isSystemTrayAvailable(); },
                         std::chrono::seconds(kDisplayDeadline));
    }
    // The icon is shown in the tray: its window is exposed and the host has stopped moving
    // and sizing it (its place has not changed for a moment).
    bool waitForIcon() const
    {
        QRect seen;
        auto seenSince = std::chrono::steady_clock::now();
        return waitUntil(pumpQtEvents, [&] {
            const QRect now = item->geometry();
            if (now != seen) {
                seen = now;
                seenSince = std::chrono::steady_clock::now();
            }
            return !now.isEmpty() && isIconExposed() && std::chrono::steady_clock::now() - seenSince >= kIconSettled;
        }, std::chrono::seconds(kDisplayDeadline));
    }

    // A real click on the icon (1 left, 3 right) that leads to `outcome`. On a busy machine a
    // click can come before the host has placed the icon and land beside it: while the icon
    // has not taken a click, it is clicked again, up to the deadline.
    ::testing::AssertionResult clickIconUntil(int button, const std::function<bool()>& outcome)
    {
        const auto end = std::chrono::steady_clock::now() + kDisplayDeadline;
        int clicks = 0;
        bool taken = false;
        while (!taken && std::chrono::steady_clock::now() < end) {
            if (!waitForIcon())
                return ::testing::AssertionFailure() << "the icon was never embedded";
            const int activationsBefore = activations;
            const QPoint target = item->geometry().center();
            // xdotool waits for the pointer to move: it must not be there already.
            if (QCursor::pos() == target) {
                if (auto moved = moveTo(target + QPoint(0, kAwayFromIcon)); !moved)
                    return moved;
            }
            if (auto clicked = clickAt(target, button); !clicked)
                return clicked;
            ++clicks;
            taken = waitUntil(pumpQtEvents, [&] { return activations > activationsBefore || outcome(); },
                              kClickAnswer);
        }
        if (taken && waitUntil(pumpQtEvents, outcome, std::chrono::seconds(kDisplayDeadline)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << clicks << " click(s) on the icon at " << describe(item->geometry())
                                             << ", " << activations << " taken by it";
    }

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
    // Clicks the icon has taken (any button).
    int activations = 0;

private:
    // How long a click may take to reach the icon before it counts as lost.
    static constexpr std::chrono::seconds kClickAnswer{5};
    static constexpr std::chrono::milliseconds kIconSettled{200};
    static constexpr int kAwayFromIcon = 100;

    bool isIconExposed() const
    {
        // The icon's own window: one of the icon's size (menus are larger). Once embedded it is
        // the host's child, no longer a top-level window.
        for (QWindow* window : QGuiApplication::allWindows()) {
            if (window->isExposed() && window->geometry().size() == item->geometry().size())
                return true;
        }
        return false;
    }

    static std::string describe(const QRect& rect)
    {
        return std::to_string(rect.width()) + "x" + std::to_string(rect.height()) + "+" + std::to_string(rect.x()) +
               "+" + std::to_string(rect.y());
    }
};

} // namespace tovalune::test

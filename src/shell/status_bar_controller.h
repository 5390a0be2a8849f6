#pragma once

// The hub of the tray program: one per run, made when launch has finished and kept to the
// end. It owns the status item and its menu, the Now Playing publisher and the history
// recorder; it plays and stops stations from the menu and the status item's clicks, follows
// the player's and the recorder's published state, and refreshes the status item, Now
// Playing and an open menu whenever they change. All of its state lives on the main thread;
// every reaction to an observed change runs as its own main-thread job that does nothing
// once the controller is gone.

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "concurrency/clock.h"
#include "concurrency/main_thread.h"
#include "concurrency/scheduled_task.h"
#include "platform/appearance/appearance.h"
#include "platform/desktop/alert_presenter.h"
#include "platform/desktop/beeper.h"
#include "platform/desktop/status_item.h"
#include "platform/mpris/now_playing_center.h"
#include "platform/store/persistent_identifier.h"
#include "recognition/history/playback_history_recorder.h"
#include "recognition/nowplaying/now_playing_artwork_sources.h"
#include "recognition/nowplaying/now_playing_publisher.h"
#include "recording/broadcast_recording_state.h"
#include "history/playback_history_navigation.h"
#include "shell/station_player.h"
#include "shell/status_bar_commands.h"
#include "shell/status_menu.h"

class QMenu;

namespace tovalune {

class ModelContainer;
class ModelContext;
class OnboardingState;
class RadioStation;

class StatusBarController final : public QObject, public StatusBarCommands {
    Q_OBJECT

public:
    // The product name: tool tips, Now Playing and accessibility descriptions.
    static constexpr std::string_view kAppName = "Tovalune";
    // How long a flashed symbol stays in the status item.
    static constexpr std::chrono::milliseconds kIconFlashDuration{600};

    struct Services {
        // Must outlive the controller.
        MainThread& mainThread;
        std::unique_ptr<platform::StatusItem> statusItem;
        // These must outlive the controller.
        platform::AlertPresenter& alerts;
        platform::Beeper& beeper;
        platform::NowPlayingCenter& nowPlayingCenter;
        recognition::NowPlayingArtworkSources& artworkSources;
        const WallClock& wallClock = WallClock::system();
        // The desktop's light or dark appearance now.
        std::function<platform::Appearance()> appearance;
        // Ends the run the orderly way (the application's shut-down stops the player).
        std::function<void()> quitApplication;
    };

    // Builds and wires everything: the menu, the status item's image, tool tip and clicks,
    // Now Playing with its remote commands and fallback artwork, and the observation of the
    // player. `player` must outlive the controller.
    StatusBarController(std::shared_ptr<ModelContainer> modelContainer, StationPlayer& player,
                        std::shared_ptr<OnboardingState> onboardingState, Services services);
    ~StatusBarController() override;

    StatusBarController(const StatusBarController&) = delete;
    StatusBarController& operator=(const StatusBarController&) = delete;

    // ---- StatusBarCommands ----
    void start() override;
    void revealRecording(const std::string& fileName) override;
    std::optional<platform::PersistentIdentifier> playedTrack(const std::string& identifier) override;
    PlaybackHistoryNavigation& playbackHistoryNavigation() override { return *playbackHistoryNavigation_; }
    void showPlaybackHistory() override;
    void openTrack(const std::optional<std::string>& identifier, TrackDestination destination) override;
    void addTrackToFavorites(const std::optional<std::string>& identifier) override;

    // ---- Stations and the menu ----
    // Every stored station, sort order ascending, unsaved changes included; empty when the
    // store cannot be read.
    std::vector<std::shared_ptr<RadioStation>> stations() const;
    // Replaces the menu's items from the store and the player's state.
    void rebuildMenu();
    QMenu& menu() const { return *menu_; }
    bool isMenuOpen() const { return isMenuOpen_; }

    // ---- Playback commands ----
    // Plays the station and makes it the wanted one.
    void play(const RadioStation& station);
    // Stops and forgets the wanted station.
    void stop();
    // Stops what is wanted or playing; otherwise resumes the station to resume, or beeps.
    void togglePlayback();
    // A station chosen in the menu: stops it when it is the wanted one (or, with none
    // wanted, the one playing), otherwise plays it.
    void selectStation(const RadioStation& station);
    const std::optional<platform::PersistentIdentifier>& desiredPlaybackStationID() const
    {
        return desiredPlaybackStationID_;
    }
    // The handlers of the desktop's play and pause commands.
    void handleRemotePlay();
    void handleRemotePause();

    // ---- Reactions (main thread) ----
    void handlePlaybackChange();
    void handleRecorderChange(const BroadcastRecordingState& state);
    void handleTrackUpdate(const TrackTitleUpdate& update);
    // The desktop switched between light and dark.
    void handleAppearanceChange();

    // ---- Status item ----
    std::string statusToolTip() const;
    void updateStatusIcon();
    // Shows `symbolName` for kIconFlashDuration, then the state's image again.
    void flashIcon(const std::string& symbolName, const std::string& accessibilityDescription);

    // A modal warning alert with "OK", and "Open Settings" when `offersSettings`.
    void showAlert(const std::string& message, const std::string& title, bool offersSettings);

    // ---- Windows and commands not built yet ----
    void showStations();
    void showSettings();
    void showAbout();
    void reportProblem();
    void quit();

    recognition::NowPlayingPublisher& nowPlayingPublisher() { return *nowPlayingPublisher_; }

private:
    void configureStatusItem();
    void configureNowPlaying();
    void observePlayer();
    void statusItemClicked(platform::StatusItemClick click);
    void menuWillOpen();
    void menuDidClose();
    void menuItemChosen(const StatusMenuItem& item);
    void refreshStatusItem();
    std::optional<net::Url> fallbackStationLogoURL() const;

    std::shared_ptr<ModelContainer> modelContainer_;
    ModelContext& modelContext_;
    StationPlayer& player_;
    std::shared_ptr<OnboardingState> onboardingState_;
    MainThread& mainThread_;
    std::unique_ptr<platform::StatusItem> statusItem_;
    platform::AlertPresenter& alerts_;
    platform::Beeper& beeper_;
    const WallClock& wallClock_;
    std::function<platform::Appearance()> appearance_;
    std::function<void()> quitApplication_;

    std::unique_ptr<QMenu> menu_;
    bool isMenuOpen_ = false;
    // The stations of the last rebuild: what the station items stand for.
    std::vector<std::shared_ptr<RadioStation>> menuStations_;
    std::optional<platform::PersistentIdentifier> desiredPlaybackStationID_;
    ScheduledTask iconFlashTask_;
    bool isFlashing_ = false;
    BroadcastRecordingState observedRecordingState_;

    std::unique_ptr<recognition::NowPlayingPublisher> nowPlayingPublisher_;
    std::unique_ptr<recognition::PlaybackHistoryRecorder> playbackHistoryRecorder_;
    std::unique_ptr<PlaybackHistoryNavigation> playbackHistoryNavigation_;
};

} // namespace tovalune

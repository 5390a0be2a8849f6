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
#include <filesystem>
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
#include "platform/desktop/logind_sleep_watcher.h"
#include "platform/desktop/notification_center.h"
#include "platform/desktop/status_item.h"
#include "platform/mpris/now_playing_center.h"
#include "platform/network/path_monitor.h"
#include "platform/store/persistent_identifier.h"
#include "recognition/history/playback_history_recorder.h"
#include "recognition/nowplaying/now_playing_artwork_sources.h"
#include "recognition/nowplaying/now_playing_publisher.h"
#include "recognition/notifications/song_change_notifier.h"
#include "recording/broadcast_recording_state.h"
#include "history/playback_history_navigation.h"
#include "shell/windows/app_windows.h"
#include "shell/playback/auto_resume.h"
#include "shell/playback/directory_refresh_switch.h"
#include "shell/windows/player_state_for_windows.h"
#include "shell/windows/preview_return.h"
#include "shell/review/review_prompt.h"
#include "shell/windows/window_contents.h"
#include "stations/stations_navigation.h"
#include "platform/desktop/file_revealer.h"
#include "platform/desktop/url_opener.h"
#include "shell/playback/station_player.h"
#include "shell/tray/status_bar_commands.h"
#include "shell/tray/status_icon_pulse.h"
#include "shell/tray/status_menu.h"
#include "shell/playback/title_update_handler.h"
#include "shell/tray/tray_absence_notice.h"

class QMenu;

namespace tovalune {

class CloudSyncStatus;
class ModelContainer;
class PlayedTrack;
class ModelContext;
class OnboardingState;
class RadioStation;
class StationDirectoryLookup;

// The recordings folder, or the reason it cannot be opened.
struct RecordingsFolder {
    std::optional<std::filesystem::path> folder;
    std::string problem;
};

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
        // Song-change notifications; none: songs are not announced.
        std::unique_ptr<recognition::SongChangeNotifier> trackNotifier{};
        // Where the one notice about a missing tray goes; none: no notice. Must outlive the controller.
        platform::NotificationCenter* notificationCenter = nullptr;
        // None: the network always counts as available.
        std::unique_ptr<platform::PathMonitor> pathMonitor{};
        // None: wakes from sleep go unnoticed.
        std::unique_ptr<platform::LogindSleepWatcher> sleepWatcher{};
        // What the windows show; an empty factory shows a placeholder.
        WindowContents windowContents{};
        // Opens links and folders; none: nothing opens. Must outlive the controller.
        platform::UrlOpener* urlOpener = nullptr;
        // Shows a file selected in the file manager; none: its folder opens instead.
        std::unique_ptr<platform::FileRevealer> fileRevealer{};
        // Where saved recordings go: the folder, or why it cannot be used.
        std::function<RecordingsFolder()> recordingsFolder{};
        // Where the review prompt counts listening days (the standard settings); none: no
        // review prompt.
        std::shared_ptr<platform::UserDefaults> reviewPromptDefaults{};
        // Which build runs: the review prompt's version and channel.
        AppBuildInfo buildInfo{};
        // The first cloud import; none: the import counts as settled. Must outlive the controller.
        CloudSyncStatus* cloudSync = nullptr;
        // The bundled station suggestions; none when they cannot be read.
        std::function<std::optional<SuggestedStations>()> loadSuggestions{};
        // Where the daily station refresh looks stations up; none: the shared directory client.
        // Must outlive the controller.
        StationDirectoryLookup* directoryLookup = nullptr;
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
    void revealRecording(const std::string& fileName, const std::optional<std::string>& activationToken) override;
    std::optional<platform::PersistentIdentifier> playedTrack(const std::string& identifier) override;
    PlaybackHistoryNavigation& playbackHistoryNavigation() override { return *playbackHistoryNavigation_; }
    void showPlaybackHistory() override;
    void openTrack(const std::optional<std::string>& identifier, TrackDestination destination,
                   const std::optional<std::string>& activationToken) override;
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
    // The network path became usable or unusable.
    void networkAvailabilityChanged(bool isAvailable);
    // The computer is about to sleep.
    void handleSleep();
    // The computer woke from sleep.
    void handleWake();
    // The desktop switched between light and dark.
    void handleAppearanceChange();

    // ---- Status item ----
    std::string statusToolTip() const;
    void updateStatusIcon();
    // Shows `symbolName` for kIconFlashDuration, then the state's image again.
    void flashIcon(const std::string& symbolName, const std::string& accessibilityDescription);
    // The resting icon, pulsing; a running pulse keeps going and only the description changes.
    void startConnectionAnimation(const std::string& description);
    // The resting icon at full opacity.
    void showDefaultStatusIcon();

    // A modal warning alert with "OK", and "Open Settings" when `offersSettings`.
    void showAlert(const std::string& message, const std::string& title, bool offersSettings);

    // ---- Windows (status_bar_controller_windows.cpp) ----
    void showStations();
    void showSettings();
    // Asks the review prompt's policy whether to request a rating over the History window.
    void checkReviewPrompt();
    void showAbout();
    void showStationChooser();
    void showWelcome();
    AppWindows& windows() { return *windows_; }
    stations::StationsNavigation& stationsNavigation() { return *stationsNavigation_; }
    // A directory record plays; endPreview returns to what was wanted or playing before.
    void startPreview(const RadioBrowserStation& record);
    void endPreview();
    void reportProblem();
    void quit();
    // A directory refresh pass when the user's switch is on (after a station was added or edited).
    void refreshDirectory();
    DirectoryRefreshSwitch& directoryRefresh() { return *directoryRefresh_; }

    // ---- Now-playing submenu, favourites and links (status_bar_controller_track.cpp) ----
    void toggleRecording();
    // The station `offset` places after (+) or before (−) the wanted, current or last one, wrapping.
    std::shared_ptr<RadioStation> stepStation(int offset) const;
    bool playNextStation();
    bool playPreviousStation();
    // Marks or unmarks the entry's song as a favourite, saves, and flashes a heart.
    void setFavorite(bool on, PlayedTrack& entry);
    // Opens a song link: https only; the music application first for its links. `done`
    // hears later whether something opened it.
    void openTrackURL(const net::Url& url, platform::UrlOpener::Completion done);
    // The same, with a notification action's token for the opened application.
    void openTrackURL(const net::Url& url, const std::optional<std::string>& activationToken,
                      platform::UrlOpener::Completion done);

    // ---- First run (status_bar_controller_first_run.cpp) ----
    void onboardingFinished(bool skipped);
    void showStationChooserIfNeeded();

    recognition::NowPlayingPublisher& nowPlayingPublisher() { return *nowPlayingPublisher_; }
    AutoResume& autoResume() { return *autoResume_; }
    TitleUpdateHandler& titleUpdates() { return *titleUpdates_; }

private:
    void configureStatusItem();
    void configureNowPlaying();
    void observePlayer();
    void observeNetworkAndSleep();
    void statusItemClicked(platform::StatusItemClick click);
    void menuWillOpen();
    void menuDidClose();
    void menuItemChosen(const StatusMenuItem& item);
    std::vector<StatusMenuItem> currentStationSubmenu(const RadioStation& station);
    StatusMenuItem recordingMenuItem(const RadioStation& station) const;
    std::vector<StatusMenuItem> trackLinkMenuItems(const RadioStation& station) const;
    StatusMenuItem favoriteMenuItem(const RadioStation& station);
    void toggleCurrentTrackFavorite(const platform::PersistentIdentifier& entryID);
    std::optional<net::Url> trackLink(const PlayedTrack& entry, TrackDestination destination) const;
    void openTrackLink(const net::Url& url, TrackDestination destination,
                       const std::optional<std::string>& activationToken = std::nullopt);
    void showTrackAlert(const std::string& title, const std::string& message);
    void adoptWindowServices(Services& services);
    void windowClosed(AppWindows::Kind kind);
    void routeFirstRun();
    enum class FirstRunWindow { welcome, stationChooser };
    // Shows the window once the first cloud import has settled, or after its wait; skips it
    // when stations arrived meanwhile, and does nothing when the user finished it meanwhile.
    void showWhenImportSettles(FirstRunWindow window);
    void openStationsFromChooser(std::optional<stations::StationsNavigation::Destination> destination);
    bool isFirstImportSettled() const;
    void waitForFirstImport(std::chrono::milliseconds timeout, std::function<void()> then);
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
    std::unique_ptr<StatusIconPulse> connectionIconAnimationTask_;
    BroadcastRecordingState observedRecordingState_;

    std::unique_ptr<recognition::NowPlayingPublisher> nowPlayingPublisher_;
    std::unique_ptr<recognition::PlaybackHistoryRecorder> playbackHistoryRecorder_;
    std::unique_ptr<PlaybackHistoryNavigation> playbackHistoryNavigation_;
    std::unique_ptr<recognition::SongChangeNotifier> trackNotifier_;
    std::unique_ptr<TitleUpdateHandler> titleUpdates_;
    std::unique_ptr<AutoResume> autoResume_;
    std::unique_ptr<platform::PathMonitor> pathMonitor_;
    std::unique_ptr<platform::LogindSleepWatcher> sleepWatcher_;
    std::optional<TrayAbsenceNotice> trayAbsenceNotice_;

    WindowContents windowContents_;
    platform::UrlOpener* urlOpener_ = nullptr;
    std::unique_ptr<platform::FileRevealer> fileRevealer_;
    std::function<RecordingsFolder()> recordingsFolder_;
    std::unique_ptr<ReviewPrompt> reviewPrompt_;
    CloudSyncStatus* cloudSync_ = nullptr;
    std::function<std::optional<SuggestedStations>()> loadSuggestions_;
    std::unique_ptr<AppWindows> windows_;
    std::unique_ptr<stations::StationsNavigation> stationsNavigation_;
    std::unique_ptr<PlayerStateForWindows> playerStateForWindows_;
    PreviewReturn previewReturn_;
    std::unique_ptr<DirectoryRefreshSwitch> directoryRefresh_;
};

} // namespace tovalune

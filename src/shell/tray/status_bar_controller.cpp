/*
 * Builds the controller's parts in dependency order and wires the menu's show and hide signals,
 * the status item's clicks, Now Playing's remote commands and fallback artwork, and the player's
 * signals, then shows the initial status. A player signal only posts a main-thread job, and that
 * job calls a handler. Each handler refreshes the tool tip, icon and Now Playing through
 * refreshStatusItem and rebuilds the menu only while it is open. start() runs the directory
 * refresh and then the first-run routing.
 */
#include "shell/tray/status_bar_controller.h"

#include <QMenu>
#include <QPointer>

#include "directory/radio_browser_client.h"
#include "directory/station_directory_refresher.h"
#include "library/log/app_log.h"
#include "library/model_container.h"
#include "library/model_context.h"
#include "library/radio_station.h"
#include "shell/tray/held_weakly.h"
#include "shell/about/onboarding_state.h"

namespace tovalune {

// Members initialise in declaration order, so modelContext_ can read modelContainer_, and
// statusItem_ is taken from services before the body dereferences it.
StatusBarController::StatusBarController(std::shared_ptr<ModelContainer> modelContainer, StationPlayer& player,
                                         std::shared_ptr<OnboardingState> onboardingState, Services services)
    : modelContainer_(std::move(modelContainer)),
      modelContext_(modelContainer_->mainContext()),
      player_(player),
      onboardingState_(std::move(onboardingState)),
      mainThread_(services.mainThread),
      statusItem_(std::move(services.statusItem)),
      alerts_(services.alerts),
      beeper_(services.beeper),
      wallClock_(services.wallClock),
      appearance_(std::move(services.appearance)),
      quitApplication_(std::move(services.quitApplication)),
      menu_(std::make_unique<QMenu>()),
      playbackHistoryNavigation_(std::make_unique<PlaybackHistoryNavigation>())
{
    // The publisher reads the player's now-playing input through this lambda, which captures the
    // player reference rather than the controller.
    nowPlayingPublisher_ = std::make_unique<recognition::NowPlayingPublisher>(
        [&player = player_] { return player.nowPlayingInput(); }, std::string(kAppName),
        recognition::NowPlayingPublisher::Services{services.nowPlayingCenter, services.artworkSources, mainThread_,
                                                   wallClock_});
    playbackHistoryRecorder_ = std::make_unique<recognition::PlaybackHistoryRecorder>(modelContext_);
    trackNotifier_ = std::move(services.trackNotifier);
    // The title handler and auto-resume both read the station list through this one lambda, so
    // each read goes through stations().
    auto stationList = [this] { return stations(); };
    // The recorder and trackNotifier_ are set just above because this handler gets a reference to
    // the recorder and the raw notifier pointer, which is null when no notifier was supplied.
    titleUpdates_ = std::make_unique<TitleUpdateHandler>(TitleUpdateHandler::Services{
        .modelContext = modelContext_,
        .recorder = *playbackHistoryRecorder_,
        .player = player_,
        .mainThread = mainThread_,
        .wallClock = wallClock_,
        .stations = stationList,
        .notifier = trackNotifier_.get(),
    });
    // Auto-resume is handed desiredPlaybackStationID_ and a way to refresh the status item through
    // the controller.
    autoResume_ = std::make_unique<AutoResume>(AutoResume::Services{
        .mainThread = mainThread_,
        .player = player_,
        .desiredStationID = desiredPlaybackStationID_,
        .stations = stationList,
        .refreshStatus = [this] { refreshStatusItem(); },
    });
    pathMonitor_ = std::move(services.pathMonitor);
    sleepWatcher_ = std::move(services.sleepWatcher);
    // The tray-absence notice is made only when a notification center was supplied; it uses
    // statusItem_, which is already set by now.
    if (services.notificationCenter != nullptr)
        trayAbsenceNotice_.emplace(mainThread_, *statusItem_, *services.notificationCenter);

    // Without an injected lookup, the daily refresh uses the shared directory client.
    directoryRefresh_ = std::make_unique<DirectoryRefreshSwitch>(
        onboardingState_->defaults(),
        StationDirectoryRefresher::create(
            modelContext_, services.directoryLookup ? *services.directoryLookup : RadioBrowserClient::shared(),
            mainThread_, wallClock_));
    // Receives what is left in services after the moves above.
    adoptWindowServices(services);

    menu_->setObjectName(QStringLiteral("statusMenu"));
    // Handlers below rebuild the menu only while isMenuOpen_ is set.
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] { menuWillOpen(); });
    connect(menu_.get(), &QMenu::aboutToHide, this, [this] { menuDidClose(); });

    // Configuration runs first so that the closing refreshStatusItem shows the initial tool tip,
    // icon and Now Playing state with everything already wired.
    configureStatusItem();
    configureNowPlaying();
    observePlayer();
    observeNetworkAndSleep();
    refreshStatusItem();
}

StatusBarController::~StatusBarController() = default;

void StatusBarController::configureStatusItem()
{
    // The pulse animates statusItem_, so it is made only once the item is owned.
    connectionIconAnimationTask_ = std::make_unique<StatusIconPulse>(mainThread_, *statusItem_);
    // The appearance is applied only when a provider was supplied.
    if (appearance_)
        statusItem_->setAppearance(appearance_());
    statusItem_->setImage(platform::StatusItemImage{{}, std::string(kAppName)});
    statusItem_->setClickHandler([this](platform::StatusItemClick click) { statusItemClicked(click); });
    // A missing tray only logs a warning; construction carries on.
    if (!statusItem_->isTrayAvailable()) {
        // Now Playing and the media keys still work without a tray.
        AppLog::Category::general().logMessage(AppLog::Level::warning,
                                               "no system tray found; the status item shows once a tray starts");
    }
}

void StatusBarController::configureNowPlaying()
{
    // Each callback given to the publisher here captures this QPointer. It turns null when the
    // controller is destroyed, so a late command or artwork request does nothing.
    const QPointer<StatusBarController> weakSelf(this);
    // Turns a member-function pointer into a callback that calls it only while the controller
    // still exists.
    auto holdingWeakly = [weakSelf](void (StatusBarController::*command)()) {
        return [weakSelf, command] {
            if (weakSelf)
                ((*weakSelf).*command)();
        };
    };
    nowPlayingPublisher_->configureRemoteCommands(recognition::NowPlayingPublisher::Commands{
        .play = holdingWeakly(&StatusBarController::handleRemotePlay),
        .pause = holdingWeakly(&StatusBarController::handleRemotePause),
        .togglePlayPause = holdingWeakly(&StatusBarController::togglePlayback),
        .nextStation = heldWeakly(this, [](StatusBarController& self) { self.playNextStation(); }),
        .previousStation = heldWeakly(this, [](StatusBarController& self) { self.playPreviousStation(); }),
    });
    // Once the controller is gone, the fallback gives no logo, the light scheme and a scale of
    // 1.0.
    nowPlayingPublisher_->setFallbackArtwork(recognition::NowPlayingPublisher::FallbackArtwork{
        .stationLogoURL = [weakSelf]() -> std::optional<net::Url> {
            return weakSelf ? weakSelf->fallbackStationLogoURL() : std::nullopt;
        },
        .colorScheme = [weakSelf] {
            // Dark only when the controller exists, an appearance provider is set and it reports
            // dark; every other case gives light.
            const bool dark =
                weakSelf && weakSelf->appearance_ && weakSelf->appearance_() == platform::Appearance::dark;
            return dark ? recognition::ColorScheme::dark : recognition::ColorScheme::light;
        },
        .displayScale = [weakSelf] { return weakSelf ? weakSelf->statusItem_->devicePixelRatio() : 1.0; },
    });
    // Publishes once so Now Playing shows the state before any player signal arrives.
    nowPlayingPublisher_->update();
}

void StatusBarController::observePlayer()
{
    // Playback-status and current-station changes share one reaction. Each signal posts a separate
    // job tied to this object, so the handler runs afterwards on the main thread, not inside the
    // emit.
    auto scheduleHandlePlaybackChange = [this] { mainThread_.post(this, [this] { handlePlaybackChange(); }); };
    connect(&player_, &StationPlayer::playbackStatusChanged, this, scheduleHandlePlaybackChange);
    connect(&player_, &StationPlayer::currentStationIDChanged, this, scheduleHandlePlaybackChange);

    // The recorder's current state is delivered at once; each job carries the state it was made for.
    auto scheduleHandleRecorderChange = [this] {
        // The state is captured when the job is posted, so two quick changes deliver two states in
        // order rather than the latest one twice.
        mainThread_.post(this, [this, state = player_.recordingState()] { handleRecorderChange(state); });
    };
    connect(&player_, &StationPlayer::recorderChanged, this, scheduleHandleRecorderChange);
    // Called once directly so the first job carries the recorder's state at construction.
    scheduleHandleRecorderChange();

    connect(&player_, &StationPlayer::trackTitleUpdated, this, [this](const TrackTitleUpdate& update) {
        // The update is copied into the job so it outlives the signal's emission.
        mainThread_.post(this, [this, update] { handleTrackUpdate(update); });
    });

    // A recording failure that no notification could show becomes an alert; a recording that
    // ended early but kept its audio is not one that could not be saved.
    player_.setRecordingFailureFallback([weakSelf = QPointer<StatusBarController>(this)](
                                            const std::string& message,
                                            const std::optional<std::filesystem::path>& savedFile) {
        // A saved file means the recording stopped early but kept its audio; without one the title
        // says it could not be saved. The alert never offers Open Settings.
        if (weakSelf)
            weakSelf->showAlert(message, savedFile ? "Recording Stopped" : "Recording Could Not Be Saved", false);
    });
}

void StatusBarController::start()
{
    // The directory refresh starts before the first-run routing, which may open the welcome
    // window.
    directoryRefresh_->start();
    routeFirstRun();
}

void StatusBarController::refreshDirectory()
{
    directoryRefresh_->refreshDirectory();
}

void StatusBarController::handlePlaybackChange()
{
    // The metadata session is handled first, then the status item, then auto-resume, which reads
    // the same player state.
    titleUpdates_->trackMetadataSession();
    refreshStatusItem();
    autoResume_->updateAutoResume();
    // The review prompt exists only when its defaults were supplied; it is told whether playback
    // runs.
    if (reviewPrompt_)
        reviewPrompt_->tracker().setPlaying(player_.isPlaying());
    // Only an open menu is rebuilt here.
    if (isMenuOpen_)
        rebuildMenu();
}

void StatusBarController::handleRecorderChange(const BroadcastRecordingState& state)
{
    refreshStatusItem();
    // Flashes only on a change: the same state delivered twice flashes at most once, and states
    // other than failed or completed never flash.
    if (state != observedRecordingState_) {
        if (state.stateCase() == BroadcastRecordingState::Case::failed)
            flashIcon("exclamationmark.triangle.fill", "Recording failed");
        else if (state.stateCase() == BroadcastRecordingState::Case::completed)
            flashIcon("checkmark.circle.fill", "Recording saved");
    }
    // Stored after the comparison so the next delivery compares against this one.
    observedRecordingState_ = state;
    if (isMenuOpen_)
        rebuildMenu();
}

void StatusBarController::handleTrackUpdate(const TrackTitleUpdate& update)
{
    // Runs before handlePlaybackChange, so the refresh that follows comes after the handler has
    // taken the update.
    titleUpdates_->handleTrackUpdate(update);
    // The update shows through the player's title: the tool tip, Now Playing and an open menu.
    handlePlaybackChange();
}

void StatusBarController::handleAppearanceChange()
{
    // Posted as a job, so the status item and Now Playing are updated on the main thread after the
    // caller returns.
    mainThread_.post(this, [this] {
        if (appearance_)
            statusItem_->setAppearance(appearance_());
        nowPlayingPublisher_->update();
    });
}

void StatusBarController::refreshStatusItem()
{
    // Tool tip, icon and Now Playing are refreshed together, so every caller keeps the three in
    // step.
    statusItem_->setToolTip(statusToolTip());
    updateStatusIcon();
    nowPlayingPublisher_->update();
}

std::optional<net::Url> StatusBarController::fallbackStationLogoURL() const
{
    // A station that failed before it started is no longer current, and the last station is
    // still the one before it; the wanted station is the one shown then.
    std::optional<platform::PersistentIdentifier> id = player_.currentStationID();
    // Falls back in order. Example: nothing current and a wanted station set gives the wanted one;
    // nothing current or wanted gives the last station; none of the three gives no logo.
    if (!id)
        id = desiredPlaybackStationID_ ? desiredPlaybackStationID_ : player_.lastStationID();
    if (!id)
        return std::nullopt;
    // Linear search: the first stored station with that identifier gives its favicon URL, and no
    // match (a deleted station, say) gives none.
    for (const auto& station : stations()) {
        if (station->persistentModelID() == *id)
            return station->faviconURL();
    }
    return std::nullopt;
}

void StatusBarController::showAlert(const std::string& message, const std::string& title, bool offersSettings)
{
    // "OK" is button 0; "Open Settings", when offered, is button 1.
    platform::WarningAlert alert{.title = title, .message = message, .buttons = {"OK"}};
    if (offersSettings)
        alert.buttons.emplace_back("Open Settings");
    const std::size_t chosen = alerts_.presentWarning(alert);
    // presentWarning returns the chosen button's index; 1 opens settings only when that button was
    // offered.
    if (offersSettings && chosen == 1)
        showSettings();
}

std::optional<platform::PersistentIdentifier> StatusBarController::playedTrack(const std::string& identifier)
{
    // An unknown identifier gives none.
    if (auto entry = playbackHistoryRecorder_->entryWithIdentifier(identifier))
        return entry->persistentModelID();
    return std::nullopt;
}

void StatusBarController::quit()
{
    // With no quit function supplied, quitting does nothing.
    if (quitApplication_)
        quitApplication_();
}

} // namespace tovalune

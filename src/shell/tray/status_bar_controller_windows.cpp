/*
 * Opens the controller's windows and carries out the actions they call back into, including
 * station previews and revealing saved recordings. adoptWindowServices has to run first, since the
 * show methods use windows_, stationsNavigation_ and playerStateForWindows_, which it creates.
 * Each window's content comes from a factory in windowContents_, or a placeholder when that
 * factory is empty. Closing a window comes back through windowClosed, which ends previews and
 * moves onboarding on.
 */
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "library/cloud_sync_status.h"
#include "library/log/app_log.h"
#include "library/radio_station.h"
#include "shell/tray/held_weakly.h"
#include "shell/about/onboarding_state.h"
#include "shell/playback/station_pickers.h"
#include "shell/tray/status_bar_controller.h"
#include "shell/about/support_actions.h"

namespace tovalune {

namespace {

// Stations and History list many rows: room for them, and the user may resize.
constexpr QSize kListWindowSize{820, 560};

const AppWindows::Frame kStationsFrame{"Radio Stations", kListWindowSize, true};
const AppWindows::Frame kPlaybackHistoryFrame{"Playback History", kListWindowSize, true};
const AppWindows::Frame kSettingsFrame{"Tovalune Settings", std::nullopt, false};
const AppWindows::Frame kAboutFrame{"About Tovalune", std::nullopt, false};

constexpr std::string_view kRevealFailedTitle = "Recording Could Not Be Revealed";

// An empty factory shows a placeholder in its place.
template <typename Context>
std::unique_ptr<QWidget> makeContent(const WindowContents::Factory<Context>& factory, const Context& context,
                                     const char* placeholder)
{
    return factory ? factory(context) : AppWindows::placeholder(placeholder);
}

} // namespace

void StatusBarController::adoptWindowServices(Services& services)
{
    windowContents_ = std::move(services.windowContents);
    urlOpener_ = services.urlOpener;
    fileRevealer_ = std::move(services.fileRevealer);
    recordingsFolder_ = std::move(services.recordingsFolder);
    // A review prompt exists only when defaults are supplied, and the uses of reviewPrompt_ here
    // check it for null.
    if (services.reviewPromptDefaults) {
        reviewPrompt_ = std::make_unique<ReviewPrompt>(ReviewPrompt::Services{
            .mainThread = mainThread_,
            .clock = wallClock_,
            .defaults = std::move(services.reviewPromptDefaults),
            .buildInfo = std::move(services.buildInfo),
        });
    }
    cloudSync_ = services.cloudSync;
    loadSuggestions_ = std::move(services.loadSuggestions);
    windows_ = std::make_unique<AppWindows>();
    stationsNavigation_ = std::make_unique<stations::StationsNavigation>();
    playerStateForWindows_ = std::make_unique<PlayerStateForWindows>(player_);
    // Every window close reports its kind to windowClosed.
    windows_->setCloseHandler([this](AppWindows::Kind kind) { windowClosed(kind); });
}

void StatusBarController::showStations()
{
    // The content builder assembles a context whose play and stop call back into this controller,
    // refreshing the status item after each.
    windows_->show(AppWindows::Kind::stations, kStationsFrame, [this] {
        const StationsWindowContext context{
            .modelContainer = modelContainer_,
            .player = *playerStateForWindows_,
            .navigation = *stationsNavigation_,
            .play = heldWeakly(
                this, [](StatusBarController& self, const RadioStation& station) {
                    self.play(station);
                    self.refreshStatusItem();
                }),
            .stop = heldWeakly(this, [](StatusBarController& self) {
                self.stop();
                self.refreshStatusItem();
            }),
            .preview = heldWeakly(
                this, [](StatusBarController& self, const RadioBrowserStation& record) { self.startPreview(record); }),
            .stopPreview = heldWeakly(this, [](StatusBarController& self) { self.endPreview(); }),
            .refreshDirectory = heldWeakly(this, [](StatusBarController& self) { self.refreshDirectory(); }),
            .showSuggestedStations = heldWeakly(this, [](StatusBarController& self) { self.showStationChooser(); }),
        };
        return makeContent(windowContents_.stations, context, "The station list is not available yet.");
    });
}

void StatusBarController::showPlaybackHistory()
{
    windows_->show(AppWindows::Kind::playbackHistory, kPlaybackHistoryFrame, [this] {
        // The history window may outlive the controller. A controller that is gone answers its
        // link requests with false.
        const QPointer<StatusBarController> weak(this);
        const PlaybackHistoryWindowContext context{
            .modelContainer = modelContainer_,
            .navigation = *playbackHistoryNavigation_,
            .openTrackURL =
                [weak](const net::Url& url, platform::UrlOpener::Completion done) {
                    if (weak)
                        weak->openTrackURL(url, std::move(done));
                    else if (done)
                        done(false);
                },
        };
        return makeContent(windowContents_.playbackHistory, context, "The playback history is not available yet.");
    });
    // The review prompt is checked each time history is shown, using the history window and
    // whether the player is playing.
    checkReviewPrompt();
}

void StatusBarController::checkReviewPrompt()
{
    if (reviewPrompt_)
        reviewPrompt_->check(windows_->window(AppWindows::Kind::playbackHistory), player_.isPlaying());
}

void StatusBarController::showSettings()
{
    windows_->show(AppWindows::Kind::settings, kSettingsFrame, [this] {
        const SettingsWindowContext context{.modelContainer = modelContainer_, .player = *playerStateForWindows_};
        return makeContent(windowContents_.settings, context, "Settings are not available yet.");
    });
}

void StatusBarController::showAbout()
{
    windows_->show(AppWindows::Kind::about, kAboutFrame, [this] {
        return windowContents_.about ? windowContents_.about() : AppWindows::placeholder("Tovalune");
    });
}

void StatusBarController::reportProblem()
{
    if (urlOpener_ == nullptr)
        return;
    // Without a URL opener, the problem report is skipped without any message.
    SupportActions(SupportActions::Services::forProgram(*urlOpener_, &alerts_)).openProblemReportEmail();
}

void StatusBarController::startPreview(const RadioBrowserStation& record)
{
    // Remembers enough of the current playback for endPreview to return to it. It then clears the
    // wanted station so the preview is not treated as a wanted station by menus and toggles.
    previewReturn_.remember(player_.isPreviewing(), desiredPlaybackStationID_, player_.currentStationID(),
                            player_.lastStationID(), player_.isPlaying());
    desiredPlaybackStationID_.reset();
    autoResume_->resetForPreview();
    player_.playPreview(record.name, record.resolvedURL);
    refreshStatusItem();
}

void StatusBarController::endPreview()
{
    if (!player_.isPreviewing())
        return;
    // Resumes the remembered station only if it is still playable.
    if (const auto returnID = previewReturn_.take()) {
        for (const auto& station : playableStations(stations())) {
            if (station->persistentModelID() == *returnID) {
                play(*station);
                refreshStatusItem();
                return;
            }
        }
    }
    // With nothing to return to, the preview is stopped and the wanted station stays cleared.
    player_.stop();
    refreshStatusItem();
}

void StatusBarController::revealRecording(const std::string& fileName,
                                          const std::optional<std::string>& activationToken)
{
    // A missing folder provider is treated like a folder that is not set.
    const RecordingsFolder recordings =
        recordingsFolder_ ? recordingsFolder_() : RecordingsFolder{std::nullopt, "No recordings folder is set."};
    if (!recordings.folder) {
        showAlert("Could not reveal the saved recording: " + recordings.problem, std::string(kRevealFailedTitle),
                  true);
        return;
    }
    // One plain name inside the folder; a path could lead anywhere.
    const std::filesystem::path name(fileName);
    // Accepts only a single name component. For example, "a/b.mp3" differs from its filename
    // "b.mp3" and is refused, as are an empty name, "." and "..".
    const bool isPlainName = !fileName.empty() && name == name.filename() && fileName != "." && fileName != "..";
    const std::filesystem::path file = *recordings.folder / name;
    std::error_code error;
    // is_regular_file reports problems through error, so a missing or unreadable file is refused
    // without throwing.
    if (!isPlainName || !std::filesystem::is_regular_file(file, error)) {
        showAlert("The saved recording could not be found in the current recordings folder.",
                  std::string(kRevealFailedTitle), true);
        return;
    }
    const QPointer<StatusBarController> weak(this);
    // When nothing opens it either, the user learns where the recording is.
    auto openFolder = [weak, folder = *recordings.folder, activationToken] {
        if (!weak)
            return;
        const std::string nothingOpens =
            "Could not reveal the saved recording: no application could show the folder “" + folder.string() + "”.";
        if (weak->urlOpener_ == nullptr) {
            weak->showAlert(nothingOpens, std::string(kRevealFailedTitle), false);
            return;
        }
        // The folder is opened as a file URL built from its path. A failed open ends in an alert
        // that names the folder.
        weak->urlOpener_->open(QUrl::fromLocalFile(QString::fromStdString(folder.string())).toString().toStdString(),
                               activationToken, [weak, nothingOpens](bool opened) {
                                   if (!opened && weak)
                                       weak->showAlert(nothingOpens, std::string(kRevealFailedTitle), false);
                               });
    };
    if (!fileRevealer_) {
        openFolder();
        return;
    }
    // Without a file manager that shows files, the folder opens (never the recording itself).
    fileRevealer_->reveal(file, activationToken, [openFolder](bool shown) {
        if (!shown)
            openFolder();
    });
}

void StatusBarController::windowClosed(AppWindows::Kind kind)
{
    // Closing either window that can start a preview ends it, returning to the remembered station
    // if it is still playable.
    if (kind == AppWindows::Kind::stations || kind == AppWindows::Kind::stationChooser)
        endPreview();
    if (kind == AppWindows::Kind::stationChooser) {
        // Any close of the station chooser marks it completed and releases its window.
        onboardingState_->setStationChooserCompleted();
        windows_->release(AppWindows::Kind::stationChooser);
    }
    // Only a close of the welcome window before onboarding is complete does anything here.
    if (kind == AppWindows::Kind::welcome && !onboardingState_->isOnboardingCompleted()) {
        onboardingState_->setOnboardingCompleted();
        AppLog::Category::general().logMessage(AppLog::Level::notice, "onboarding closed");
        // The chooser is shown from a posted task, after this close handler has returned.
        mainThread_.post(this, [this] { showStationChooserIfNeeded(); });
    }
}

} // namespace tovalune

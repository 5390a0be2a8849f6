/*
 * Decides at start whether the first run shows the welcome window and then the station chooser. It
 * waits for the first cloud import, so stations arriving from the cloud can make both windows
 * unnecessary. routeFirstRun starts the chain. The welcome's finish callback leads to
 * onboardingFinished, which asks for the chooser only when it is not done and no stations exist.
 * Each step waits through showWhenImportSettles with its own timeout, and when stations turned up
 * meanwhile it marks itself and the chooser done. The chooser picks a bundled suggestion set for
 * the system language and region, or falls back to the Stations window.
 */
#include <QLocale>
#include <QPointer>
#include <QWidget>

#include "library/cloud_sync_status.h"
#include "library/log/app_log.h"
#include "shell/tray/held_weakly.h"
#include "shell/about/onboarding_state.h"
#include "shell/tray/status_bar_controller.h"

namespace tovalune {

namespace {

// One window of the first run, shown once the first cloud import has settled or its wait
// for stations that may arrive from the cloud has passed.
struct FirstRunStep {
    // How long the step waits for the first import before deciding: 10 s for the welcome, 60 s for
    // the chooser.
    std::chrono::seconds importWait;
    // Member pointers into OnboardingState and the controller, so one routine drives either step.
    bool (OnboardingState::*isDone)() const;
    void (OnboardingState::*markDone)();
    void (StatusBarController::*show)();
    // Logged when the step is skipped because stations arrived.
    std::string_view skippedNotice;
};

const FirstRunStep kWelcomeStep{std::chrono::seconds(10), &OnboardingState::isOnboardingCompleted,
                                &OnboardingState::setOnboardingCompleted, &StatusBarController::showWelcome,
                                "stations arrived from the cloud; skipping the welcome"};
const FirstRunStep kChooserStep{std::chrono::seconds(60), &OnboardingState::isStationChooserCompleted,
                                &OnboardingState::setStationChooserCompleted, &StatusBarController::showStationChooser,
                                "stations arrived from the cloud; skipping the station chooser"};

const AppWindows::Frame kWelcomeFrame{"Welcome to Tovalune", std::nullopt, false};
const AppWindows::Frame kChooserFrame{"Choose Stations", std::nullopt, false};

void logNotice(const std::string& text)
{
    AppLog::Category::general().logMessage(AppLog::Level::notice, text);
}

// The system locale's territory as its code, or none when the locale names no territory.
std::optional<std::string> systemRegionCode()
{
    const QLocale::Territory territory = QLocale::system().territory();
    if (territory == QLocale::AnyTerritory)
        return std::nullopt;
    return QLocale::territoryToCode(territory).toStdString();
}

} // namespace

bool StatusBarController::isFirstImportSettled() const
{
    // With no cloud sync supplied, the import counts as settled, so first-run windows show at
    // once.
    return cloudSync_ == nullptr || cloudSync_->isFirstImportSettled();
}

void StatusBarController::waitForFirstImport(std::chrono::milliseconds timeout, std::function<void()> then)
{
    // The bool passed to resume is ignored, so `then` runs the same way however the wait ended.
    auto resume = heldWeakly(this, [then = std::move(then)](StatusBarController&, bool) { then(); });
    // Without cloud sync the continuation is still posted as a job rather than run inline, so
    // callers always see it run later.
    if (cloudSync_ != nullptr)
        cloudSync_->waitForFirstImport(timeout, std::move(resume));
    else
        mainThread_.post(this, [resume = std::move(resume)] { resume(true); });
}

void StatusBarController::routeFirstRun()
{
    // Completed onboarding ends the routing here; the chooser's flag is not checked.
    if (onboardingState_->isOnboardingCompleted())
        return;
    // Existing stations mean neither window is needed, so both steps are marked done and nothing
    // is shown.
    if (!stations().empty()) {
        onboardingState_->setOnboardingCompleted();
        onboardingState_->setStationChooserCompleted();
        return;
    }
    showWhenImportSettles(FirstRunWindow::welcome);
}

void StatusBarController::showWhenImportSettles(FirstRunWindow window)
{
    // step binds to a namespace-scope constant, so the lambda below can keep it by reference after
    // this call returns.
    const FirstRunStep& step = window == FirstRunWindow::welcome ? kWelcomeStep : kChooserStep;
    // Once the import has settled, the window shows immediately, without a station check.
    if (isFirstImportSettled()) {
        (this->*step.show)();
        return;
    }
    // Runs when the wait ends.
    waitForFirstImport(step.importWait, [this, &step] {
        // The user may have finished the step during the wait.
        if ((onboardingState_.get()->*step.isDone)())
            return;
        // Still no stations: show the window. Otherwise, say three stations synced during the
        // welcome's 10 s wait, the welcome is logged as skipped and both steps are marked done.
        if (stations().empty()) {
            (this->*step.show)();
            return;
        }
        logNotice(std::string(step.skippedNotice));
        (onboardingState_.get()->*step.markDone)();
        // Stations are there: no chooser either.
        onboardingState_->setStationChooserCompleted();
    });
}

void StatusBarController::showWelcome()
{
    windows_->show(AppWindows::Kind::welcome, kWelcomeFrame, [this]() -> std::unique_ptr<QWidget> {
        // Falls back to a placeholder when there is no welcome factory or no cloud sync, because
        // the context needs a cloud-sync reference.
        if (!windowContents_.welcome || cloudSync_ == nullptr)
            return AppWindows::placeholder("Welcome to Tovalune");
        return windowContents_.welcome(WelcomeWindowContext{
            .cloudSync = *cloudSync_,
            .onFinish = heldWeakly(this, [](StatusBarController& self, bool skipped) { self.onboardingFinished(skipped); }),
        });
    });
}

void StatusBarController::onboardingFinished(bool skipped)
{
    // Marks onboarding done before the window closes, then goes on to the chooser check.
    onboardingState_->setOnboardingCompleted();
    logNotice(skipped ? "onboarding skipped" : "onboarding completed");
    windows_->close(AppWindows::Kind::welcome);
    showStationChooserIfNeeded();
}

void StatusBarController::showStationChooserIfNeeded()
{
    // Nothing to show when the chooser is already done or stations exist.
    if (onboardingState_->isStationChooserCompleted() || !stations().empty())
        return;
    showWhenImportSettles(FirstRunWindow::stationChooser);
}

void StatusBarController::showStationChooser()
{
    // No loader, unreadable suggestions or no matching set from bestSet all leave `set` empty.
    const std::optional<SuggestedStations> suggestions = loadSuggestions_ ? loadSuggestions_() : std::nullopt;
    const std::optional<std::string> language = SuggestedStations::preferredLanguageCode();
    const std::optional<std::string> region = systemRegionCode();
    const std::optional<SuggestedStationSet> set = suggestions ? suggestions->bestSet(language, region) : std::nullopt;
    // Without a set the chooser is marked done, so it is not asked for again, and the Stations
    // window opens in its place.
    if (!set) {
        AppLog::Category::general().logMessage(AppLog::Level::error,
                                               "no bundled station suggestions; opening the Stations window instead");
        onboardingState_->setStationChooserCompleted();
        showStations();
        return;
    }
    // Logged only when no chooser window exists yet.
    if (windows_->window(AppWindows::Kind::stationChooser) == nullptr) {
        logNotice("station chooser resolved to set " + set->id + " for language " + language.value_or("?") +
                  " region " + region.value_or("?"));
    }
    windows_->show(AppWindows::Kind::stationChooser, kChooserFrame, [&]() -> std::unique_ptr<QWidget> {
        if (!windowContents_.stationChooser)
            return AppWindows::placeholder("Choose Stations");
        // The context carries the container, the windows' player state, all suggestions and the
        // chosen set's id.
        StationChooserWindowContext context{
            .modelContainer = modelContainer_,
            .player = *playerStateForWindows_,
            .suggestions = *suggestions,
            .selectedSetID = set->id,
            .selectedUUIDs = {},
        };
        // The set's preselected stations start in selectedUUIDs, keyed by their UUIDs.
        for (const SuggestedStation& station : set->preselectedStations())
            context.selectedUUIDs.insert(station.stationUUID);
        context.preview = heldWeakly(
            this, [](StatusBarController& self, const RadioBrowserStation& record) { self.startPreview(record); });
        context.stopPreview = heldWeakly(this, [](StatusBarController& self) { self.endPreview(); });
        // After an add, the count is logged and the chooser gives way to the Stations window with
        // no destination.
        context.didAdd = heldWeakly(this, [](StatusBarController& self, std::size_t count) {
            logNotice("station chooser added " + std::to_string(count) + " stations");
            self.openStationsFromChooser(std::nullopt);
        });
        context.addManually = heldWeakly(this, [](StatusBarController& self) {
            self.openStationsFromChooser(stations::StationsNavigation::Destination::manualAdd);
        });
        context.findMore = heldWeakly(this, [](StatusBarController& self) {
            self.openStationsFromChooser(stations::StationsNavigation::Destination::discover);
        });
        // Skipping only closes the chooser window.
        context.skip =
            heldWeakly(this, [](StatusBarController& self) { self.windows_->close(AppWindows::Kind::stationChooser); });
        return windowContents_.stationChooser(context);
    });
}

void StatusBarController::openStationsFromChooser(std::optional<stations::StationsNavigation::Destination> destination)
{
    // The chooser closes before the Stations window shows, and a destination such as manualAdd or
    // discover is posted only once it is shown.
    windows_->close(AppWindows::Kind::stationChooser);
    showStations();
    if (destination)
        stationsNavigation_->post(*destination);
}

} // namespace tovalune

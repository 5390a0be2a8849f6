/*
 * Builds the tray menu and dispatches its commands. The menu is rebuilt from a sorted station
 * fetch each time it opens. menuStations_ keeps that fetch so chosen items, which carry only a
 * persistent identifier, can be matched back to station objects. The checked station's item gains
 * a submenu from currentStationSubmenu, and the renderer routes each choice back into
 * menuItemChosen.
 */
#include <QMenu>

#include "library/model_context.h"
#include "library/radio_station.h"
#include "shell/tray/status_bar_controller.h"
#include "shell/tray/status_menu_renderer.h"

namespace tovalune {

std::vector<std::shared_ptr<RadioStation>> StatusBarController::stations() const
{
    FetchDescriptor<RadioStation> descriptor;
    descriptor.sortBy = {RadioStation::Property::sortOrder.ascending()};
    descriptor.includePendingChanges = true;
    auto fetched = modelContext_.fetch(descriptor);
    // A failed fetch yields an empty list, so the menu shows no stations rather than an error.
    if (!fetched)
        return {};
    return std::move(fetched).value();
}

void StatusBarController::rebuildMenu()
{
    menuStations_ = stations();
    std::vector<StatusMenuStation> entries;
    entries.reserve(menuStations_.size());
    for (const auto& station : menuStations_) {
        const platform::PersistentIdentifier& id = station->persistentModelID();
        // The station the user asked for counts as current even before the player reaches it. The
        // player's own station decides only when no station is wanted.
        const bool isCurrent =
            desiredPlaybackStationID_ ? *desiredPlaybackStationID_ == id : player_.isPlayingStation(*station);
        // Only the station the player is actually on gets a track title.
        entries.push_back(StatusMenuStation{
            .id = id,
            .name = station->name(),
            .isEnabled = station->isEnabled(),
            .hasPlayableStreamURL = station->hasPlayableStreamURL(),
            .isCurrent = isCurrent,
            .trackTitle = player_.currentStationID() == id ? player_.currentTrackTitle() : std::nullopt,
        });
    }
    std::vector<StatusMenuItem> items = statusMenuItems(entries);
    for (StatusMenuItem& item : items) {
        // Only checked station items get a submenu. The inner loop matches the item's identifier
        // back to the fetched station object.
        if (!item.isChecked || !item.station)
            continue;
        for (const auto& station : menuStations_) {
            if (station->persistentModelID() == *item.station)
                item.submenu = currentStationSubmenu(*station);
        }
    }
    StatusMenuRenderer::render(*menu_, items, [this](const StatusMenuItem& item) { menuItemChosen(item); });
}

void StatusBarController::statusItemClicked(platform::StatusItemClick click)
{
    // A secondary click toggles playback without opening the menu.
    if (click == platform::StatusItemClick::secondary) {
        togglePlayback();
        return;
    }
    // The menu is rebuilt as it opens (menuWillOpen), so it always shows the current state.
    statusItem_->popUpMenu(*menu_);
}

void StatusBarController::menuWillOpen()
{
    // isMenuOpen_ lets toggleRecording rebuild the menu while it is showing.
    isMenuOpen_ = true;
    rebuildMenu();
}

void StatusBarController::menuDidClose()
{
    isMenuOpen_ = false;
}

void StatusBarController::menuItemChosen(const StatusMenuItem& item)
{
    if (!item.command)
        return;
    switch (*item.command) {
    case StatusMenuCommand::selectStation:
        // An identifier no longer among the fetched stations is ignored.
        for (const auto& station : menuStations_) {
            if (item.station && station->persistentModelID() == *item.station) {
                selectStation(*station);
                return;
            }
        }
        return;
    case StatusMenuCommand::openStations:
        showStations();
        return;
    case StatusMenuCommand::openPlaybackHistory:
        showPlaybackHistory();
        return;
    case StatusMenuCommand::openSettings:
        showSettings();
        return;
    case StatusMenuCommand::openAbout:
        showAbout();
        return;
    case StatusMenuCommand::reportProblem:
        reportProblem();
        return;
    case StatusMenuCommand::quit:
        quit();
        return;
    case StatusMenuCommand::toggleRecording:
        toggleRecording();
        return;
    case StatusMenuCommand::openAppleMusic:
    case StatusMenuCommand::openSpotify:
        // An item with no link, or a link that does not parse, does nothing. The command alone
        // picks the destination passed on.
        if (item.link) {
            if (const auto url = net::Url::parse(*item.link)) {
                openTrackLink(*url, *item.command == StatusMenuCommand::openSpotify ? TrackDestination::spotify
                                                                                     : TrackDestination::appleMusic);
            }
        }
        return;
    case StatusMenuCommand::toggleFavorite:
        // Without an entry identifier, the item only beeps.
        if (item.entry)
            toggleCurrentTrackFavorite(*item.entry);
        else
            beeper_.beep();
        return;
    }
}

} // namespace tovalune

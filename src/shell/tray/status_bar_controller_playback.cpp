/*
 * Starts and stops playback for the controller. desiredPlaybackStationID_ holds the wanted
 * station, which menus and toggles consult before the player's own state. Each path clears any
 * preview return and resets auto-resume before calling the player. User-facing actions then flash
 * the icon and refresh the status item.
 */
#include "library/radio_station.h"
#include "shell/playback/station_pickers.h"
#include "shell/tray/status_bar_controller.h"

namespace tovalune {

void StatusBarController::play(const RadioStation& station)
{
    // A preview in progress is forgotten, not resumed.
    previewReturn_.clear();
    desiredPlaybackStationID_ = station.persistentModelID();
    autoResume_->resetForExplicitPlayback();
    player_.play(station);
}

void StatusBarController::stop()
{
    previewReturn_.clear();
    desiredPlaybackStationID_.reset();
    autoResume_->resetForExplicitPlayback();
    player_.stop();
}

void StatusBarController::selectStation(const RadioStation& station)
{
    // Choosing the wanted station again stops it; when no station is wanted, choosing the playing
    // station stops it.
    const bool stops = desiredPlaybackStationID_ ? *desiredPlaybackStationID_ == station.persistentModelID()
                                                 : player_.isPlayingStation(station);
    if (stops)
        stop();
    else
        play(station);
    refreshStatusItem();
}

void StatusBarController::togglePlayback()
{
    // A wanted station counts even when the player does not yet report playing.
    if (desiredPlaybackStationID_ || player_.isPlaying()) {
        stop();
        flashIcon("pause.fill", "Paused");
    } else if (const auto station = stationToResume(stations(), desiredPlaybackStationID_, player_.lastStationID())) {
        play(*station);
        flashIcon("play.fill", "Playing");
    } else {
        beeper_.beep();
    }
    refreshStatusItem();
}

void StatusBarController::handleRemotePlay()
{
    // When the player is already playing, only the icon flashes.
    if (!player_.isPlaying()) {
        const auto station = stationToResume(stations(), desiredPlaybackStationID_, player_.lastStationID());
        if (!station) {
            beeper_.beep();
            return;
        }
        play(*station);
    }
    flashIcon("play.fill", "Playing");
    refreshStatusItem();
}

void StatusBarController::handleRemotePause()
{
    if (!desiredPlaybackStationID_ && !player_.isPlaying())
        return;
    stop();
    flashIcon("pause.fill", "Paused");
    refreshStatusItem();
}

} // namespace tovalune

/*
 * Adapts the run's StationPlayer to the StationPlayerState interface that the station windows
 * read. Each getter asks the player at the moment of the call. The player's status signal and its
 * current-station signal both re-emit as changed, so a view rereads its values after either one.
 */
#include "shell/windows/player_state_for_windows.h"

namespace tovalune {

PlayerStateForWindows::PlayerStateForWindows(StationPlayer& player, QObject* parent)
    : stations::StationPlayerState(parent), player_(player)
{
    // Both player signals feed the single changed signal, so a view cannot tell which value moved.
    connect(&player_, &StationPlayer::playbackStatusChanged, this, &StationPlayerState::changed);
    connect(&player_, &StationPlayer::currentStationIDChanged, this, &StationPlayerState::changed);
}

std::optional<platform::PersistentIdentifier> PlayerStateForWindows::currentStationID() const
{
    return player_.currentStationID();
}

bool PlayerStateForWindows::isPlaying() const
{
    return player_.isPlaying();
}

bool PlayerStateForWindows::isPreviewing() const
{
    return player_.isPreviewing();
}

std::optional<std::string> PlayerStateForWindows::currentStationName() const
{
    return player_.currentStationName();
}

std::optional<std::string> PlayerStateForWindows::currentStreamURL() const
{
    return player_.currentStreamURL();
}

PlaybackStatus PlayerStateForWindows::playbackStatus() const
{
    return player_.playbackStatus();
}

} // namespace tovalune

#pragma once

// The run's StationPlayer as the station windows read it.

#include "shell/playback/station_player.h"
#include "stations/station_player_state.h"

namespace tovalune {

class PlayerStateForWindows final : public stations::StationPlayerState {
    Q_OBJECT

public:
    // `player` must outlive this object.
    explicit PlayerStateForWindows(StationPlayer& player, QObject* parent = nullptr);

    std::optional<platform::PersistentIdentifier> currentStationID() const override;
    bool isPlaying() const override;
    bool isPreviewing() const override;
    std::optional<std::string> currentStationName() const override;
    std::optional<std::string> currentStreamURL() const override;
    PlaybackStatus playbackStatus() const override;

private:
    StationPlayer& player_;
};

} // namespace tovalune

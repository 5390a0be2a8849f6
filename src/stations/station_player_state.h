#pragma once

// What the station windows read of the run's player, and a signal when any of it changed.
// The shell adapts its player to it; tests use a fake. Main thread only.

#include <QObject>

#include <optional>
#include <string>

#include "platform/store/persistent_identifier.h"
#include "playback/player/playback_status.h"

namespace tovalune::stations {

class StationPlayerState : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~StationPlayerState() override = default;

    // The stored station playing now; none for a preview and when nothing plays.
    virtual std::optional<platform::PersistentIdentifier> currentStationID() const = 0;
    // The player's own flag: set from the start of playback, also while it connects.
    virtual bool isPlaying() const = 0;
    // A directory record plays without being stored.
    virtual bool isPreviewing() const = 0;
    virtual std::optional<std::string> currentStationName() const = 0;
    // The address the player plays now, as it was handed over.
    virtual std::optional<std::string> currentStreamURL() const = 0;
    virtual PlaybackStatus playbackStatus() const = 0;

    // Audio plays: the status is `playing`. The windows show "Playing" only then, and
    // "Connecting or buffering" while the player connects or waits.
    bool isAudioPlaying() const { return playbackStatus().statusCase() == PlaybackStatus::Case::playing; }

Q_SIGNALS:
    void changed();
};

}  // namespace tovalune::stations

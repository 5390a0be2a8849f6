#pragma once

// What the application delegate uses of the status-bar controller: its start, and the
// commands that responses to desktop notifications lead to. Main thread only.

#include <optional>
#include <string>

#include "platform/store/persistent_identifier.h"

namespace tovalune {

class PlaybackHistoryNavigation;

class StatusBarCommands {
public:
    // The service a song link leads to.
    enum class TrackDestination { appleMusic, spotify };

    virtual ~StatusBarCommands() = default;

    // Runs once, right after construction.
    virtual void start() = 0;

    // Shows a saved recording (one plain file name in the recordings folder) in the file
    // manager. `activationToken` (from the notification's action) lets it come to the front.
    virtual void revealRecording(const std::string& fileName, const std::optional<std::string>& activationToken) = 0;
    // The history entry whose notification identifier is `identifier`.
    virtual std::optional<platform::PersistentIdentifier> playedTrack(const std::string& identifier) = 0;
    virtual PlaybackHistoryNavigation& playbackHistoryNavigation() = 0;
    virtual void showPlaybackHistory() = 0;
    // The song of the entry with that notification identifier, opened at `destination`, with
    // the notification action's token for the opened application.
    virtual void openTrack(const std::optional<std::string>& identifier, TrackDestination destination,
                           const std::optional<std::string>& activationToken) = 0;
    virtual void addTrackToFavorites(const std::optional<std::string>& identifier) = 0;
};

} // namespace tovalune

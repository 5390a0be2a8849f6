#pragma once

// What the player is doing, as the menu bar, the windows and Now Playing show it.
// Two statuses are equal when they are the same case with equal texts.

#include <string>
#include <string_view>

namespace tovalune {

class PlaybackStatus {
public:
    enum class Case {
        connecting,  // started, or the platform player is paused or in another state
        playing,     // audio is playing
        waiting,     // buffering: waiting to play, or playback stalled
        failed,      // playback ended with an error
        stopped,     // nothing plays
    };

    // stopped
    PlaybackStatus() = default;

    static PlaybackStatus connecting(std::string stationName);
    static PlaybackStatus playing(std::string stationName);
    static PlaybackStatus waiting(std::string stationName);
    // `message` is the text shown to the user.
    static PlaybackStatus failed(std::string stationName, std::string message);
    static PlaybackStatus stopped();

    Case statusCase() const { return case_; }
    // Empty for stopped.
    const std::string& stationName() const { return stationName_; }
    // The failure's message; empty for the other cases.
    const std::string& message() const { return message_; }

    // The status item's tool tip, e.g. "Tovalune — connecting to Jazz".
    std::string statusItemToolTip() const;

    friend bool operator==(const PlaybackStatus&, const PlaybackStatus&) = default;

private:
    PlaybackStatus(Case statusCase, std::string stationName, std::string message);

    Case case_ = Case::stopped;
    std::string stationName_;
    std::string message_;
};

// "connecting", "playing", "waiting", "failed", "stopped" (for logs and tests).
std::string_view caseName(PlaybackStatus::Case statusCase);

}  // namespace tovalune

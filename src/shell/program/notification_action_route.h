#pragma once

// What a response to one of our desktop notifications does: the routing table of the
// application delegate as a plain function, and the step that carries a route out on the
// status-bar controller.

#include <optional>
#include <string>
#include <string_view>

#include "shell/tray/status_bar_commands.h"

namespace tovalune {

// Action identifiers of the notifications' buttons.
inline constexpr std::string_view kRevealRecordingActionIdentifier =
    "io.quorvane.Sorrelkin.notification.recording.reveal";
inline constexpr std::string_view kAppleMusicActionIdentifier = "io.quorvane.Sorrelkin.notification.apple-music";
inline constexpr std::string_view kSpotifyActionIdentifier = "io.quorvane.Sorrelkin.notification.spotify";
inline constexpr std::string_view kFavoriteActionIdentifier = "io.quorvane.Sorrelkin.notification.favorite";

// One response, as read from the notification and what was attached to it.
struct PendingNotificationAction {
    std::string identifier{};
    std::optional<std::string> trackIdentifier{};
    std::optional<std::string> recordingFilename{};
    bool isRecordingNotification = false;
    // The server's token for bringing the application the action opens to the front.
    std::optional<std::string> activationToken{};

    friend bool operator==(const PendingNotificationAction&, const PendingNotificationAction&) = default;
};

struct NotificationRoute {
    enum class Kind { none, revealRecording, showPlaybackHistory, openTrack, addTrackToFavorites };

    Kind kind = Kind::none;
    // revealRecording: the file name (always one plain file name).
    std::string recordingFilename{};
    // showPlaybackHistory, openTrack, addTrackToFavorites.
    std::optional<std::string> trackIdentifier{};
    // openTrack.
    StatusBarCommands::TrackDestination destination = StatusBarCommands::TrackDestination::appleMusic;
    // revealRecording, openTrack: handed to the file manager or the opened application.
    std::optional<std::string> activationToken{};

    friend bool operator==(const NotificationRoute&, const NotificationRoute&) = default;
};

// Exact comparisons of the action identifier, by the kind of notification. A recording file
// name that is not one plain file name counts as absent.
NotificationRoute routeNotificationAction(const PendingNotificationAction& action);

// Carries `route` out. Showing the history for a song first asks the window to focus the
// song's entry when that entry still exists.
void performNotificationRoute(const NotificationRoute& route, StatusBarCommands& commands);

} // namespace tovalune

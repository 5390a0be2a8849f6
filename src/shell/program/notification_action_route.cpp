/*
 * Turns a notification response into a route and carries the route out on the status-bar commands.
 * routeNotificationAction picks a recording or song table by the response's kind and compares the
 * action identifier exactly. performNotificationRoute then calls the matching command. An
 * unrecognised response gives the empty route, which does nothing.
 */
#include "shell/program/notification_action_route.h"

#include "platform/desktop/notification_response.h"
#include "history/playback_history_navigation.h"

namespace tovalune {

namespace {

using Kind = NotificationRoute::Kind;
using TrackDestination = StatusBarCommands::TrackDestination;

NotificationRoute recordingRoute(const PendingNotificationAction& action)
{
    // A recording notification opens its file on the default click or on the reveal button.
    const bool opensFile = action.identifier == platform::kDefaultNotificationActionIdentifier ||
                           action.identifier == kRevealRecordingActionIdentifier;
    // A missing file name, or one that is not a plain file name, yields the empty route.
    if (!opensFile || !action.recordingFilename || !platform::isPlainFileName(*action.recordingFilename))
        return {};
    return NotificationRoute{.kind = Kind::revealRecording,
                             .recordingFilename = *action.recordingFilename,
                             .activationToken = action.activationToken};
}

NotificationRoute songRoute(const PendingNotificationAction& action)
{
    // The track identifier is carried by every song route, even when it is absent.
    NotificationRoute route{.trackIdentifier = action.trackIdentifier};
    if (action.identifier == platform::kDefaultNotificationActionIdentifier) {
        route.kind = Kind::showPlaybackHistory;
    } else if (action.identifier == kAppleMusicActionIdentifier) {
        route.kind = Kind::openTrack;
        route.destination = TrackDestination::appleMusic;
        // Only routes that open another application carry the activation token.
        route.activationToken = action.activationToken;
    } else if (action.identifier == kSpotifyActionIdentifier) {
        route.kind = Kind::openTrack;
        route.destination = TrackDestination::spotify;
        route.activationToken = action.activationToken;
    } else if (action.identifier == kFavoriteActionIdentifier) {
        route.kind = Kind::addTrackToFavorites;
    } else {
        // An unknown button on a song notification yields the empty route.
        return {};
    }
    return route;
}

} // namespace

NotificationRoute routeNotificationAction(const PendingNotificationAction& action)
{
    return action.isRecordingNotification ? recordingRoute(action) : songRoute(action);
}

void performNotificationRoute(const NotificationRoute& route, StatusBarCommands& commands)
{
    switch (route.kind) {
    case Kind::none:
        return;
    case Kind::revealRecording:
        commands.revealRecording(route.recordingFilename, route.activationToken);
        return;
    case Kind::showPlaybackHistory:
        // The focus request is posted before the window is shown, so the window can find it. An
        // entry that no longer exists just opens the window unfocused.
        if (route.trackIdentifier) {
            if (auto entryID = commands.playedTrack(*route.trackIdentifier)) {
                commands.playbackHistoryNavigation().post(*entryID);
            }
        }
        commands.showPlaybackHistory();
        return;
    case Kind::openTrack:
        commands.openTrack(route.trackIdentifier, route.destination, route.activationToken);
        return;
    case Kind::addTrackToFavorites:
        commands.addTrackToFavorites(route.trackIdentifier);
        return;
    }
}

} // namespace tovalune

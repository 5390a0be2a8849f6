/*
 * Checks routeNotificationAction against a table of cases. Each RouteCase pairs a pending action,
 * built by recording() or song(), with the route it should yield, built by reveal(), forTrack() or
 * kNothing. The single parameterized test compares the two with EXPECT_EQ. The cases expect a
 * recording notification to reveal only a bare file name, from its body or its reveal button, and
 * to do nothing otherwise. A song notification's body, store buttons and favorite button each map
 * to their own route, and every other identifier maps to nothing.
 */
#include <gtest/gtest.h>

#include "shell/program/notification_action_route.h"

namespace tovalune {
namespace {

using Kind = NotificationRoute::Kind;
using Destination = StatusBarCommands::TrackDestination;

// One row of the table; `name` becomes the generated test's suffix through the lambda given to
// INSTANTIATE_TEST_SUITE_P, so each name must be unique and made only of letters, digits and
// underscores.
struct RouteCase {
    std::string name;
    PendingNotificationAction action;
    NotificationRoute expected;
};

// Makes GoogleTest print a failing case by its name instead of the struct's raw bytes.
void PrintTo(const RouteCase& routeCase, std::ostream* out)
{
    *out << routeCase.name;
}

class RouteNotificationAction : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteNotificationAction, FollowsTheTable)
{
    EXPECT_EQ(routeNotificationAction(GetParam().action), GetParam().expected);
}

// Every recording action carries track "T1", so only the identifier and the file name vary between
// recording cases.
PendingNotificationAction recording(std::string identifier, std::optional<std::string> file)
{
    return {.identifier = std::move(identifier), .trackIdentifier = "T1", .recordingFilename = std::move(file),
            .isRecordingNotification = true};
}

PendingNotificationAction song(std::string identifier, std::optional<std::string> track = "T1")
{
    // A song notification never acts on a file name, even when one is attached.
    return {.identifier = std::move(identifier), .trackIdentifier = std::move(track),
            .recordingFilename = "x.mp3", .isRecordingNotification = false};
}

// Only the kind and the file name are set; every other field of the expected route keeps its
// default.
NotificationRoute reveal(std::string file)
{
    return {.kind = Kind::revealRecording, .recordingFilename = std::move(file)};
}

// The defaults match song(): with a kind alone, for example forTrack(Kind::showPlaybackHistory),
// the expected route holds track "T1" and the appleMusic destination even though that route opens
// no store.
NotificationRoute forTrack(Kind kind, std::optional<std::string> track = "T1",
                           Destination destination = Destination::appleMusic)
{
    return {.kind = kind, .trackIdentifier = std::move(track), .destination = destination};
}

// A route with every field at its default, expected from each refused or ignored action.
const NotificationRoute kNothing{};

// The lambda names each instance Table/RouteNotificationAction.FollowsTheTable/<name>, for example
// .../RecordingDotDotIsRefused.
INSTANTIATE_TEST_SUITE_P(
    Table, RouteNotificationAction,
    ::testing::Values(
        RouteCase{"RecordingBodyReveals", recording("default", "Jazz 2024-05-01.mp3"), reveal("Jazz 2024-05-01.mp3")},
        RouteCase{"RecordingRevealButtonReveals",
                  recording("io.quorvane.Sorrelkin.notification.recording.reveal", "a.ogg"), reveal("a.ogg")},
        RouteCase{"RecordingWithoutFileDoesNothing", recording("default", std::nullopt), kNothing},
        RouteCase{"RecordingPathIsRefused", recording("default", "../../.bashrc"), kNothing},
        RouteCase{"RecordingDotDotIsRefused", recording("default", ".."), kNothing},
        RouteCase{"RecordingAbsolutePathIsRefused", recording("default", "/etc/passwd"), kNothing},
        RouteCase{"RecordingOtherActionDoesNothing",
                  recording("io.quorvane.Sorrelkin.notification.apple-music", "a.mp3"), kNothing},
        RouteCase{"RecordingIdentifierCaseCounts",
                  recording("io.quorvane.Sorrelkin.notification.Recording.Reveal", "a.mp3"), kNothing},
        RouteCase{"SongBodyShowsHistory", song("default"), forTrack(Kind::showPlaybackHistory)},
        RouteCase{"SongBodyWithoutEntryStillShowsHistory", song("default", std::nullopt),
                  forTrack(Kind::showPlaybackHistory, std::nullopt)},
        RouteCase{"SongAppleMusic", song("io.quorvane.Sorrelkin.notification.apple-music"),
                  forTrack(Kind::openTrack, "T1", Destination::appleMusic)},
        RouteCase{"SongSpotify", song("io.quorvane.Sorrelkin.notification.spotify"),
                  forTrack(Kind::openTrack, "T1", Destination::spotify)},
        RouteCase{"SongFavorite", song("io.quorvane.Sorrelkin.notification.favorite"),
                  forTrack(Kind::addTrackToFavorites)},
        RouteCase{"SongRevealButtonDoesNothing", song("io.quorvane.Sorrelkin.notification.recording.reveal"),
                  kNothing},
        RouteCase{"SongDismissalDoesNothing", song("dismiss"), kNothing},
        RouteCase{"SongEmptyIdentifierDoesNothing", song(""), kNothing}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return info.param.name; });

} // namespace
} // namespace tovalune

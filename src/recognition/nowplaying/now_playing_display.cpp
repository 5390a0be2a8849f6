/*
 * Maps a playback status to what the system Now Playing display shows. nowPlayingDisplay picks the
 * row and the state, shownStationName applies the same stopped rule to the station name, and
 * nowPlayingInfo builds the published item from a row chosen by the caller.
 */
#include "recognition/nowplaying/now_playing_display.h"

#include <algorithm>
#include <utility>

namespace tovalune::recognition {

using platform::NowPlayingPlaybackState;

NowPlayingDisplay nowPlayingDisplay(const NowPlayingInput& input)
{
    const PlaybackStatus& status = input.playbackStatus;
    const std::string& name = status.stationName();
    // Only playing gets rate 1. Connecting and buffering show paused at rate 0, and a failure
    // shows its message as the subtitle with a stopped state.
    switch (status.statusCase()) {
    case PlaybackStatus::Case::connecting:
        return {NowPlayingRow{name, std::string(kConnectingSubtitle), 0.0}, NowPlayingPlaybackState::paused};
    case PlaybackStatus::Case::playing:
        return {NowPlayingRow{name, std::string(kLiveRadioSubtitle), 1.0}, NowPlayingPlaybackState::playing};
    case PlaybackStatus::Case::waiting:
        return {NowPlayingRow{name, std::string(kBufferingSubtitle), 0.0}, NowPlayingPlaybackState::paused};
    case PlaybackStatus::Case::failed:
        return {NowPlayingRow{name, status.message(), 0.0}, NowPlayingPlaybackState::stopped};
    case PlaybackStatus::Case::stopped:
        break;
    }
    // When stopped with a remembered station, a paused row with the Stopped subtitle is kept. With
    // no remembered station the row is empty, which clears the display.
    if (input.lastStationName)
        return {NowPlayingRow{*input.lastStationName, std::string(kStoppedSubtitle), 0.0},
                NowPlayingPlaybackState::paused};
    return {std::nullopt, NowPlayingPlaybackState::stopped};
}

std::optional<std::string> shownStationName(const NowPlayingInput& input)
{
    if (input.playbackStatus.statusCase() == PlaybackStatus::Case::stopped)
        return input.lastStationName;
    return input.playbackStatus.stationName();
}

platform::NowPlayingInfo nowPlayingInfo(const NowPlayingInput& input, const NowPlayingRow& row,
                                        std::string_view appName, std::chrono::system_clock::time_point now,
                                        std::shared_ptr<const platform::NowPlayingArtwork> artwork)
{
    platform::NowPlayingInfo info;
    // With a song title, the station moves to the artist line. Without one, the app name fills it.
    if (input.currentTrackTitle) {
        info.title = *input.currentTrackTitle;
        info.artist = row.stationName;
    } else {
        info.title = row.stationName;
        info.artist = std::string(appName);
    }
    info.albumTitle = row.subtitle;
    info.isLiveStream = true;
    // Elapsed time is clamped at 0, so a start time later than now gives 0. Without a start time
    // the field keeps its default.
    if (input.playbackStartedAt)
        info.elapsedPlaybackTime =
            std::max(std::chrono::duration<double>(now - *input.playbackStartedAt).count(), 0.0);
    info.playbackRate = row.rate;
    info.defaultPlaybackRate = 1;
    info.artwork = std::move(artwork);
    return info;
}

} // namespace tovalune::recognition

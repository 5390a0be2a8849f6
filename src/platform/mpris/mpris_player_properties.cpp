/*
 * Maps the program's playback state to MPRIS status text, lists which D-Bus property names differ
 * between two property snapshots, and decides whether new now-playing info continues the shown
 * track. These are pure functions over plain values; the caller keeps the before and after
 * snapshots.
 */
#include "platform/mpris/mpris_player_properties.h"

namespace tovalune::platform {

std::string_view mprisPlaybackStatus(NowPlayingPlaybackState state)
{
    switch (state) {
    case NowPlayingPlaybackState::playing:
        return "Playing";
    case NowPlayingPlaybackState::paused:
        return "Paused";
    case NowPlayingPlaybackState::stopped:
        // Breaking out instead of returning lets the final return also cover a value outside the
        // enumerators.
        break;
    }
    return "Stopped";
}

std::vector<std::string_view> changedPlayerProperties(const MprisPlayerProperties& before,
                                                      const MprisPlayerProperties& after)
{
    // The order of the checks fixes the order of the names: if only the status and CanPause
    // changed, the result is {"PlaybackStatus", "CanPause"}.
    std::vector<std::string_view> names;
    if (before.playbackStatus != after.playbackStatus)
        names.push_back("PlaybackStatus");
    // Compares the whole optional, so going from none to some, or a change in any field including
    // trackId or artUrl, reports Metadata.
    if (before.metadata != after.metadata)
        names.push_back("Metadata");
    if (before.canPlay != after.canPlay)
        names.push_back("CanPlay");
    if (before.canPause != after.canPause)
        names.push_back("CanPause");
    if (before.canGoNext != after.canGoNext)
        names.push_back("CanGoNext");
    if (before.canGoPrevious != after.canGoPrevious)
        names.push_back("CanGoPrevious");
    return names;
}

bool isSameTrack(const std::optional<MprisMetadata>& shown, const NowPlayingInfo& next)
{
    // Only title and artist decide; album or artwork changes keep the track, and with nothing
    // shown the answer is always false.
    return shown && shown->title == next.title && shown->artist == next.artist;
}

} // namespace tovalune::platform

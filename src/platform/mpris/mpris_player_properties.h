#pragma once

// The changeable properties of the MPRIS player interface as plain values, so that what
// changed between two announcements can be computed exactly. Properties that never change
// (rates, CanSeek, CanControl, Volume) live in the adaptor.

#include "platform/mpris/now_playing_center.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovalune::platform {

struct MprisMetadata {
    // A D-Bus object path of our own, never built from the texts.
    std::string trackId;
    std::string title;
    std::string artist;
    std::string album;
    // A file:// URL; empty without artwork.
    std::string artUrl;

    friend bool operator==(const MprisMetadata&, const MprisMetadata&) = default;
};

struct MprisPlayerProperties {
    std::string playbackStatus = "Stopped";
    // None is shown as an empty metadata map.
    std::optional<MprisMetadata> metadata;
    bool canPlay = false;
    bool canPause = false;
    bool canGoNext = false;
    bool canGoPrevious = false;

    friend bool operator==(const MprisPlayerProperties&, const MprisPlayerProperties&) = default;
};

// "Playing", "Paused" or "Stopped".
std::string_view mprisPlaybackStatus(NowPlayingPlaybackState state);

// D-Bus names of the properties whose values differ, in a fixed order.
std::vector<std::string_view> changedPlayerProperties(const MprisPlayerProperties& before,
                                                      const MprisPlayerProperties& after);

// A new item gets a new track id; a new subtitle or artwork for the same one does not.
bool isSameTrack(const std::optional<MprisMetadata>& shown, const NowPlayingInfo& next);

} // namespace tovalune::platform

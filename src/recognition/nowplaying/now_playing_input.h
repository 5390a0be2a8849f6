#pragma once

// The player's published state as the Now Playing publisher reads it: a snapshot taken at
// every update, so the publisher's logic runs on plain values.

#include "net/url.h"
#include "playback/player/playback_status.h"

#include <chrono>
#include <optional>
#include <string>

namespace tovalune::recognition {

struct NowPlayingInput {
    PlaybackStatus playbackStatus;
    std::optional<std::string> lastStationName;
    std::optional<std::chrono::system_clock::time_point> playbackStartedAt;
    std::optional<std::string> currentTrackTitle;
    std::optional<net::Url> currentTrackArtworkURL;
    // A directory preview plays: the shown station is not a stored one.
    bool isPreviewing = false;
};

} // namespace tovalune::recognition

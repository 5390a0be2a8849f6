#pragma once

// What the Now Playing display shows for a player state: the row (station, subtitle, rate)
// or nothing, and the playback state; and the item built from that row.

#include "platform/mpris/now_playing_center.h"
#include "recognition/nowplaying/now_playing_input.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovalune::recognition {

struct NowPlayingRow {
    std::string stationName;
    std::string subtitle;
    double rate = 0;
};

struct NowPlayingDisplay {
    // None clears the display.
    std::optional<NowPlayingRow> row;
    platform::NowPlayingPlaybackState state = platform::NowPlayingPlaybackState::stopped;
};

// Subtitles shown under the title.
inline constexpr std::string_view kConnectingSubtitle = "Connecting";
inline constexpr std::string_view kLiveRadioSubtitle = "Live Radio";
inline constexpr std::string_view kBufferingSubtitle = "Buffering";
inline constexpr std::string_view kStoppedSubtitle = "Stopped";

NowPlayingDisplay nowPlayingDisplay(const NowPlayingInput& input);

// The station named by the status, or the last station while stopped.
std::optional<std::string> shownStationName(const NowPlayingInput& input);

// The song title over the station name, or the station over `appName` without a song.
platform::NowPlayingInfo nowPlayingInfo(const NowPlayingInput& input, const NowPlayingRow& row,
                                        std::string_view appName, std::chrono::system_clock::time_point now,
                                        std::shared_ptr<const platform::NowPlayingArtwork> artwork);

} // namespace tovalune::recognition

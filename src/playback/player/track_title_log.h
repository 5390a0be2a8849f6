#pragma once

// The "track title" log line the player writes for each applied title change:
//   track title station=Jazz change=ended source=recognition title=- announced=- artworkURL=-

#include <optional>
#include <string>

#include "library/track_title_source.h"
#include "net/url.h"
#include "recognition/matching/now_playing_resolver.h"

namespace tovalune {

struct TrackTitleLogFields {
    std::optional<std::string> stationName;
    recognition::NowPlayingResolver::Change change = recognition::NowPlayingResolver::Change::newSong;
    TrackTitleSource source = TrackTitleSource::stationMetadata;
    std::optional<std::string> title;
    std::optional<std::string> announcedTitle;
    std::optional<net::Url> artworkURL;
};

// Absent values are written as "-"; the source as "recognition" or "station".
std::string trackTitleLogLine(const TrackTitleLogFields& fields);

}  // namespace tovalune

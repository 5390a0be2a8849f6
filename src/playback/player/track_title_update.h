#pragma once

// One published title change of a stored station, as the player announces it to the
// history, the menu, Now Playing and song-change notifications. A plain value.

#include <chrono>
#include <optional>
#include <string>

#include "library/recognized_track.h"
#include "library/station_metadata_source.h"
#include "library/track_title_source.h"
#include "net/url.h"
#include "platform/store/persistent_identifier.h"
#include "recognition/matching/now_playing_resolver.h"

namespace tovalune {

struct TrackTitleUpdate {
    // The station playing when the update was built.
    platform::PersistentIdentifier stationID;
    // The song's display title; absent when the song ended.
    std::optional<std::string> title;
    // Wall-clock time when the update was built.
    std::chrono::system_clock::time_point observedAt;
    // The song's source; for an ended song, the source of the event that ended it.
    TrackTitleSource source = TrackTitleSource::stationMetadata;
    // How the station has published titles in this playback so far.
    StationMetadataSource metadataSource = StationMetadataSource::unknown;
    // The recognised song's artwork; absent without a recognised song.
    std::optional<net::Url> artworkURL;
    std::optional<RecognizedTrack> recognizedTrack;
    // What the station announced for this song.
    std::optional<std::string> announcedTitle;
    recognition::NowPlayingResolver::Change change = recognition::NowPlayingResolver::Change::newSong;

    friend bool operator==(const TrackTitleUpdate&, const TrackTitleUpdate&) = default;
};

}  // namespace tovalune

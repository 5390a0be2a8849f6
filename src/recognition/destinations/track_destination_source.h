#pragma once

// The two kinds of song a link can be made for: a playback-history entry and the song
// playing now. Links need only the song's display title, artist and title.

#include <optional>
#include <string>

#include "net/url.h"

namespace tovalune {
class PlayedTrack;
}

namespace tovalune::recognition {

// What a link needs of a song.
struct TrackDestinationSource {
  std::string displayTitle;
  std::optional<std::string> artist;
  std::optional<std::string> title;

  friend bool operator==(const TrackDestinationSource&, const TrackDestinationSource&) = default;
};

// The song playing now, as the shell builds it from the player's current title and its
// recognised track (artist, title and link come from that track; without one, only the
// title is set and the song is not verified).
struct CurrentTrackDestination {
  std::string displayTitle;
  std::optional<std::string> artist;
  std::optional<std::string> title;
  std::optional<net::Url> appleMusicURL;
  // Only a song the recogniser identified may be searched for.
  bool isVerifiedSong = false;

  friend bool operator==(const CurrentTrackDestination&, const CurrentTrackDestination&) = default;
};

TrackDestinationSource destinationSource(const PlayedTrack& entry);
TrackDestinationSource destinationSource(const CurrentTrackDestination& song);

}  // namespace tovalune::recognition

/*
 * Copies the display title, artist and title out of either kind of song into the one shape the
 * link builders read.
 */
#include "recognition/destinations/track_destination_source.h"

#include "library/played_track.h"

namespace tovalune::recognition {

TrackDestinationSource destinationSource(const PlayedTrack& entry) {
  return {entry.displayTitle(), entry.artist(), entry.title()};
}

TrackDestinationSource destinationSource(const CurrentTrackDestination& song) {
  return {song.displayTitle, song.artist, song.title};
}

}  // namespace tovalune::recognition

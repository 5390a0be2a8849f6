/*
 * Builds a PlayedTrack for a test from one EntrySpec, in which every field has a default, so a
 * test names only the fields it checks. entry() passes the identity fields to PlayedTrack::make,
 * then sets the favourite date, announced title and three URL strings through their setters. The
 * track is returned without being inserted, so callers add it to a context themselves.
 */
#pragma once

// Helpers of the history tests: entries made in one call.

#include <memory>
#include <optional>
#include <string>

#include "library/played_track.h"

namespace tovalune::test {

struct EntrySpec {
  std::string displayTitle = "Song";
  std::optional<std::string> artist{};
  std::optional<std::string> title{};
  std::string stationName = "Radio X";
  // Defaults to kDistantPast, so a test that leaves the date out need not pick one.
  StoreDate firstHeardAt = kDistantPast;
  std::int64_t sequenceNumber = 0;
  TrackTitleSource source = TrackTitleSource::stationMetadata;
  std::optional<std::string> isrc{};
  std::optional<std::string> appleMusicID{};
  std::optional<std::string> shazamID{};
  std::optional<std::string> deviceName{};
  std::optional<StoreDate> favoritedAt{};
  std::optional<std::string> announcedTitle{};
  std::optional<std::string> appleMusicURL{};
  std::optional<std::string> artworkURL{};
  std::optional<std::string> stationFaviconURL{};
};

inline std::shared_ptr<PlayedTrack> entry(EntrySpec spec) {
  auto track = PlayedTrack::make(PlayedTrack::Fields{
      .displayTitle = spec.displayTitle,
      .artist = spec.artist,
      .title = spec.title,
      .stationName = spec.stationName,
      .firstHeardAt = spec.firstHeardAt,
      .sequenceNumber = spec.sequenceNumber,
      .source = spec.source,
      .appleMusicID = spec.appleMusicID,
      .isrc = spec.isrc,
      .shazamID = spec.shazamID,
      .deviceName = spec.deviceName,
  });
  // These fields are not among make's Fields, so they can only be set once the track exists.
  track->setFavoritedAt(spec.favoritedAt);
  track->setAnnouncedTitle(spec.announcedTitle);
  track->setAppleMusicURLString(spec.appleMusicURL);
  track->setArtworkURLString(spec.artworkURL);
  track->setStationFaviconURLString(spec.stationFaviconURL);
  return track;
}

}  // namespace tovalune::test

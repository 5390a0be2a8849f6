#pragma once

// Recognised tracks for the matching tests: only the fields the rules read.

#include <optional>
#include <string>

#include "library/recognized_track.h"

namespace tovalune::recognition::testing {

struct TrackFields {
  std::optional<std::string> artist;
  std::string title;
  std::optional<std::string> isrc = std::nullopt;
  std::optional<std::string> shazamID = std::nullopt;
};

// The display title joins artist and title with " - ", as the recogniser builds it.
inline RecognizedTrack makeTrack(const TrackFields& fields) {
  const std::string displayTitle =
      fields.artist && !fields.artist->empty() ? *fields.artist + " - " + fields.title : fields.title;
  return RecognizedTrack{.displayTitle = displayTitle,
                         .artist = fields.artist,
                         .title = fields.title,
                         .artworkURL = std::nullopt,
                         .appleMusicID = std::nullopt,
                         .appleMusicURL = std::nullopt,
                         .isrc = fields.isrc,
                         .shazamID = fields.shazamID,
                         .genres = {}};
}

}  // namespace tovalune::recognition::testing

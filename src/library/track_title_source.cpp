/*
 * Maps each title source to its stored text and back; parsing only finds cases listed in
 * kAllTrackTitleSources.
 */
#include "library/track_title_source.h"

namespace tovalune {

std::string_view rawValue(TrackTitleSource source) {
  switch (source) {
    case TrackTitleSource::stationMetadata:
      return "stationMetadata";
    case TrackTitleSource::recognized:
      return "recognized";
  }
  // Reached only for a value outside the two enumerators, which falls back to the first case's
  // text.
  return "stationMetadata";
}

std::optional<TrackTitleSource> trackTitleSource(std::string_view text) {
  for (const auto source : kAllTrackTitleSources) {
    if (rawValue(source) == text) return source;
  }
  return std::nullopt;
}

}  // namespace tovalune

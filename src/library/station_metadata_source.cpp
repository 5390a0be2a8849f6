/*
 * Maps each metadata-source case to its stored text and back, the reverse by searching all cases
 * for an exact match.
 */
#include "library/station_metadata_source.h"

namespace tovalune {

std::string_view rawValue(StationMetadataSource source) {
  switch (source) {
    case StationMetadataSource::unknown:
      return "unknown";
    case StationMetadataSource::none:
      return "none";
    case StationMetadataSource::icy:
      return "icy";
    case StationMetadataSource::timed:
      return "timed";
  }
  // Reached only for a value outside the four enumerators, which is then stored as "unknown".
  return "unknown";
}

std::optional<StationMetadataSource> stationMetadataSource(std::string_view text) {
  for (const auto source : kAllStationMetadataSources) {
    // The match is exact and case-sensitive, so "ICY" gives none.
    if (rawValue(source) == text) return source;
  }
  return std::nullopt;
}

}  // namespace tovalune

#pragma once

// How a station publishes song titles, stored by its raw text.

#include <array>
#include <optional>
#include <string_view>

namespace tovalune {

enum class StationMetadataSource { unknown, none, icy, timed };

inline constexpr std::array<StationMetadataSource, 4> kAllStationMetadataSources{
    StationMetadataSource::unknown, StationMetadataSource::none, StationMetadataSource::icy,
    StationMetadataSource::timed};

// "unknown", "none", "icy", "timed".
std::string_view rawValue(StationMetadataSource source);
// The case with exactly this raw value (letter case counts); none for any other text.
std::optional<StationMetadataSource> stationMetadataSource(std::string_view rawValue);

}  // namespace tovalune

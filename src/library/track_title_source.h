#pragma once

// Where the title of a history entry came from, stored by its raw text.

#include <array>
#include <optional>
#include <string_view>

namespace tovalune {

enum class TrackTitleSource { stationMetadata, recognized };

inline constexpr std::array<TrackTitleSource, 2> kAllTrackTitleSources{TrackTitleSource::stationMetadata,
                                                                       TrackTitleSource::recognized};

// "stationMetadata", "recognized".
std::string_view rawValue(TrackTitleSource source);
// The case with exactly this raw value; none for any other text.
std::optional<TrackTitleSource> trackTitleSource(std::string_view rawValue);

}  // namespace tovalune

#pragma once

// What a station-list row shows of a stored station, as texts: the second and third
// lines of its details and its warning marker.

#include <optional>
#include <string>

namespace tovalune {
class RadioStation;
}

namespace tovalune::stations {

// The location summary; else the stored address untrimmed; else "No stream URL".
std::string stationLocationLine(const RadioStation& station);
// The technical summary (when there is one) and the track-info text, joined with " · ".
std::string stationTechnicalLine(const RadioStation& station);
// The marker's tool tip: an unplayable address first, then a failed directory check;
// none when the row shows no marker.
std::optional<std::string> stationWarning(const RadioStation& station);

// Parts of one-line summaries are joined with this.
inline constexpr const char* kSummarySeparator = " \u00B7 ";

}  // namespace tovalune::stations

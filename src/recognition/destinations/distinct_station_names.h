#pragma once

// The stations a list of history entries was heard on, for the History window's summary.

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tovalune {
class PlayedTrack;
}

namespace tovalune::recognition {

// Each entry's station name in list order, each name only at its first occurrence
// (exact text equality).
std::vector<std::string> distinctStationNames(const std::vector<std::shared_ptr<PlayedTrack>>& entries);
// The same over the station names alone.
std::vector<std::string> distinctStationNames(std::span<const std::string> stationNames);

}  // namespace tovalune::recognition

#pragma once

// What the History window shows: one station's history (by the station name stored in
// the entries, which outlives the station), all stations, or the favourite songs.

#include <cstddef>
#include <functional>
#include <string>

namespace tovalune {

class StationSelection {
 public:
  enum class Kind { station, all, favorites };

  static StationSelection station(std::string name) { return StationSelection(Kind::station, std::move(name)); }
  static StationSelection all() { return StationSelection(Kind::all, {}); }
  static StationSelection favorites() { return StationSelection(Kind::favorites, {}); }

  Kind kind() const { return kind_; }
  bool isStation() const { return kind_ == Kind::station; }
  // The station name; empty unless kind() is station.
  const std::string& stationName() const { return stationName_; }

  friend bool operator==(const StationSelection&, const StationSelection&) = default;

 private:
  StationSelection(Kind kind, std::string name) : kind_(kind), stationName_(std::move(name)) {}

  Kind kind_;
  std::string stationName_;
};

}  // namespace tovalune

template <>
struct std::hash<tovalune::StationSelection> {
  std::size_t operator()(const tovalune::StationSelection& selection) const noexcept {
    return std::hash<std::string>()(selection.stationName()) ^ static_cast<std::size_t>(selection.kind());
  }
};

#pragma once

// The two station pickers behind every "resume": the stations that can be played, and the
// one a plain resume plays.

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/store/persistent_identifier.h"

namespace tovalune {

class RadioStation;

// The enabled stations with an http or https stream address (scheme compared as written),
// in the given order.
std::vector<std::shared_ptr<RadioStation>> playableStations(std::span<const std::shared_ptr<RadioStation>> stations);

// The wanted station when it is playable, else the player's last station when it is
// playable, else the first playable station; none when no station is playable.
std::shared_ptr<RadioStation> stationToResume(std::span<const std::shared_ptr<RadioStation>> stations,
                                              const std::optional<platform::PersistentIdentifier>& desiredStationID,
                                              const std::optional<platform::PersistentIdentifier>& lastStationID);

} // namespace tovalune

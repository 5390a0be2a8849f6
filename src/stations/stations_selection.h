#pragma once

// What the Radio Stations window's sidebar has selected, which decides its detail.

#include <optional>

#include "platform/store/persistent_identifier.h"

namespace tovalune::stations {

struct StationsSelection {
    enum class Kind { station, all, discover };
    Kind kind = Kind::all;
    // The station's identifier for `station`.
    std::optional<platform::PersistentIdentifier> stationID;

    static StationsSelection all() { return {Kind::all, std::nullopt}; }
    static StationsSelection discover() { return {Kind::discover, std::nullopt}; }
    static StationsSelection station(platform::PersistentIdentifier id) { return {Kind::station, std::move(id)}; }

    friend bool operator==(const StationsSelection&, const StationsSelection&) = default;
};

}  // namespace tovalune::stations

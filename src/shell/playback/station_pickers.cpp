/*
 * Picks stations for playback. playableStations keeps the enabled stations that have a playable
 * stream address, in their given order. stationToResume chooses one of those stations by a fixed
 * order of preference.
 */
#include "shell/playback/station_pickers.h"

#include "library/radio_station.h"

namespace tovalune {

namespace {

// This is a linear scan that returns the first station with the identifier. When two stations
// share an identifier, the earlier one wins.
std::shared_ptr<RadioStation> withIdentifier(std::span<const std::shared_ptr<RadioStation>> stations,
                                             const std::optional<platform::PersistentIdentifier>& id)
{
    // An absent identifier matches nothing, so the caller moves on to its next choice.
    if (!id)
        return nullptr;
    for (const auto& station : stations) {
        if (station->persistentModelID() == *id)
            return station;
    }
    return nullptr;
}

} // namespace

std::vector<std::shared_ptr<RadioStation>> playableStations(std::span<const std::shared_ptr<RadioStation>> stations)
{
    std::vector<std::shared_ptr<RadioStation>> playable;
    for (const auto& station : stations) {
        // Each entry is dereferenced here, so the span must hold no null pointers.
        if (station->isEnabled() && station->hasPlayableStreamURL())
            playable.push_back(station);
    }
    return playable;
}

std::shared_ptr<RadioStation> stationToResume(std::span<const std::shared_ptr<RadioStation>> stations,
                                              const std::optional<platform::PersistentIdentifier>& desiredStationID,
                                              const std::optional<platform::PersistentIdentifier>& lastStationID)
{
    // The list is filtered once, so both lookups and the fallback see the same stations. A wanted
    // station that is disabled is skipped rather than returned.
    const std::vector<std::shared_ptr<RadioStation>> playable = playableStations(stations);
    if (auto desired = withIdentifier(playable, desiredStationID))
        return desired;
    if (auto last = withIdentifier(playable, lastStationID))
        return last;
    // With playable stations [A, B] and neither identifier matching, the result is A. With nothing
    // playable, the result is null.
    return playable.empty() ? nullptr : playable.front();
}

} // namespace tovalune

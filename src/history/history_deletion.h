#pragma once

// Deleting one station's history: the confirmation text and the deletion itself, which
// keeps the station's favourites. The deletion runs in a context of its own, so a
// failure leaves every other pending change of the main context alone.

#include <cstdint>
#include <string>

#include "library/model_container.h"

namespace tovalune {

// "This permanently deletes 12 history entries on all your devices. 3 favorited songs
// are kept." `devicesSuffix` is " on all your devices" or empty.
std::string historyDeletionMessage(std::int64_t deletable, std::int64_t keptFavorites,
                                   const std::string& devicesSuffix);
std::string historyDeletionTitle(const std::string& stationName);

// Counts in the main context; a failed count is 0.
std::string historyDeletionMessage(ModelContainer& container, const std::string& stationName,
                                   const std::string& devicesSuffix);

// Deletes the station's entries that are not favourites.
StoreStatus deleteStationHistory(ModelContainer& container, const std::string& stationName);

}  // namespace tovalune

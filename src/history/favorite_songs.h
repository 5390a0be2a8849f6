#pragma once

// Favourite songs. A favourite is a song, not one play: the mark is the date
// `favoritedAt` on history entries, and entries of one song share its identity key. Only
// identified entries can become favourites. These functions neither fetch nor save.

#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "library/model_query.h"
#include "library/played_track.h"

namespace tovalune {

using PlayedTracks = std::vector<std::shared_ptr<PlayedTrack>>;

// Entries with a favourite date.
Predicate<PlayedTrack> favoritesPredicate();
// The same predicate, under the name the History list uses.
inline Predicate<PlayedTrack> favoritedEntriesPredicate() { return favoritesPredicate(); }

// The song keys of all given entries (callers pass favourites).
std::set<std::string> favoriteSongKeys(std::span<const std::shared_ptr<PlayedTrack>> entries);

// Recognised, or carrying a catalogue identifier (a present empty one counts).
bool isIdentified(const PlayedTrack& entry);

// Adding marks `entry` with `date` unless it is unidentified or its song is already a
// favourite (which keeps its date). Clearing unmarks every entry of the song among
// `favorites` and the entry itself.
void setFavorite(bool isFavorite, PlayedTrack& entry, std::span<const std::shared_ptr<PlayedTrack>> favorites,
                 StoreDate date);

// Newest favourite date first (absent = distant past); equal dates in history order.
bool favoriteDateOrder(const PlayedTrack& a, const PlayedTrack& b);

// One entry per favourite song, the newest-marked one (the first seen on equal dates),
// newest favourite first.
PlayedTracks uniqueFavorites(std::span<const std::shared_ptr<PlayedTrack>> entries);

}  // namespace tovalune

#pragma once

// The heart of a history row: flips the song's favourite state and saves. A failed save
// puts back only the favourite dates this toggle changed, leaving other pending changes
// of the context (such as an entry the recorder could not save yet) for a later save.

#include <memory>

#include "history/favorite_songs.h"
#include "library/model_context.h"

namespace tovalune {

StoreStatus toggleFavorite(ModelContext& context, const std::shared_ptr<PlayedTrack>& entry,
                           const PlayedTracks& favorites, StoreDate now);

}  // namespace tovalune

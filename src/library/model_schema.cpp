#include "library/model_schema.h"

#include <array>

#include "library/played_track.h"
#include "library/radio_station.h"

namespace tovalune {

platform::StoreSchema librarySchema() {
  // Step 2 added the history's search index and its favourites index; step 3 indexes the
  // texts again, as their search form now reads control characters as spaces.
  return platform::StoreSchema{kLibrarySchemaVersion, 3, {RadioStation::entitySchema(), PlayedTrack::entitySchema()}};
}

std::span<const ModelType> libraryModelTypes() {
  static const std::array<ModelType, 2> types{ModelType::of<RadioStation>(), ModelType::of<PlayedTrack>()};
  return types;
}

}  // namespace tovalune

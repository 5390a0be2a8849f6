#include "library/model_schema.h"

#include <array>

#include "library/played_track.h"
#include "library/radio_station.h"

namespace tovalune {

platform::StoreSchema librarySchema() {
  return platform::StoreSchema{kLibrarySchemaVersion, 1, {RadioStation::entitySchema(), PlayedTrack::entitySchema()}};
}

std::span<const ModelType> libraryModelTypes() {
  static const std::array<ModelType, 2> types{ModelType::of<RadioStation>(), ModelType::of<PlayedTrack>()};
  return types;
}

}  // namespace tovalune

#pragma once

// The station library's schema: RadioStation and PlayedTrack, version 1.0.0.

#include <span>

#include "library/model_context.h"
#include "platform/store/store_schema.h"

namespace tovalune {

inline constexpr const char* kLibrarySchemaVersion = "1.0.0";

platform::StoreSchema librarySchema();
// How contexts make the library's records.
std::span<const ModelType> libraryModelTypes();

}  // namespace tovalune

#pragma once

// Fills in the station logo of history entries that were made without one, from the
// stored station of the same name. Run once per launch by the history recorder.

namespace tovalune {
class ModelContext;
}

namespace tovalune::recognition {

// Only a station's checked logo address (http or https) is copied; entries that have a
// logo keep it. Saves when something changed; a failed fetch ends the backfill silently,
// a failed save is logged.
void backfillStationLogos(ModelContext& context);

}  // namespace tovalune::recognition

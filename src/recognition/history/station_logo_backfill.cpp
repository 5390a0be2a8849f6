/*
 * Copies each stored station's logo address onto history entries that lack one, matching entries
 * to stations by name, and saves the context once at the end when any entry was filled in.
 */
#include "recognition/history/station_logo_backfill.h"

#include <string>
#include <unordered_map>

#include "library/log/app_log.h"
#include "library/model_context.h"
#include "library/played_track.h"
#include "library/radio_station.h"

namespace tovalune::recognition {

void backfillStationLogos(ModelContext& context) {
  auto stations = context.fetch<RadioStation>();
  // A failed fetch of either kind ends the backfill with nothing changed and nothing logged.
  if (!stations) return;
  FetchDescriptor<PlayedTrack> withoutLogo;
  withoutLogo.predicate = PlayedTrack::Property::stationFaviconURLString == std::nullopt;
  auto entries = context.fetch(withoutLogo);
  if (!entries) return;

  // A later station of the same name wins, as in the station list.
  std::unordered_map<std::string, std::string> logoByStationName;
  for (const auto& station : *stations) {
    // Stations without a logo add no key, so an earlier same-named station's logo stays in the
    // map.
    if (auto logo = station->faviconURL()) logoByStationName[station->name()] = logo->toString();
  }

  bool changed = false;
  for (const auto& entry : *entries) {
    if (entry->stationFaviconURLString()) continue;
    const auto logo = logoByStationName.find(entry->stationName());
    if (logo == logoByStationName.end()) continue;
    entry->setStationFaviconURLString(logo->second);
    changed = true;
  }
  // No save is attempted when no entry was filled in.
  if (!changed) return;
  if (auto saved = context.save(); !saved) {
    AppLog::Category::logLogoBackfillFailure(saved.error().localizedDescription());
  }
}

}  // namespace tovalune::recognition

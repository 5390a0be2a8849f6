/*
 * Turns the bundled demo JSON into a DemoLibrary and seeds a model context from it. decode parses
 * strictly: a parse error, any rejected track or any field error on the root yields no library at
 * all. load fetches the resource text and hands it to decode. seed first inserts the suggested
 * stations named by UUID. It then creates one recognized history entry per track, oldest first,
 * links each entry to an inserted station by name, and saves once at the end.
 */
#include "library/demo_library.h"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "library/model_context.h"
#include "library/played_track.h"
#include "library/radio_station.h"
#include "library/resource_locator.h"
#include "library/strict_json_object.h"

namespace tovalune {
namespace {

// ok() is checked only after every field has been read, so any one missing or mistyped field drops
// the whole track.
std::optional<DemoLibrary::Track> decodeTrack(const nlohmann::json& value) {
  StrictJsonObject object(value);
  DemoLibrary::Track track{
      .artist = object.text("artist"),
      .title = object.text("title"),
      .station = object.text("station"),
      .minutesAgo = object.wholeNumber("minutesAgo"),
      .artwork = object.optionalURL("artwork"),
      .appleMusic = object.optionalURL("appleMusic"),
      .appleMusicID = object.optionalText("appleMusicID"),
      .genres = object.textList("genres"),
      .favorite = object.boolean("favorite"),
  };
  if (!object.ok()) return std::nullopt;
  return track;
}

// Scans the sets in order and returns the first station with the UUID, so a UUID repeated across
// sets resolves to its earliest occurrence. Returns nullptr when the UUID is absent or the sets
// are empty.
const SuggestedStation* findSuggestion(std::span<const SuggestedStationSet> sets, const std::string& uuid) {
  for (const auto& set : sets) {
    for (const auto& station : set.stations) {
      if (station.stationUUID == uuid) return &station;
    }
  }
  return nullptr;
}

// Matches by exact name, so when two inserted stations share a name, the earlier one gets the
// tracks. Null when nothing matches, and the entry then keeps only the station name.
std::shared_ptr<RadioStation> stationNamed(const std::vector<std::shared_ptr<RadioStation>>& stations,
                                           const std::string& name) {
  const auto found = std::find_if(stations.begin(), stations.end(),
                                  [&](const auto& station) { return station->name() == name; });
  return found == stations.end() ? nullptr : *found;
}

// Clamps to plus or minus kLongestMinutesAgo before converting. For example, 90 gives now minus 90
// minutes, and a negative value dates the play after now, by at most the same bound.
platform::StoreDate minutesBefore(platform::StoreDate now, std::int64_t minutesAgo) {
  const std::int64_t bounded =
      std::clamp(minutesAgo, -DemoLibrary::kLongestMinutesAgo, DemoLibrary::kLongestMinutesAgo);
  return now + std::chrono::minutes(bounded) * -1;
}

}  // namespace

std::optional<DemoLibrary> DemoLibrary::decode(std::string_view json) {
  // Parses without exceptions, so malformed text comes back as a discarded value.
  const auto document = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return std::nullopt;
  StrictJsonObject root(document);
  DemoLibrary library;
  library.stationUUIDs = root.textList("stationUUIDs");
  for (const nlohmann::json* element : root.list("tracks")) {
    auto track = decodeTrack(*element);
    // One bad track aborts the whole decode instead of being skipped.
    if (!track) return std::nullopt;
    library.tracks.push_back(std::move(*track));
  }
  // Checked after the loop, so errors on stationUUIDs or on the tracks list itself also reject the
  // library.
  if (!root.ok()) return std::nullopt;
  return library;
}

std::optional<DemoLibrary> DemoLibrary::load(const ResourceLocator& resources) {
  const auto contents = resources.contents(kDemoLibraryResourceName, "json");
  if (!contents) return std::nullopt;
  return decode(*contents);
}

void DemoLibrary::seed(ModelContext& context, std::span<const SuggestedStationSet> sets, platform::StoreDate now,
                       const std::vector<std::string>& stationUUIDs, const std::vector<Track>& tracks,
                       const WallClock& clock) {
  // Collects the stations this seeding inserted. Each insertion receives the list built so far,
  // and tracks are later matched against it by name.
  std::vector<std::shared_ptr<RadioStation>> stations;
  for (const auto& uuid : stationUUIDs) {
    const SuggestedStation* suggestion = findSuggestion(sets, uuid);
    // A UUID found in no suggested set is skipped.
    if (suggestion == nullptr) continue;
    auto insertion = RadioStation::insertFromDirectory(suggestion->directoryRecord(), context, stations,
                                                       platform::toStoreDate(clock.now()), clock);
    // A station that the insertion did not newly insert is left out, so tracks naming it get no
    // station link.
    if (insertion.inserted) stations.push_back(std::move(insertion.station));
  }

  // Oldest play first; a stable sort keeps the file order of equal times, so the
  // sequence numbers are the same at every seeding.
  std::vector<const Track*> ordered;
  ordered.reserve(tracks.size());
  for (const auto& track : tracks) ordered.push_back(&track);
  // A larger minutesAgo is an older play, so sorting by descending minutesAgo puts the oldest
  // first. For example, 30, 5 and 120 order as 120, 30, 5 and get numbers 1, 2 and 3.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Track* a, const Track* b) { return a->minutesAgo > b->minutesAgo; });

  // Pre-incremented in the fields below, so numbering starts at 1.
  std::int64_t sequenceNumber = 0;
  for (const Track* track : ordered) {
    const auto station = stationNamed(stations, track->station);
    const platform::StoreDate firstHeardAt = minutesBefore(now, track->minutesAgo);
    auto entry = PlayedTrack::make(PlayedTrack::Fields{
        .displayTitle = track->artist + " - " + track->title,
        .artist = track->artist,
        .title = track->title,
        .station = station,
        .stationName = track->station,
        .firstHeardAt = firstHeardAt,
        .notificationIdentifier = platform::makeUuidString(),
        .sequenceNumber = ++sequenceNumber,
        .source = TrackTitleSource::recognized,
        .stationMetadataSource = std::nullopt,
        .stationFaviconURL = station ? station->faviconURL() : std::nullopt,
        .artworkURL = track->artwork,
        .appleMusicID = track->appleMusicID,
        .appleMusicURL = track->appleMusic,
        .isrc = std::nullopt,
        .shazamID = std::nullopt,
        .genres = track->genres,
        .deviceName = std::nullopt,
    });
    // A favourite is marked as favourited at the moment it was first heard.
    if (track->favorite) entry->setFavoritedAt(firstHeardAt);
    context.insert(entry);
  }
  // The in-memory store keeps what was inserted even when the save fails.
  (void)context.save();
}

}  // namespace tovalune

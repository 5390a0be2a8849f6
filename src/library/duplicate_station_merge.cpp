/*
 * Merges radio stations that turn out to be the same station. mergeDuplicates fetches every
 * station and orders them with precedesInMergeOrder, oldest first. It keeps each station unless
 * that station duplicates one already kept. A duplicate hands its played tracks, plus any newer
 * metadata or directory details, to the kept station and is then deleted. Two stations are
 * duplicates when they share a directory UUID or any stream address key. All merges are saved
 * together, and a failed save rolls the context back.
 */
#include <algorithm>
#include <optional>

#include "library/log/app_log.h"
#include "library/model_context.h"
#include "library/played_track.h"
#include "library/radio_station.h"
#include "text/normalization.h"

namespace tovalune {
namespace {

// -1, 0 or 1 by code points after canonical normalisation (UTF-8 byte order is code
// point order).
int compareTexts(const std::string& a, const std::string& b) {
  // Equal bytes skip normalisation. Otherwise, texts that differ only in composed versus
  // decomposed form compare equal.
  if (a == b) return 0;
  const std::string normalizedA = text::nfc(a);
  const std::string normalizedB = text::nfc(b);
  if (normalizedA == normalizedB) return 0;
  return normalizedA < normalizedB ? -1 : 1;
}

// True when any key of a also appears in b, so it is false if either list is empty.
bool sharesKey(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return std::any_of(a.begin(), a.end(),
                     [&](const std::string& key) { return std::find(b.begin(), b.end(), key) != b.end(); });
}

bool isDuplicateOf(const RadioStation& station, const RadioStation& kept) {
  const auto uuid = station.directoryStationUUID();
  // A missing UUID never matches, even when the other station lacks one too.
  if (uuid && uuid == kept.directoryStationUUID()) return true;
  // Both key lists are computed afresh: the kept station may have taken over directory
  // details from an earlier duplicate.
  return sharesKey(RadioStation::streamAddressKeys(station), RadioStation::streamAddressKeys(kept));
}

}  // namespace

bool RadioStation::precedesInMergeOrder(const RadioStation& first, const RadioStation& second) {
  // Earliest creation comes first. The stream URL, then the name, then the persistent ID break
  // ties, so the order, and with it the surviving station, is the same on every run over the same
  // data.
  if (first.createdAt() != second.createdAt()) return first.createdAt() < second.createdAt();
  if (const int order = compareTexts(first.streamURLString(), second.streamURLString()); order != 0) return order < 0;
  if (const int order = compareTexts(first.name(), second.name()); order != 0) return order < 0;
  return first.persistentModelID() < second.persistentModelID();
}

void RadioStation::absorbDuplicate(const RadioStation& duplicate, const std::shared_ptr<RadioStation>& kept) {
  // Re-points every played track to the kept station before the duplicate is deleted, so no
  // history entry loses its station.
  for (const auto& track : duplicate.playedTracks()) track->setStation(kept);

  // A missing observation time counts as the distant past, so a duplicate without one never
  // overrides. The metadata fields move over as one group, and only when the duplicate's time is
  // strictly newer.
  if (duplicate.metadataObservedAt().value_or(kDistantPast) > kept->metadataObservedAt().value_or(kDistantPast)) {
    kept->setMetadataSourceRawValue(duplicate.metadataSourceRawValue());
    kept->setPublishesTrackTitles(duplicate.publishesTrackTitles());
    kept->setMetadataDisputes(duplicate.metadataDisputes());
    kept->setMetadataObservedAt(duplicate.metadataObservedAt());
  }

  // Same rule for the directory fields. They move as one group, so the kept station never mixes
  // details from two directory refreshes.
  if (duplicate.directoryRefreshedAt().value_or(kDistantPast) > kept->directoryRefreshedAt().value_or(kDistantPast)) {
    kept->setDirectoryStationUUID(duplicate.directoryStationUUID());
    kept->setDirectoryName(duplicate.directoryName());
    kept->setDirectoryResolvedURLString(duplicate.directoryResolvedURLString());
    kept->setDirectoryHomepageURLString(duplicate.directoryHomepageURLString());
    kept->setDirectoryFaviconURLString(duplicate.directoryFaviconURLString());
    kept->setDirectoryTagsString(duplicate.directoryTagsString());
    kept->setDirectoryCountry(duplicate.directoryCountry());
    kept->setDirectoryCountryCode(duplicate.directoryCountryCode());
    kept->setDirectoryLanguage(duplicate.directoryLanguage());
    kept->setDirectoryCodec(duplicate.directoryCodec());
    kept->setDirectoryBitrate(duplicate.directoryBitrate());
    kept->setDirectoryIsHLS(duplicate.directoryIsHLS());
    kept->setDirectoryVotes(duplicate.directoryVotes());
    kept->setDirectoryLastCheckOK(duplicate.directoryLastCheckOK());
    kept->setDirectoryLastCheckAt(duplicate.directoryLastCheckAt());
    kept->setDirectoryRefreshedAt(duplicate.directoryRefreshedAt());
  }
}

std::int64_t RadioStation::mergeDuplicates(ModelContext& context) {
  auto fetched = context.fetch<RadioStation>();
  // A failed fetch merges nothing.
  if (!fetched) return 0;
  std::vector<std::shared_ptr<RadioStation>> stations = std::move(*fetched);
  // The merge order is total, so the first station of each duplicate group is the one kept.
  std::stable_sort(stations.begin(), stations.end(),
                   [](const auto& a, const auto& b) { return precedesInMergeOrder(*a, *b); });

  std::vector<std::shared_ptr<RadioStation>> kept;
  std::int64_t merged = 0;
  for (const auto& station : stations) {
    // Only kept stations are candidates, and the first match in merge order receives the
    // duplicate.
    const auto into = std::find_if(kept.begin(), kept.end(),
                                   [&](const auto& candidate) { return isDuplicateOf(*station, *candidate); });
    if (into == kept.end()) {
      kept.push_back(station);
      continue;
    }
    absorbDuplicate(*station, *into);
    context.deleteModel(station);
    ++merged;
  }
  // Nothing was deleted, so no save is attempted.
  if (merged == 0) return 0;

  if (const auto saved = context.save(); !saved.ok()) {
    // Undoes every merge of this run (and any other unsaved change of the context);
    // the next import or launch tries again.
    context.rollback();
    AppLog::Category::logMergeFailure(saved.error().localizedDescription());
    return 0;
  }
  AppLog::Category::logMergedDuplicates(merged);
  return merged;
}

}  // namespace tovalune

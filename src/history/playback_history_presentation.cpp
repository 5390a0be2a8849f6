/*
 * Shapes history entries for the History window: it groups them by local day, newest day and
 * newest entry first, and filters them by search text, folding letter case but keeping diacritics.
 * It tests whether entries come from differing devices. It also builds the two store predicates
 * that split one station's entries by whether favoritedAt is set.
 */
#include "history/playback_history_presentation.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <utility>

#include "text/case.h"
#include "text/trim.h"

namespace tovalune::PlaybackHistoryPresentation {

namespace {

// Case is folded and diacritics are kept, so a search for "cafe" does not match "café".
const text::FoldOptions kSearchFolding{.caseInsensitive = true, .diacriticInsensitive = false};

// Floors toward earlier times, so a pre-epoch time with a fraction of a millisecond rounds down
// rather than toward zero.
std::int64_t millisecondsSinceEpoch(StoreDate time) {
  return std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// A missing field never matches; the field is folded the same way as the needle before the
// substring search.
bool containsFolded(const std::optional<std::string>& field, const std::string& foldedNeedle) {
  return field && text::folded(*field, kSearchFolding).find(foldedNeedle) != std::string::npos;
}

}  // namespace

// Converts to the local date in the zone and back to the first moment of that date, in
// milliseconds.
StoreDate startOfDay(StoreDate time, const QTimeZone& zone) {
  const auto local = QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(time), zone);
  const auto start = local.date().startOfDay(zone);
  return StoreDate{std::chrono::milliseconds{start.toMSecsSinceEpoch()}};
}

std::vector<DayGroup> dayGroups(std::span<const std::shared_ptr<PlayedTrack>> entries, const QTimeZone& zone) {
  std::map<StoreDate, PlayedTracks, std::greater<>> byDay;
  // Entries come mostly in time order: the day found last serves the next entry when the
  // entry falls within it, so the time zone is asked once per day, not per entry.
  std::optional<std::pair<StoreDate, StoreDate>> lastDay;
  for (const auto& entry : entries) {
    const StoreDate time = entry->firstHeardAt();
    // Reuses the cached half-open range [start, next) when the entry's time falls inside it;
    // otherwise the zone is asked for this entry's day bounds.
    if (!lastDay || time < lastDay->first || time >= lastDay->second) {
      const auto local = QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(time), zone);
      const auto start = local.date().startOfDay(zone);
      const auto next = local.date().addDays(1).startOfDay(zone);
      lastDay.reset();
      // When the zone gives an invalid start or next, or next is not after start, no range is
      // cached and the entry is keyed by startOfDay alone, asking the zone again each time.
      if (start.isValid() && next.isValid() && next > start) {
        lastDay.emplace(StoreDate{std::chrono::milliseconds{start.toMSecsSinceEpoch()}},
                        StoreDate{std::chrono::milliseconds{next.toMSecsSinceEpoch()}});
      }
    }
    // The map orders keys with std::greater, so iterating it below yields the newest day first.
    byDay[lastDay ? lastDay->first : startOfDay(time, zone)].push_back(entry);
  }
  std::vector<DayGroup> groups;
  groups.reserve(byDay.size());
  for (auto& [day, tracks] : byDay) {
    // A stable sort keeps input order among entries that isNewer does not order against each
    // other.
    std::stable_sort(tracks.begin(), tracks.end(),
                     [](const auto& a, const auto& b) { return PlayedTrack::isNewer(*a, *b); });
    groups.push_back(DayGroup{day, std::move(tracks)});
  }
  return groups;
}

PlayedTracks filter(std::span<const std::shared_ptr<PlayedTrack>> entries,
                    const std::optional<std::string>& stationName, const std::string& searchText) {
  const auto trimmed = text::trimWhitespaceAndNewlines(searchText);
  const auto needle = text::folded(trimmed, kSearchFolding);
  PlayedTracks kept;
  for (const auto& entry : entries) {
    if (stationName && entry->stationName() != *stationName) continue;
    // An entry passes when any one of the four fields contains the needle.
    if (!trimmed.empty() && !containsFolded(entry->artist(), needle) && !containsFolded(entry->title(), needle) &&
        !containsFolded(entry->displayTitle(), needle) && !containsFolded(entry->stationName(), needle)) {
      continue;
    }
    kept.push_back(entry);
  }
  return kept;
}

// Keeps a pointer to the first present name and returns true at the first differing one: for
// [none, "Mac", "Mac", "iPad"] it returns at "iPad". All names absent or all equal give false.
bool mixesDevices(std::span<const std::optional<std::string>> deviceNames) {
  const std::string* first = nullptr;
  for (const auto& name : deviceNames) {
    if (!name) continue;
    if (!first) {
      first = &*name;
    } else if (*name != *first) {
      return true;
    }
  }
  return false;
}

bool mixesDevices(std::span<const std::shared_ptr<PlayedTrack>> entries) {
  std::vector<std::optional<std::string>> names;
  names.reserve(entries.size());
  for (const auto& entry : entries) names.push_back(entry->deviceName());
  return mixesDevices(names);
}

Predicate<PlayedTrack> deletableEntriesPredicate(const std::string& stationName) {
  // Both predicates test the same station name, with favoritedAt absent or present, so together
  // they cover each of that station's entries exactly once.
  return PlayedTrack::Property::stationName == stationName && PlayedTrack::Property::favoritedAt == std::nullopt;
}

Predicate<PlayedTrack> keptFavoritesPredicate(const std::string& stationName) {
  return PlayedTrack::Property::stationName == stationName && PlayedTrack::Property::favoritedAt != std::nullopt;
}

}  // namespace tovalune::PlaybackHistoryPresentation

/*
 * Tests the history presentation helpers: grouping entries into local calendar days, filtering by
 * station and free-text search, detecting mixed device names, and the deletion predicates. The
 * deletion predicates must select the same rows whether they run as a store query or are evaluated
 * in memory. Entries come from the test::entry fixture. Times are built as UTC store dates shifted
 * to the zone under test.
 */
#include "history/playback_history_presentation.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "history/history_fixture.h"
#include "library/library_fixture.h"
#include "library/model_container.h"
#include "support/temp_dir.h"

namespace tovalune {
namespace {

namespace presentation = PlaybackHistoryPresentation;
using test::date;
using test::entry;

const QTimeZone kBerlin("Europe/Berlin");

// Berlin is UTC+1 in winter.
StoreDate berlinWinter(int year, unsigned month, unsigned day, int hour, int minute) {
  // Subtracting one hour turns a Berlin wall-clock time into its UTC store date. For example,
  // 00:00 local on 11 January becomes 23:00 UTC on 10 January. This holds only outside summer
  // time.
  return date(year, month, day, hour, minute) - std::chrono::hours(1);
}

TEST(DayGroups, SplitAtLocalMidnightNewestDayFirst) {
  const auto before = entry({.displayTitle = "before", .firstHeardAt = berlinWinter(2025, 1, 10, 23, 59)});
  const auto midnight = entry({.displayTitle = "midnight", .firstHeardAt = berlinWinter(2025, 1, 11, 0, 0)});
  const auto after = entry({.displayTitle = "after", .firstHeardAt = berlinWinter(2025, 1, 11, 0, 1)});
  const auto tieLow = entry({.displayTitle = "tie 1", .firstHeardAt = berlinWinter(2025, 1, 11, 9, 0),
                             .sequenceNumber = 1});
  const auto tieHigh = entry({.displayTitle = "tie 2", .firstHeardAt = berlinWinter(2025, 1, 11, 9, 0),
                              .sequenceNumber = 2});

  // The entries are passed unordered. Groups come back newest day first, and within a day newest
  // first, with the higher sequence number winning a tie, so "tie 2" precedes "tie 1".
  const auto groups = presentation::dayGroups(PlayedTracks{before, midnight, tieLow, after, tieHigh}, kBerlin);
  ASSERT_EQ(groups.size(), 2U);
  // A group's day is the instant of local midnight, so 00:00 opens the 11th while 23:59 stays on
  // the 10th.
  EXPECT_EQ(groups[0].day, berlinWinter(2025, 1, 11, 0, 0));
  EXPECT_EQ(groups[0].tracks, (PlayedTracks{tieHigh, tieLow, after, midnight}));
  EXPECT_EQ(groups[1].day, berlinWinter(2025, 1, 10, 0, 0));
  EXPECT_EQ(groups[1].tracks, (PlayedTracks{before}));
  EXPECT_TRUE(presentation::dayGroups(PlayedTracks{}, kBerlin).empty());
}

TEST(DayGroups, DayWithoutMidnightStartsAtItsFirstValidTime) {
  // São Paulo skipped from 00:00 to 01:00 (UTC-2) on 4 November 2018.
  const QTimeZone saoPaulo("America/Sao_Paulo");
  // 14:00 UTC is noon local at UTC-2.
  const auto noon = entry({.firstHeardAt = date(2018, 11, 4, 14, 0)});
  const auto groups = presentation::dayGroups(PlayedTracks{noon}, saoPaulo);
  ASSERT_EQ(groups.size(), 1U);
  // With no 00:00 that day, the day begins at 01:00 local, which at UTC-2 is 03:00 UTC.
  EXPECT_EQ(groups[0].day, date(2018, 11, 4, 3, 0));
}

TEST(HistoryFilter, SearchAndStationTable) {
  const auto anaLua = entry({.displayTitle = "Ana Lua - Mar", .artist = "Ana Lua", .title = "Mar",
                             .stationName = "Radio X"});
  const auto cafe = entry({.displayTitle = "Caf\u00e9", .stationName = "Radio Y"});
  const auto lowerCafe = entry({.displayTitle = "caf\u00e9 noir", .stationName = "radio x"});
  const PlayedTracks all{anaLua, cafe, lowerCafe};
  struct Case {
    std::optional<std::string> station;
    std::string search;
    PlayedTracks expected;
  };
  // The search is trimmed, with whitespace alone matching everything. It ignores case, including
  // accented letters, but not accents, so "cafe" misses "Café". It also matches station names. The
  // station filter compares exactly, so "radio x" selects only the lowercase entry.
  const Case cases[] = {
      {std::nullopt, " \n\t ", all},
      {std::nullopt, "  lua ", {anaLua}},
      {std::nullopt, "cafe", {}},
      {std::nullopt, "CAF\u00c9", {cafe, lowerCafe}},
      {std::nullopt, "radio y", {cafe}},
      {std::string("Radio X"), "", {anaLua}},
      {std::string("radio x"), "caf", {lowerCafe}},
      {std::string("Radio X"), "noir", {}},
  };
  for (const auto& c : cases) {
    // Labels each failure with its search text, since several cases share a station.
    SCOPED_TRACE(c.search);
    EXPECT_EQ(presentation::filter(all, c.station, c.search), c.expected);
  }
}

TEST(HistoryFilter, AbsentArtistAndTitleAreSkipped) {
  // The entry has no artist or title, so only its display title can match "drive".
  const auto bare = entry({.displayTitle = "Night Drive", .stationName = "Radio X"});
  EXPECT_EQ(presentation::filter(PlayedTracks{bare}, std::nullopt, "drive").size(), 1U);
  EXPECT_TRUE(presentation::filter(PlayedTracks{bare}, std::nullopt, "nothing").empty());
}

TEST(MixesDevices, Table) {
  using Names = std::vector<std::optional<std::string>>;
  EXPECT_FALSE(presentation::mixesDevices(Names{}));
  EXPECT_FALSE(presentation::mixesDevices(Names{std::nullopt, std::nullopt}));
  // An empty string counts as a device name different from "Laptop". Absent names are ignored, as
  // the next line shows with "Laptop" on both sides of a missing one.
  EXPECT_TRUE(presentation::mixesDevices(Names{std::string(""), std::nullopt, std::string("Laptop")}));
  EXPECT_FALSE(presentation::mixesDevices(Names{std::string("Laptop"), std::nullopt, std::string("Laptop")}));
  // The same check accepts a list of entries and reads their device names.
  EXPECT_TRUE(presentation::mixesDevices(
      PlayedTracks{entry({.deviceName = "Laptop"}), entry({}), entry({.deviceName = "Desk"})}));
}

TEST(DeletionPredicates, StoreAndMemoryAgree) {
  const test::TempDir folder;
  auto opened = ModelContainer::open(ModelConfiguration::onDisk(folder.file("history.sqlite")));
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  auto& context = (*opened)->mainContext();
  // Entries 3 to 5 differ from this name by a missing suffix, an extra character before the
  // wildcards, or case. Quotes and the SQL LIKE wildcards % and _ are included, so only an exact
  // match of the name selects entries 1 and 2.
  const std::string tricky = "Rock 'n' \"Roll\" 100%_FM";
  const PlayedTracks entries{
      entry({.displayTitle = "1", .stationName = tricky}),
      entry({.displayTitle = "2", .stationName = tricky, .favoritedAt = date(2024, 1, 1)}),
      entry({.displayTitle = "3", .stationName = "Rock 'n' \"Roll\" 100"}),
      entry({.displayTitle = "4", .stationName = "Rock 'n' \"Roll\" 1000%_FM", .favoritedAt = date(2024, 1, 1)}),
      entry({.displayTitle = "5", .stationName = "rock 'n' \"roll\" 100%_fm"}),
  };
  for (const auto& e : entries) context.insert(e);
  ASSERT_TRUE(context.save().ok());

  const auto titlesFromStore = [&](const Predicate<PlayedTrack>& predicate) {
    FetchDescriptor<PlayedTrack> descriptor;
    descriptor.predicate = predicate;
    // Reading only saved rows makes the predicate run as a store query, to compare with the
    // in-memory evaluation below.
    descriptor.includePendingChanges = false;
    auto fetched = context.fetch(descriptor);
    EXPECT_TRUE(fetched.ok());
    std::vector<std::string> titles;
    for (const auto& e : *fetched) titles.push_back(e->displayTitle());
    std::sort(titles.begin(), titles.end());
    return titles;
  };
  const auto titlesInMemory = [&](const Predicate<PlayedTrack>& predicate) {
    std::vector<std::string> titles;
    for (const auto& e : entries)
      if (predicate.evaluate(*e)) titles.push_back(e->displayTitle());
    return titles;
  };
  // Deletable selects the station's non-favourite entries and kept selects its favourites, so
  // entry 2 is kept while entry 1 is deleted.
  const auto deletable = presentation::deletableEntriesPredicate(tricky);
  const auto kept = presentation::keptFavoritesPredicate(tricky);
  EXPECT_EQ(titlesFromStore(deletable), std::vector<std::string>{"1"});
  EXPECT_EQ(titlesInMemory(deletable), std::vector<std::string>{"1"});
  EXPECT_EQ(titlesFromStore(kept), std::vector<std::string>{"2"});
  EXPECT_EQ(titlesInMemory(kept), std::vector<std::string>{"2"});
}

}  // namespace
}  // namespace tovalune

/*
 * Checks what the history recorder does when it starts against a store that already holds entries:
 * the sequence number it continues from, and the station logos it fills into stored entries. Both
 * tests write their entries through the fixture's context and save them before the recorder is
 * used, so its start-up work sees them.
 */
#include <gtest/gtest.h>

#include <limits>

#include "history_fixture.h"

namespace tovalune::recognition::testing {
namespace {

using RecorderStart = HistoryRecorderTest;

// Builds an entry as another device would have stored it, with a fixed title and device name; the
// logo stays empty unless one is passed.
std::shared_ptr<PlayedTrack> storedEntry(std::string stationName, std::int64_t sequenceNumber,
                                         std::optional<std::string> logo = std::nullopt) {
  auto entry = PlayedTrack::make(PlayedTrack::Fields{.displayTitle = "Song",
                                                     .stationName = std::move(stationName),
                                                     .sequenceNumber = sequenceNumber,
                                                     .deviceName = "Other Device"});
  entry->setStationFaviconURLString(std::move(logo));
  return entry;
}

TEST_F(RecorderStart, NumbersEntriesOnFromTheHighestInTheStore) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> stored;
    std::int64_t first;
  };
  // Worked cases: an empty store starts numbering at 1; stored numbers 3, 41 and 7 start at 41 + 1
  // = 42 whatever their order; a stored maximum int64 starts there, and the following entry stays
  // at that maximum instead of overflowing.
  const std::vector<Case> cases = {
      {"empty store", {}, 1},
      {"entries of this and another device", {3, 41, 7}, 42},
      {"the largest number", {std::numeric_limits<std::int64_t>::max()}, std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case empties the store first so it never sees the previous case's entries.
    for (const auto& entry : fetchAll<PlayedTrack>(context())) context().deleteModel(entry);
    for (const auto number : c.stored) context().insert(storedEntry("Nightjar FM", number));
    ASSERT_TRUE(context().save().ok());
    // Dropping the recorder makes the next recording start a new one, which reads the numbers just
    // saved.
    recorder_.reset();

    auto first = recordSong(makeTrack({.artist = "A", .title = "One"}), at(0s));
    auto second = recordSong(makeTrack({.artist = "A", .title = "Two"}), at(1min));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->sequenceNumber(), c.first);
    EXPECT_EQ(second->sequenceNumber(), c.first == std::numeric_limits<std::int64_t>::max() ? c.first : c.first + 1);
  }
}

TEST_F(RecorderStart, FillsInMissingLogosFromStationsWithAWebLogo) {
  // Expected outcome: of two stations named Heron, the one with an https logo is used; non-web
  // schemes and an upper-case "HTTPS" scheme leave the entry without a logo; an entry that already
  // has a logo keeps it; an entry whose station no longer exists stays empty.
  addStation("Heron", "https://heron.example/logo.png");
  addStation("Heron", "javascript:alert(1)");  // a later namesake without a usable logo
  addStation("Owl Radio", "file:///etc/passwd");
  addStation("Lark", "HTTPS://lark.example/logo.png");
  auto heron = storedEntry("Heron", 1);
  auto owl = storedEntry("Owl Radio", 2);
  auto lark = storedEntry("Lark", 3);
  auto nightjar = storedEntry("Nightjar FM", 4);
  auto kept = storedEntry("Nightjar FM", 5, "https://old.example/logo.png");
  auto gone = storedEntry("Deleted Station", 6);
  for (const auto& entry : {heron, owl, lark, nightjar, kept, gone}) context().insert(entry);
  ASSERT_TRUE(context().save().ok());

  recorder();
  EXPECT_EQ(heron->stationFaviconURLString(), "https://heron.example/logo.png");
  EXPECT_EQ(owl->stationFaviconURLString(), std::nullopt);
  EXPECT_EQ(lark->stationFaviconURLString(), std::nullopt);
  // No station added in this test carries this logo, so it comes from the fixture's own station
  // named Nightjar FM.
  EXPECT_EQ(nightjar->stationFaviconURLString(), "https://nightjar.example/logo.png");
  EXPECT_EQ(kept->stationFaviconURLString(), "https://old.example/logo.png");
  EXPECT_EQ(gone->stationFaviconURLString(), std::nullopt);
  EXPECT_FALSE(context().hasChanges()) << "the backfill is saved";
}

}  // namespace
}  // namespace tovalune::recognition::testing

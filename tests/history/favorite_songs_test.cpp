/*
 * Tests the favorite rules for played tracks: setFavorite marks or clears an entry together with
 * other entries of the same song, uniqueFavorites keeps one marked entry per song in date order,
 * and favoriteDateOrder is the ordering behind it. Songs builds fresh entries for each case, three
 * sharing one ISRC across stations and devices, and favorites() lists the two already marked.
 */
#include "history/favorite_songs.h"

#include <gtest/gtest.h>

#include <functional>

#include "history/history_fixture.h"
#include "library/library_fixture.h"

namespace tovalune {
namespace {

using test::date;
using test::entry;

// Two songs heard on two stations and two devices.
struct Songs {
  std::shared_ptr<PlayedTrack> announced = entry({.displayTitle = "Announced", .stationName = "Radio X"});
  std::shared_ptr<PlayedTrack> recognizedBare =
      entry({.displayTitle = "Bare", .stationName = "Radio X", .source = TrackTitleSource::recognized});
  std::shared_ptr<PlayedTrack> emptyShazam = entry({.displayTitle = "Shazam Only", .shazamID = ""});
  std::shared_ptr<PlayedTrack> songOnX = entry({.displayTitle = "Lua", .stationName = "Radio X", .isrc = "USAAA0000001",
                                                .deviceName = "Laptop", .favoritedAt = date(2024, 1, 1)});
  std::shared_ptr<PlayedTrack> songOnY = entry(
      {.displayTitle = "Lua (Live)", .stationName = "Radio Y", .isrc = "USAAA0000001", .deviceName = "Desk"});
  std::shared_ptr<PlayedTrack> songAgainOnY = entry({.displayTitle = "Lua", .stationName = "Radio Y",
                                                     .isrc = "USAAA0000001", .favoritedAt = date(2024, 2, 1)});

  // Only the two dated entries are listed; songOnY shares their ISRC but is unmarked.
  PlayedTracks favorites() const { return {songOnX, songAgainOnY}; }
};

TEST(SetFavorite, AddingAndClearing) {
  const auto now = date(2025, 6, 1);
  struct Case {
    const char* name;
    bool flag;
    std::function<std::shared_ptr<PlayedTrack>(const Songs&)> target;
    std::function<void(const Songs&)> check;
  };
  const Case cases[] = {
      {"announced entry stays unmarked", true, [](const Songs& s) { return s.announced; },
       [](const Songs& s) {
         // An announced entry stays unmarked, and songOnX keeps its own date.
         EXPECT_EQ(s.announced->favoritedAt(), std::nullopt);
         EXPECT_EQ(s.songOnX->favoritedAt(), date(2024, 1, 1));
       }},
      {"recognised entry without identifiers", true, [](const Songs& s) { return s.recognizedBare; },
       [&](const Songs& s) { EXPECT_EQ(s.recognizedBare->favoritedAt(), now); }},
      {"present empty Shazam ID", true, [](const Songs& s) { return s.emptyShazam; },
       [&](const Songs& s) { EXPECT_EQ(s.emptyShazam->favoritedAt(), now); }},
      {"song already favourite through another entry", true, [](const Songs& s) { return s.songOnY; },
       [](const Songs& s) {
         // songOnY's song is already a favourite through its siblings, so it is not marked again
         // and their dates are unchanged.
         EXPECT_EQ(s.songOnY->favoritedAt(), std::nullopt);
         EXPECT_EQ(s.songOnX->favoritedAt(), date(2024, 1, 1));
         EXPECT_EQ(s.songAgainOnY->favoritedAt(), date(2024, 2, 1));
       }},
      {"clearing a never-marked entry clears its siblings", false, [](const Songs& s) { return s.songOnY; },
       [](const Songs& s) {
         // Clearing through songOnY removes the mark from every entry of its ISRC, though songOnY
         // itself had none.
         EXPECT_EQ(s.songOnX->favoritedAt(), std::nullopt);
         EXPECT_EQ(s.songAgainOnY->favoritedAt(), std::nullopt);
         EXPECT_EQ(s.songOnY->favoritedAt(), std::nullopt);
       }},
      {"clearing an unlisted marked entry clears it too", false, [](const Songs& s) {
         // recognizedBare is marked but absent from favorites(), yet clearing still removes its
         // own date.
         s.recognizedBare->setFavoritedAt(date(2023, 1, 1));
         return s.recognizedBare;
       },
       [](const Songs& s) {
         EXPECT_EQ(s.recognizedBare->favoritedAt(), std::nullopt);
         EXPECT_EQ(s.songOnX->favoritedAt(), date(2024, 1, 1));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh Songs per case keeps one case's marks out of the next; the members are shared
    // pointers, so a const Songs still lets setFavorite change the entries.
    const Songs songs;
    auto target = c.target(songs);
    setFavorite(c.flag, *target, songs.favorites(), now);
    c.check(songs);
  }
}

TEST(UniqueFavorites, NewestDatePerSongThenHistoryOrder) {
  const auto a1 = entry({.displayTitle = "A", .firstHeardAt = date(2024, 1, 1), .isrc = "A",
                         .favoritedAt = date(2024, 3, 1)});
  const auto a2 = entry({.displayTitle = "A", .firstHeardAt = date(2024, 1, 2), .isrc = "A",
                         .favoritedAt = date(2024, 3, 5)});
  const auto a3 = entry({.displayTitle = "A", .firstHeardAt = date(2024, 1, 3), .isrc = "A",
                         .favoritedAt = date(2024, 3, 5)});
  const auto b = entry({.displayTitle = "B", .firstHeardAt = date(2024, 1, 1), .sequenceNumber = 1, .isrc = "B",
                        .favoritedAt = date(2024, 3, 5)});
  const auto c = entry({.displayTitle = "C", .isrc = "C", .favoritedAt = date(2024, 2, 1)});
  const auto unmarked = entry({.displayTitle = "D", .isrc = "D"});

  // a2 and a3 tie on the newest date: a2 comes first in the input and stays.
  const auto unique = uniqueFavorites(PlayedTracks{a1, a2, c, unmarked, a3, b});
  // Three songs remain, A through a2, B and C; the unmarked D is dropped.
  ASSERT_EQ(unique.size(), 3U);
  // A (heard 2 Jan) and B (heard 1 Jan) were marked at one instant: history order.
  EXPECT_EQ(unique[0], a2);
  EXPECT_EQ(unique[1], b);
  // C's older date puts it last, and b's sequence number does not move it ahead of a2.
  EXPECT_EQ(unique[2], c);

  // An empty input, or one with no marks, gives an empty result.
  EXPECT_TRUE(uniqueFavorites(PlayedTracks{}).empty());
  EXPECT_TRUE(uniqueFavorites(PlayedTracks{unmarked}).empty());
}

TEST(FavoriteDateOrder, MissingDateIsDistantPastAndTiesUseSequence) {
  const auto marked = entry({.favoritedAt = date(2000, 1, 1)});
  const auto unmarked = entry({});
  // A missing date sorts as the distant past, so a marked entry comes before an unmarked one.
  EXPECT_TRUE(favoriteDateOrder(*marked, *unmarked));
  EXPECT_FALSE(favoriteDateOrder(*unmarked, *marked));
  const auto first = entry({.sequenceNumber = 1, .favoritedAt = date(2000, 1, 1)});
  // With equal dates, the entry with sequence number 1 comes before one whose sequence number is
  // left at its default.
  EXPECT_TRUE(favoriteDateOrder(*first, *marked));
  // The order is strict: an entry never comes before itself.
  EXPECT_FALSE(favoriteDateOrder(*marked, *marked));
}

}  // namespace
}  // namespace tovalune

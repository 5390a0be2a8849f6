/*
 * Tests the row-content helpers of the history list: the caption built from station and device,
 * and the title and artist lines. It also covers the heart symbol and favourite command, and the
 * open-menu items with their help text. Each helper takes a PlayedTrack from the test::entry
 * fixture, plus flags, and returns plain values. The tests check these values field by field, and
 * most cases are tables.
 */
#include "history/playback_history_row.h"

#include <gtest/gtest.h>

#include "history/history_fixture.h"

namespace tovalune {
namespace {

namespace row = PlaybackHistoryRow;
using test::entry;

TEST(HistoryRowCaption, StationAndDeviceTable) {
  struct Case {
    bool showsStation;
    bool showsDevice;
    std::optional<std::string> device;
    std::optional<std::vector<std::string>> parts;
  };
  // With neither flag there is no caption. The device shows only when asked for and present, and
  // an empty name still counts. Station and device are separate parts joined by a bullet part.
  // Radio X comes from the fixture's default station.
  const Case cases[] = {
      {false, false, "Laptop", std::nullopt},
      {false, true, std::nullopt, std::nullopt},
      {false, true, "Laptop", std::vector<std::string>{"Laptop"}},
      {true, false, "Laptop", std::vector<std::string>{"Radio X"}},
      {true, true, std::nullopt, std::vector<std::string>{"Radio X"}},
      {true, true, "Laptop", std::vector<std::string>{"Radio X", "\u2022", "Laptop"}},
      {true, true, "", std::vector<std::string>{"Radio X", "\u2022", ""}},
  };
  for (const auto& c : cases) {
    // The trace joins both flags and the device, writing "(none)" for an absent one.
    SCOPED_TRACE(testing::Message() << c.showsStation << c.showsDevice << c.device.value_or("(none)"));
    const auto caption = row::caption(*entry({.deviceName = c.device}), c.showsStation, c.showsDevice);
    ASSERT_EQ(caption.has_value(), c.parts.has_value());
    if (caption) {
      EXPECT_EQ(caption->parts, *c.parts);
    }
  }
}

TEST(HistoryRowCaption, ToolTipNamesTheAnnouncedTitle) {
  EXPECT_EQ(row::caption(*entry({.announcedTitle = "Ana Lua - Mar"}), true, false)->toolTip,
            "The station announced: Ana Lua - Mar");
  // Without an announced title the tool tip is an empty string, while the caption itself is still
  // present.
  EXPECT_EQ(row::caption(*entry({}), true, false)->toolTip, "");
}

TEST(HistoryRowTitle, TwoLinesOnlyWithTitleAndArtist) {
  const auto both = row::titleLines(*entry({.displayTitle = "Ana - Mar", .artist = "Ana", .title = "Mar"}));
  EXPECT_EQ(both.title, "Mar");
  EXPECT_EQ(both.artist, std::optional<std::string>("Ana"));
  // Two lines need both artist and title. With only a title, the display title stays whole and no
  // artist line is shown.
  const auto titleOnly = row::titleLines(*entry({.displayTitle = "Ana - Mar", .title = "Mar"}));
  EXPECT_EQ(titleOnly.title, "Ana - Mar");
  EXPECT_EQ(titleOnly.artist, std::nullopt);
}

TEST(HistoryRowHeart, FavouriteIdentifiedOrNeither) {
  const auto unidentified = entry({});
  // A Shazam ID alone makes the entry identified.
  const auto identified = entry({.shazamID = "1"});
  // A favourite stays removable without identification, so its heart is filled, pink and enabled.
  const auto favourite = row::heart(*unidentified, true);
  EXPECT_EQ(favourite.symbol, "heart.fill");
  EXPECT_EQ(favourite.style, row::SymbolStyle::pink);
  EXPECT_TRUE(favourite.isEnabled);
  EXPECT_EQ(favourite.help, "Remove this song from Favorites");
  EXPECT_EQ(row::favoriteCommand(*unidentified, true)->label, "Remove from Favorites");

  const auto add = row::heart(*identified, false);
  EXPECT_EQ(add.symbol, "heart");
  EXPECT_EQ(add.style, row::SymbolStyle::secondary);
  EXPECT_TRUE(add.isEnabled);
  EXPECT_EQ(add.help, "Add this song to Favorites");
  EXPECT_EQ(row::favoriteCommand(*identified, false)->label, "Add to Favorites");

  // An unidentified non-favourite gets a dimmed, disabled heart, help explaining why, and no
  // favourite command.
  const auto disabled = row::heart(*unidentified, false);
  EXPECT_EQ(disabled.style, row::SymbolStyle::quaternary);
  EXPECT_FALSE(disabled.isEnabled);
  EXPECT_EQ(disabled.help, "Only songs AudD has identified can be added to Favorites");
  EXPECT_EQ(row::favoriteCommand(*unidentified, false), std::nullopt);
}

// Renders each item as "label -> url", so whole menus compare as one vector.
std::vector<std::string> labels(const std::vector<row::OpenItem>& items) {
  std::vector<std::string> result;
  for (const auto& item : items) result.push_back(item.label + " -> " + item.url.toString());
  return result;
}

TEST(HistoryRowOpenItems, PerDestinationKind) {
  const std::optional<std::string> us = "us";
  // The stored Apple Music link opens directly. Spotify still gets a search, built from the
  // display title because no artist or title is set.
  const auto exact = entry({.displayTitle = "Mar", .isrc = "X", .appleMusicURL = "https://music.apple.com/us/song/1"});
  EXPECT_EQ(labels(row::openMenuItems(*exact, us)),
            (std::vector<std::string>{"Open in Apple Music -> https://music.apple.com/us/song/1",
                                      "Search Spotify -> https://open.spotify.com/search/Mar"}));

  // There is no ISRC or link, but with a recognized title source both searches are offered. They
  // use artist and title, percent-encoded.
  const auto searched = entry({.displayTitle = "x", .artist = "Ana Lua", .title = "Mar",
                               .source = TrackTitleSource::recognized});
  EXPECT_EQ(labels(row::openMenuItems(*searched, us)),
            (std::vector<std::string>{"Search Apple Music -> https://music.apple.com/us/search?term=Ana%20Lua%20Mar",
                                      "Search Spotify -> https://open.spotify.com/search/Ana%20Lua%20Mar"}));
  // A region such as "419" gives no storefront: the search leaves it out.
  EXPECT_EQ(row::openMenuItems(*searched, std::nullopt)[0].url.toString(),
            "https://music.apple.com/search?term=Ana%20Lua%20Mar");
  // service names the destination used in the failed-open alert.
  EXPECT_EQ(row::openMenuItems(*searched, us)[0].service, "Apple Music");
  EXPECT_EQ(row::openMenuItems(*searched, us)[1].service, "Spotify");

  // Unidentified, but with an accepted stored link: only that link.
  const auto storedLink = entry({.displayTitle = "Mar", .appleMusicURL = "https://music.apple.com/us/song/2"});
  EXPECT_EQ(labels(row::openMenuItems(*storedLink, us)),
            std::vector<std::string>{"Open in Apple Music -> https://music.apple.com/us/song/2"});
  // A link on another host is not accepted, and with nothing else the list is empty.
  EXPECT_TRUE(row::openMenuItems(*entry({.appleMusicURL = "https://evil.example/song"}), us).empty());

  // Identified with blank titles: no search, only the exact link.
  const auto blank = entry({.displayTitle = "   ", .artist = "", .title = "", .isrc = "X"});
  // Blank titles give no search term, so with no link the list is empty. Setting a link afterwards
  // makes it the only item.
  EXPECT_TRUE(row::openMenuItems(*blank, us).empty());
  blank->setAppleMusicURLString("https://music.apple.com/us/song/3");
  EXPECT_EQ(labels(row::openMenuItems(*blank, us)),
            std::vector<std::string>{"Open in Apple Music -> https://music.apple.com/us/song/3"});

  // The help text depends only on the identified flag passed in.
  EXPECT_EQ(row::openTrackHelp(true), "Open this track in a music service");
  EXPECT_EQ(row::openTrackHelp(false), "Only songs AudD has identified can be opened in a music service");
}

}  // namespace
}  // namespace tovalune

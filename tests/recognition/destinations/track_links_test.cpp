#include "recognition/destinations/track_links.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "library/played_track.h"
#include "recognition/destinations/apple_music_storefront.h"
#include "recognition/destinations/distinct_station_names.h"

namespace tovalune::net {
void PrintTo(const Url& url, std::ostream* out) { *out << url.toString(); }
}  // namespace tovalune::net

namespace tovalune::recognition {

void PrintTo(const AppleMusicDestination& destination, std::ostream* out) {
  constexpr const char* kNames[] = {"track", "search", "unavailable"};
  *out << kNames[static_cast<int>(destination.kind())];
  if (destination.url()) *out << " " << destination.url()->toString();
}

namespace {

std::optional<net::Url> url(std::string_view text) {
  auto parsed = net::Url::parse(text);
  EXPECT_TRUE(parsed) << text;
  return parsed;
}

std::string text(const std::optional<net::Url>& link) { return link ? link->toString() : "<none>"; }

std::shared_ptr<PlayedTrack> recognizedEntry(std::optional<std::string> artist, std::optional<std::string> title,
                                             std::string displayTitle = "Shown Title") {
  return PlayedTrack::make(PlayedTrack::Fields{.displayTitle = std::move(displayTitle),
                                               .artist = std::move(artist),
                                               .title = std::move(title),
                                               .source = TrackTitleSource::recognized});
}

CurrentTrackDestination verifiedSong(std::string artist, std::string title) {
  return CurrentTrackDestination{.displayTitle = artist + " - " + title,
                                 .artist = artist,
                                 .title = title,
                                 .appleMusicURL = std::nullopt,
                                 .isVerifiedSong = true};
}

TEST(TrackLinks, SearchTextIsStrictlyEncodedInBothSearchLinks) {
  struct Case {
    std::optional<std::string> artist;
    std::optional<std::string> title;
    std::string encoded;
  };
  const std::vector<Case> cases = {
      {" Ana Lua ", "Rio & Mar", "Ana%20Lua%20Rio%20%26%20Mar"},
      {"Plus+Minus", "C# Minor", "Plus%2BMinus%20C%23%20Minor"},
      {"Bj\u00f6rk", "J\u00f3ga", "Bj%C3%B6rk%20J%C3%B3ga"},
      {"AC/DC", "What?=Yes;100%", "AC%2FDC%20What%3F%3DYes%3B100%25"},
      {"a-b_c.d~e", std::nullopt, "a-b_c.d~e"},
      {"\t\n", "Title\n", "Title"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoded);
    const auto entry = recognizedEntry(c.artist, c.title);
    EXPECT_EQ(text(appleMusicDestination(*entry, "us").url()), "https://music.apple.com/us/search?term=" + c.encoded);
    EXPECT_EQ(text(spotifySearchURL(*entry)), "https://open.spotify.com/search/" + c.encoded);

    CurrentTrackDestination current{.displayTitle = "Shown Title",
                                    .artist = c.artist,
                                    .title = c.title,
                                    .appleMusicURL = std::nullopt,
                                    .isVerifiedSong = true};
    EXPECT_EQ(appleMusicDestination(current, "us"), appleMusicDestination(*entry, "us"));
    EXPECT_EQ(text(spotifySearchURL(current)), "https://open.spotify.com/search/" + c.encoded);
  }
  EXPECT_EQ(trackSearchQuery(*recognizedEntry(" Ana Lua ", "Rio & Mar")), "Ana Lua Rio & Mar");
}

TEST(TrackLinks, OnlyGenuineAppleMusicLinksOpenTheSongItself) {
  struct Case {
    std::string link;
    bool exact;
  };
  const std::vector<Case> cases = {
      {"https://music.apple.com/us/album/x/123?i=456", true},
      {"HTTPS://MUSIC.APPLE.COM/us/album/x/123?i=456", true},
      {"https://geo.music.apple.com/album/123", true},
      {"https://itunes.apple.com/us/album/123", true},
      {"https://geo.itunes.apple.com/us/album/123", true},
      {"http://music.apple.com/us/album/123", false},
      {"https://music.apple.com.evil.example/us/album/123", false},
      {"https://evil.example/music.apple.com/album/123", false},
      {"https://apple.com/music", false},
      {"music://music.apple.com/us/album/123", false},
      {"//music.apple.com/us/album/123", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    auto song = verifiedSong("Ana Lua", "Rio");
    song.appleMusicURL = url(c.link);
    const auto destination = appleMusicDestination(song, std::nullopt);
    if (c.exact) {
      EXPECT_EQ(destination.kind(), AppleMusicDestination::Kind::track);
      EXPECT_EQ(text(destination.url()), c.link);
    } else {
      EXPECT_EQ(destination,
                AppleMusicDestination::search(*url("https://music.apple.com/search?term=Ana%20Lua%20Rio")));
    }

    auto entry = recognizedEntry("Ana Lua", "Rio");
    entry->setAppleMusicURLString(c.link);
    EXPECT_EQ(appleMusicDestination(*entry, std::nullopt), destination);
  }
}

TEST(TrackLinks, OnlyIdentifiedSongsAreSearched) {
  // Station metadata without any identifier: nothing to search for.
  auto stationTitle = PlayedTrack::make(PlayedTrack::Fields{.displayTitle = "Morning Show", .artist = "Host"});
  EXPECT_EQ(trackSearchQuery(*stationTitle), std::nullopt);
  EXPECT_EQ(appleMusicDestination(*stationTitle, "us"), AppleMusicDestination::unavailable());
  EXPECT_EQ(spotifySearchURL(*stationTitle), std::nullopt);

  // A catalog identifier identifies it, even an empty one; without artist and title the
  // trimmed display title is searched.
  stationTitle->setShazamID("");
  EXPECT_EQ(trackSearchQuery(*stationTitle), "Host");
  auto titleOnly = PlayedTrack::make(PlayedTrack::Fields{.displayTitle = "  Rio & Mar \n", .isrc = "USXYZ2400001"});
  EXPECT_EQ(trackSearchQuery(*titleOnly), "Rio & Mar");
  EXPECT_EQ(text(spotifySearchURL(*titleOnly)), "https://open.spotify.com/search/Rio%20%26%20Mar");

  // Identified, but nothing but white space to search for.
  EXPECT_EQ(appleMusicDestination(*recognizedEntry(" ", "\n", " \t "), "us"), AppleMusicDestination::unavailable());

  // The current song: never searched unless verified, but a genuine link still opens.
  auto unverified = verifiedSong("Ana Lua", "Rio");
  unverified.isVerifiedSong = false;
  EXPECT_EQ(appleMusicDestination(unverified, "us"), AppleMusicDestination::unavailable());
  EXPECT_EQ(spotifySearchURL(unverified), std::nullopt);
  unverified.appleMusicURL = url("https://music.apple.com/us/song/1");
  EXPECT_EQ(appleMusicDestination(unverified, "us"),
            AppleMusicDestination::track(*url("https://music.apple.com/us/song/1")));
}

TEST(TrackLinks, BytesThatAreNotUtf8NeverReachALink) {
  EXPECT_EQ(percentEncodedSearchText("caf\xe9"), std::nullopt);
  // Trimming reads a stray byte as U+FFFD, which is then encoded like any other character.
  const auto entry = recognizedEntry("caf\xe9", std::nullopt);
  EXPECT_EQ(text(spotifySearchURL(*entry)), "https://open.spotify.com/search/caf%EF%BF%BD");
}

TEST(TrackLinks, OnlyAppleMusicWebLinksTurnIntoMusicAppLinks) {
  EXPECT_EQ(text(musicAppURL(*url("https://music.apple.com/us/album/x/1?i=2"))),
            "music://music.apple.com/us/album/x/1?i=2");
  EXPECT_EQ(text(musicAppURL(*url("HTTPS://Geo.Music.Apple.com/album/1"))), "music://Geo.Music.Apple.com/album/1");
  EXPECT_EQ(musicAppURL(*url("https://itunes.apple.com/us/album/1")), std::nullopt);
  EXPECT_EQ(musicAppURL(*url("http://music.apple.com/us/album/1")), std::nullopt);
  EXPECT_EQ(musicAppURL(*url("https://music.apple.com.evil.example/1")), std::nullopt);
}

TEST(AppleMusicStorefront, IsTheLocalesTwoLetterRegion) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"en_US.UTF-8", "us"},
      {"de_DE@euro", "de"},
      {"en-GB", "gb"},
      {"zh-Hant-TW", "tw"},
      {"pt_br", "br"},
      {"es-419", std::nullopt},
      {"en", std::nullopt},
      {"C.UTF-8", std::nullopt},
      {"POSIX", std::nullopt},
      {"", std::nullopt},
      {"en_\u00dcS", std::nullopt},
  };
  for (const auto& [locale, storefront] : cases) {
    EXPECT_EQ(appleMusicStorefront(locale), storefront) << locale;
  }
  // No storefront: the search link has no region segment.
  EXPECT_EQ(text(appleMusicDestination(verifiedSong("A", "B"), appleMusicStorefront("es-419")).url()),
            "https://music.apple.com/search?term=A%20B");
}

TEST(DistinctStationNames, KeepsTheFirstOccurrenceInListOrder) {
  std::vector<std::shared_ptr<PlayedTrack>> entries;
  for (const char* name : {"A", "B", "A", "C", "a", "C"}) {
    entries.push_back(PlayedTrack::make(PlayedTrack::Fields{.stationName = name}));
  }
  EXPECT_EQ(distinctStationNames(entries), (std::vector<std::string>{"A", "B", "C", "a"}));
  const std::vector<std::string> names = {"A", "B", "A", "C", "a", "C"};
  EXPECT_EQ(distinctStationNames(std::span<const std::string>(names)),
            (std::vector<std::string>{"A", "B", "C", "a"}));
}

}  // namespace
}  // namespace tovalune::recognition

/*
 * Checks the PlayedTrack record: its defaults after a store round trip, enums and addresses kept
 * as raw text, and the identity and catalog rules. It also covers conversion to and from
 * RecognizedTrack, history ordering, literal lookups and searches, and station membership. Tests
 * that need a store use the in-memory fixture and its second context. The rest use bare objects.
 * Several tests run the same queries before and after saving, so unsaved entries matched in memory
 * must give the same answers as saved ones matched by the store.
 */
#include "library/played_track.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "library/library_fixture.h"

namespace tovalune {
namespace {

using test::date;
using test::url;

class PlayedTrackTest : public test::InMemoryLibrary {};

TEST_F(PlayedTrackTest, NewEntryReadsBackWithItsDefaults) {
  context().insert(PlayedTrack::make());
  ASSERT_TRUE(context().save().ok());
  auto other = otherContext();
  // Reading through a second context makes every value come from the store rather than from the
  // inserted object.
  const auto tracks = fetchAll<PlayedTrack>(*other);
  ASSERT_EQ(tracks.size(), 1U);
  const auto& track = *tracks.front();
  EXPECT_EQ(track.displayTitle(), "");
  EXPECT_EQ(track.stationName(), "");
  EXPECT_EQ(track.firstHeardAt(), kDistantPast);
  EXPECT_EQ(track.sequenceNumber(), 0);
  EXPECT_EQ(track.sourceRawValue(), "stationMetadata");
  EXPECT_TRUE(track.genres().empty());
  EXPECT_EQ(track.station(), nullptr);
  // These attribute indices hold null in a default entry. A failure prints the schema name of the
  // attribute.
  for (const std::size_t i : {1, 2, 5, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19}) {
    EXPECT_TRUE(platform::isNull(track.storedValues()[i])) << PlayedTrack::entitySchema().attributes[i].name;
  }
}

TEST(PlayedTrack, InitialiserStoresRawValuesAndAddressTexts) {
  auto track = PlayedTrack::make(PlayedTrack::Fields{
      .displayTitle = "Song",
      .source = TrackTitleSource::recognized,
      .stationMetadataSource = StationMetadataSource::icy,
      .stationFaviconURL = url("ftp://logo.example/a.png"),
      .appleMusicURL = url("https://music.example/1"),
  });
  // Enum fields are stored as their raw strings, and URLs as their text. An address left out stays
  // absent.
  EXPECT_EQ(track->sourceRawValue(), "recognized");
  EXPECT_EQ(track->stationMetadataSourceRawValue(), std::optional<std::string>("icy"));
  EXPECT_EQ(track->stationFaviconURLString(), std::optional<std::string>("ftp://logo.example/a.png"));
  EXPECT_EQ(track->artworkURLString(), std::nullopt);
  // Unlike a station's logo, any scheme is kept; unparsable text gives none.
  EXPECT_EQ(track->stationFaviconURL()->toString(), "ftp://logo.example/a.png");
  // The string setter accepts any text, while the typed reader gives no URL when the text does not
  // parse.
  track->setStationFaviconURLString("not a url");
  EXPECT_EQ(track->stationFaviconURL(), std::nullopt);
  EXPECT_EQ(track->favoritedAt(), std::nullopt);
  EXPECT_EQ(track->announcedTitle(), std::nullopt);
}

TEST(PlayedTrack, IdentityRecognitionAndCatalogIdentifiers) {
  auto track = PlayedTrack::make(PlayedTrack::Fields{.displayTitle = "Caf\u00e9 Del Mar", .appleMusicID = "5"});
  track->setIsrc("us-xyz-24-00001");
  // The ISRC is normalised, so "us-xyz-24-00001" drops its hyphens and is uppercased to
  // "isrc:USXYZ2400001".
  EXPECT_EQ(track->identity(), "isrc:USXYZ2400001");
  track->setIsrc(std::nullopt);
  track->setAppleMusicID(std::nullopt);
  // With neither ISRC nor Apple Music ID, identity falls back to the title folded to lowercase
  // without diacritics: "Café Del Mar" becomes "title:cafe del mar".
  EXPECT_EQ(track->identity(), "title:cafe del mar");

  // Only the exact lowercase raw value "recognized" counts as recognised.
  for (const char* source : {"Recognized", "", "stationMetadata"}) {
    track->setSourceRawValue(source);
    EXPECT_FALSE(track->isRecognized()) << source;
  }
  track->setSourceRawValue("recognized");
  EXPECT_TRUE(track->isRecognized());

  EXPECT_FALSE(track->hasCatalogIdentifier());
  track->setShazamID("");
  // A present shazamID counts even when it is empty.
  EXPECT_TRUE(track->hasCatalogIdentifier());
}

TEST(PlayedTrack, RecognizedTrackRoundTrip) {
  auto track = PlayedTrack::make(PlayedTrack::Fields{.displayTitle = "A \u2013 B", .appleMusicID = "5"});
  // No title yet, so there is no recognised track even though an Apple Music ID is set.
  EXPECT_EQ(track->recognizedTrack(), std::nullopt);  // no title
  track->setAppleMusicID(std::nullopt);
  track->setTitle("B");
  track->setSourceRawValue("recognized");
  // A title alone is not enough: with both the Apple Music ID and the ISRC absent, there is still
  // none.
  EXPECT_EQ(track->recognizedTrack(), std::nullopt);  // no identifier

  track->setIsrc("ISRC1");
  track->setAppleMusicURLString("not a url");
  track->setGenres({"Pop"});
  const auto rebuilt = track->recognizedTrack();
  ASSERT_TRUE(rebuilt.has_value());
  EXPECT_EQ(rebuilt->displayTitle, "A \u2013 B");
  EXPECT_EQ(rebuilt->title, "B");
  // Unparsable address text becomes an absent URL in the rebuilt track.
  EXPECT_EQ(rebuilt->appleMusicURL, std::nullopt);
  EXPECT_EQ(rebuilt->isrc, std::optional<std::string>("ISRC1"));
  EXPECT_EQ(rebuilt->genres, std::vector<std::string>{"Pop"});

  track->setArtworkURLString("https://art.example/old.jpg");
  const RecognizedTrack song{
      .displayTitle = "ignored",
      .artist = "C",
      .title = "D",
      .artworkURL = std::nullopt,
      .appleMusicID = "9",
      .appleMusicURL = url("https://music.example/9"),
      .isrc = std::nullopt,
      .shazamID = "s",
      .genres = {},
  };
  // apply overwrites every catalog field with the song's values, clearing artwork, ISRC and genres
  // where the song has none. It keeps the entry's own display title.
  track->apply(song);
  EXPECT_EQ(track->displayTitle(), "A \u2013 B");
  EXPECT_EQ(track->artist(), std::optional<std::string>("C"));
  EXPECT_EQ(track->artworkURLString(), std::nullopt);
  EXPECT_EQ(track->appleMusicURLString(), std::optional<std::string>("https://music.example/9"));
  EXPECT_EQ(track->isrc(), std::nullopt);
  EXPECT_TRUE(track->genres().empty());
  auto applied = track->recognizedTrack();
  ASSERT_TRUE(applied.has_value());
  EXPECT_EQ(*applied, (RecognizedTrack{"A \u2013 B", "C", "D", std::nullopt, "9", url("https://music.example/9"),
                                       std::nullopt, "s", {}}));
}

TEST_F(PlayedTrackTest, HistoryOrderInMemoryAndInTheStore) {
  struct Entry {
    const char* name;
    StoreDate heard;
    std::int64_t sequence;
  };
  const Entry entries[] = {
      {"10:00 #12", date(2024, 1, 1, 10), 12}, {"10:05 #1", date(2024, 1, 1, 10, 5), 1},
      {"10:00 #7", date(2024, 1, 1, 10), 7},   {"10:00 #-3", date(2024, 1, 1, 10), -3},
  };
  for (const auto& entry : entries) {
    context().insert(PlayedTrack::make(
        PlayedTrack::Fields{.displayTitle = entry.name, .firstHeardAt = entry.heard, .sequenceNumber = entry.sequence}));
  }
  ASSERT_TRUE(context().save().ok());
  FetchDescriptor<PlayedTrack> history;
  // Traced: the 10:05 entry comes first as the latest heard. The three 10:00 entries follow by
  // sequence descending, 12, 7 then -3.
  history.sortBy = PlayedTrack::historySortDescriptors();
  auto fromStore = fetchAll(context(), history);
  std::vector<std::string> order;
  for (const auto& track : fromStore) order.push_back(track->displayTitle());
  EXPECT_EQ(order, (std::vector<std::string>{"10:05 #1", "10:00 #12", "10:00 #7", "10:00 #-3"}));

  auto inMemory = fetchAll<PlayedTrack>(context());
  std::sort(inMemory.begin(), inMemory.end(), [](const auto& a, const auto& b) { return PlayedTrack::isNewer(*a, *b); });
  // isNewer sorts the in-memory objects into exactly the store's order.
  EXPECT_EQ(inMemory, fromStore);

  // A full tie (two devices) is ordered neither way.
  auto a = PlayedTrack::make(PlayedTrack::Fields{.firstHeardAt = date(2024, 1, 1), .sequenceNumber = 4});
  auto b = PlayedTrack::make(PlayedTrack::Fields{.firstHeardAt = date(2024, 1, 1), .sequenceNumber = 4});
  EXPECT_FALSE(PlayedTrack::isNewer(*a, *b));
  EXPECT_FALSE(PlayedTrack::isNewer(*b, *a));
}

TEST_F(PlayedTrackTest, LookUpByNotificationIdentifierIsLiteral) {
  // Entries include SQL-like text and a percent sign, to show lookups match them as literal text.
  // Two entries have no identifier.
  const std::optional<std::string> identifiers[] = {"A1", std::nullopt, "x' OR 1=1 --", "%", std::nullopt};
  for (const auto& identifier : identifiers) {
    context().insert(PlayedTrack::make(PlayedTrack::Fields{.notificationIdentifier = identifier}));
  }
  const auto lookUp = [&](const std::optional<std::string>& identifier, bool pending) {
    FetchDescriptor<PlayedTrack> descriptor;
    descriptor.predicate = PlayedTrack::hasNotificationIdentifier(identifier);
    descriptor.fetchLimit = 5;
    descriptor.includePendingChanges = pending;
    return fetchAll(context(), descriptor);
  };
  for (const bool saved : {false, true}) {
    if (saved) {
      ASSERT_TRUE(context().save().ok());
    }
    // Unsaved entries are matched in memory, saved ones by the store: same answers.
    EXPECT_TRUE(lookUp(std::nullopt, true).empty());
    for (const char* identifier : {"A1", "x' OR 1=1 --", "%"}) {
      const auto found = lookUp(std::string(identifier), true);
      ASSERT_EQ(found.size(), 1U) << identifier;
      EXPECT_EQ(found.front()->notificationIdentifier(), std::optional<std::string>(identifier));
    }
    // Matching is case-sensitive, and an empty identifier matches no entry.
    EXPECT_TRUE(lookUp(std::string("a1"), true).empty());
    EXPECT_TRUE(lookUp(std::string(""), true).empty());
  }
  FetchDescriptor<PlayedTrack> absent;
  absent.predicate = PlayedTrack::Property::notificationIdentifier == std::nullopt;
  // Comparing the property itself with nullopt does match the two entries without an identifier.
  EXPECT_EQ(context().fetchCount(absent).value(), 2);
}

TEST_F(PlayedTrackTest, SearchPredicatesMatchLiterallyIgnoringCaseAndDiacritics) {
  for (const char* title : {"Caf\u00e9 100% \"Live\"", "cafe 100_ live", "Other"}) {
    context().insert(PlayedTrack::make(PlayedTrack::Fields{.displayTitle = title, .stationName = "It's FM"}));
  }
  const auto countOf = [&](const Predicate<PlayedTrack>& predicate) {
    FetchDescriptor<PlayedTrack> descriptor;
    descriptor.predicate = predicate;
    return context().fetchCount(descriptor).value();
  };
  using P = PlayedTrack::Property;
  for (const bool saved : {false, true}) {
    if (saved) {
      ASSERT_TRUE(context().save().ok());
    }
    // "%" is literal: "cafe 100_ live" has an underscore, so only the first title matches. "cafe"
    // matches both titles once case and the accent are ignored.
    EXPECT_EQ(countOf(containsIgnoringCaseAndDiacritics(P::displayTitle, "CAFE 100%")), 1);
    EXPECT_EQ(countOf(containsIgnoringCaseAndDiacritics(P::displayTitle, "cafe")), 2);
    EXPECT_EQ(countOf(contains(P::displayTitle, "\"Live\"")), 1);
    // Every artist is absent, so even a one-letter search matches nothing.
    EXPECT_EQ(countOf(containsIgnoringCaseAndDiacritics(P::artist, "a")), 0);
    // The apostrophe compares literally, and "It%" is no wildcard, so it matches nothing.
    EXPECT_EQ(countOf(P::stationName == "It's FM" && !contains(P::displayTitle, "Other")), 2);
    EXPECT_EQ(countOf(P::stationName == "It%"), 0);
  }
}

TEST_F(PlayedTrackTest, BelongsToStationOnlyWhileTheStationExists) {
  auto station = RadioStation::make(RadioStation::Fields{.name = "S"});
  auto other = RadioStation::make(RadioStation::Fields{.name = "T"});
  auto track = PlayedTrack::make(PlayedTrack::Fields{.station = station, .stationName = "S"});
  context().insert(track);
  context().insert(other);
  const auto stationID = station->persistentModelID();
  EXPECT_TRUE(track->belongsToStation(stationID));
  EXPECT_FALSE(track->belongsToStation(other->persistentModelID()));
  // The station's playedTracks lists the entry before any save.
  EXPECT_EQ(station->playedTracks(), std::vector<std::shared_ptr<PlayedTrack>>{track});
  ASSERT_TRUE(context().save().ok());

  // Moving the entry updates both stations' playedTracks lists.
  track->setStation(other);
  EXPECT_TRUE(station->playedTracks().empty());
  EXPECT_EQ(other->playedTracks(), std::vector<std::shared_ptr<PlayedTrack>>{track});
  track->setStation(station);
  context().deleteModel(station);
  ASSERT_TRUE(context().save().ok());
  // Once the station's deletion is saved, the entry belongs to no station, but it keeps the name
  // it recorded.
  EXPECT_FALSE(track->belongsToStation(stationID));
  EXPECT_FALSE(track->belongsToStation(other->persistentModelID()));
  EXPECT_EQ(track->stationName(), "S");

  // Pointing at the deleted station stores no reference, so the next save still works.
  track->setStation(station);
  // Pointing at the deleted station leaves the reference empty.
  EXPECT_EQ(track->station(), nullptr);
  track->setDisplayTitle("edited");
  EXPECT_TRUE(context().save().ok());
}

}  // namespace
}  // namespace tovalune

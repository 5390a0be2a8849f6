/*
 * Checks RadioStation's stored defaults, its bounded count of metadata disputes, its address
 * checks, its track-info wording, its directory summaries, and how directory records are applied
 * and matched. It also checks the loose station-name match from station_names. The first test
 * saves through the in-memory library fixture and reads back in a second context, so it sees what
 * the store holds rather than the object it inserted. The other tests work on unsaved objects from
 * RadioStation::make and walk tables of cases, streaming the input on failure so a broken row is
 * named.
 */
#include "library/radio_station.h"

#include <gtest/gtest.h>

#include <limits>

#include "library/library_fixture.h"
#include "library/station_names.h"

namespace tovalune {
namespace {

using test::date;
using test::directoryRecord;
using Int = std::optional<std::int64_t>;

// Gives each test the store behind context() and otherContext() from the library fixture.
class RadioStationTest : public test::InMemoryLibrary {};

TEST_F(RadioStationTest, NewRecordReadsBackWithItsDefaults) {
  // A bare make() result with no fields set is what lets the read-back below show the schema
  // defaults.
  context().insert(RadioStation::make());
  ASSERT_TRUE(context().save().ok());
  // Reading through a second context makes the checks cover what was saved, not the object that
  // was inserted.
  auto other = otherContext();
  const auto stations = fetchAll<RadioStation>(*other);
  ASSERT_EQ(stations.size(), 1U);
  const auto& station = *stations.front();
  EXPECT_EQ(station.name(), "");
  EXPECT_EQ(station.streamURLString(), "");
  EXPECT_TRUE(station.isEnabled());
  EXPECT_EQ(station.sortOrder(), 0);
  // kDistantPast is the same instant as year 1, month 1, day 1 from the test date helper, so both
  // checks must hold together.
  EXPECT_EQ(station.createdAt(), kDistantPast);
  EXPECT_EQ(station.createdAt(), date(1, 1, 1));
  // The source is stored as text, and a new record holds the unknown case's text rather than null,
  // which is why the loop below skips that attribute.
  EXPECT_EQ(station.metadataSourceRawValue(), "unknown");
  EXPECT_TRUE(station.playedTracks().empty());
  // Every optional attribute (6 to 21, 23 to 25) is absent.
  for (std::size_t i = 5; i < station.storedValues().size(); ++i) {
    if (i == RadioStation::Property::metadataSourceRawValue.index()) continue;
    // Streaming the schema attribute name makes a failure point at the field that came back
    // non-null.
    EXPECT_TRUE(platform::isNull(station.storedValues()[i])) << RadioStation::entitySchema().attributes[i].name;
  }
}

// Rules traced from the table: a dispute adds one, but a stored value of six or more becomes six,
// so 100 gives 6. An agreement subtracts one, but anything at or below zero becomes zero. An
// absent count acts as zero. Dispute applies no lower bound, so the minimum only rises by one;
// agreement applies no upper bound, so 100 falls to 99.
TEST(RadioStation, DisputeCountsStayWithinZeroToSix) {
  struct Case {
    Int stored;
    std::int64_t afterDispute;
    std::int64_t afterAgreement;
  };
  constexpr auto maximum = std::numeric_limits<std::int64_t>::max();
  constexpr auto minimum = std::numeric_limits<std::int64_t>::min();
  const Case cases[] = {
      {std::nullopt, 1, 0}, {0, 1, 0}, {3, 4, 2}, {6, 6, 5}, {100, 6, 99}, {maximum, 6, maximum - 1}, {minimum, minimum + 1, 0},
  };
  for (const auto& testCase : cases) {
    auto station = RadioStation::make();
    // The stored value is set again before each call so that both the dispute result and the
    // agreement result start from the row's value.
    station->setMetadataDisputes(testCase.stored);
    station->recordMetadataDispute();
    EXPECT_EQ(station->metadataDisputes(), Int(testCase.afterDispute));
    station->setMetadataDisputes(testCase.stored);
    station->recordMetadataAgreement();
    EXPECT_EQ(station->metadataDisputes(), Int(testCase.afterAgreement));
  }
  auto station = RadioStation::make();
  // Titles count as often disputed only from three disputes up; absent, zero, one and two do not.
  for (const Int count : {Int(), Int(0), Int(1), Int(2)}) {
    station->setMetadataDisputes(count);
    EXPECT_FALSE(station->titlesOftenDisputed());
  }
  for (std::int64_t count = 3; count <= 6; ++count) {
    station->setMetadataDisputes(count);
    EXPECT_TRUE(station->titlesOftenDisputed());
  }
}

// A stream address is playable once surrounding whitespace is trimmed, but only with an exactly
// lower-case http or https scheme and text that parses as a URL; a space inside the host fails it.
TEST(RadioStation, StreamAndLogoAddresses) {
  struct Case {
    const char* stored;
    bool playable;
  };
  const Case cases[] = {
      {" \thttp://radio.example/live\n ", true},
      {"https://radio.example/live", true},
      {"HTTP://radio.example/live", false},
      {"Https://radio.example/live", false},
      {"ftp://radio.example/live", false},
      {"radio.example/live", false},
      {"", false},
      {"http://radio example/live", false},
  };
  auto station = RadioStation::make();
  for (const auto& testCase : cases) {
    station->setStreamURLString(testCase.stored);
    EXPECT_EQ(station->hasPlayableStreamURL(), testCase.playable) << testCase.stored;
  }
  station->setStreamURLString(" \thttp://radio.example/live\n ");
  // streamURL gives the trimmed address, so the whitespace never reaches the parsed URL.
  EXPECT_EQ(station->streamURL()->toString(), "http://radio.example/live");

  station->setDirectoryFaviconURLString("https://radio.example/logo.png");
  EXPECT_EQ(station->faviconURL()->toString(), "https://radio.example/logo.png");
  // Unlike the stream address, favicon text is not trimmed: a leading space makes it invalid, as
  // do an upper-case scheme, a non-web scheme and unparsable text.
  for (const char* bad : {"ftp://radio.example/logo.png", " https://radio.example/logo.png", "HTTPS://x/y", "::"}) {
    station->setDirectoryFaviconURLString(bad);
    EXPECT_EQ(station->faviconURL(), std::nullopt) << bad;
  }
  station->setDirectoryFaviconURLString(std::nullopt);
  EXPECT_EQ(station->faviconURL(), std::nullopt);
  // The homepage follows the same rule, so a mailto address yields no URL.
  station->setDirectoryHomepageURLString("mailto:a@radio.example");
  EXPECT_EQ(station->homepageURL(), std::nullopt);
}

TEST(RadioStation, MetadataSourceAndTrackInfoLine) {
  auto station = RadioStation::make();
  // Raw values are matched exactly, so an upper-case spelling of a known source falls back to
  // unknown; setting the enum writes its lower-case raw text.
  station->setMetadataSourceRawValue("ICY");
  EXPECT_EQ(station->metadataSource(), StationMetadataSource::unknown);
  station->setMetadataSource(StationMetadataSource::timed);
  EXPECT_EQ(station->metadataSourceRawValue(), "timed");

  struct Case {
    StationMetadataSource source;
    std::optional<bool> publishes;
    Int disputes;
    const char* line;
    // Beside its label, without it.
    const char* value;
  };
  // How the rows pick a wording: unknown and none ignore the title flag and the disputes. For icy
  // and timed, a false flag gives the station-name-only line and an absent flag gives the bare
  // source. Only a true flag looks at disputes: three or more add the disagreement clause, while
  // two or fewer name song titles.
  const Case cases[] = {
      {StationMetadataSource::unknown, true, 5, "Track info: not known yet \u2014 play the station to find out",
       "Not known yet \u2014 play the station to find out"},
      {StationMetadataSource::none, true, 5, "Track info: none published", "None published"},
      {StationMetadataSource::icy, std::nullopt, 5, "Track info: ICY metadata", "ICY metadata"},
      {StationMetadataSource::timed, false, 5, "Track info: HLS timed metadata, but only the station name",
       "HLS timed metadata, but only the station name"},
      {StationMetadataSource::icy, true, 3, "Track info: ICY metadata, but titles often disagree with AudD",
       "ICY metadata, but titles often disagree with AudD"},
      {StationMetadataSource::timed, true, 2, "Track info: song titles via HLS timed metadata",
       "Song titles via HLS timed metadata"},
  };
  for (const auto& testCase : cases) {
    station->setMetadataSource(testCase.source);
    station->setPublishesTrackTitles(testCase.publishes);
    station->setMetadataDisputes(testCase.disputes);
    EXPECT_EQ(station->trackInfoDescription(), testCase.line);
    // The value is the same text without the label, with its first letter capitalised.
    EXPECT_EQ(station->trackInfoValue(), testCase.value);
  }
}

TEST(RadioStation, DirectorySummaries) {
  auto station = RadioStation::make();
  EXPECT_TRUE(station->directoryTags().empty());
  // Tags are split on commas, each piece is trimmed of spaces, tabs and newlines, and empty pieces
  // are dropped, so six pieces here give three tags.
  station->setDirectoryTagsString(" rock, ,pop,,\tjazz \n,");
  EXPECT_EQ(station->directoryTags(), (std::vector<std::string>{"rock", "pop", "jazz"}));
  EXPECT_FALSE(station->isFromDirectory());
  // An empty UUID counts as no directory link; any non-empty UUID marks the station as coming from
  // the directory.
  station->setDirectoryStationUUID("");
  EXPECT_FALSE(station->isFromDirectory());
  station->setDirectoryStationUUID("u");
  EXPECT_TRUE(station->isFromDirectory());

  struct Case {
    std::optional<std::string> codec;
    Int bitrate;
    std::optional<bool> hls;
    std::optional<std::string> summary;
  };
  // A part joins only when it has content: a non-empty codec, a positive bitrate shown in kbps,
  // and HLS only when true. With no parts the summary is absent, which is why a bitrate of -5 is
  // simply left out.
  const Case cases[] = {
      {"MP3", 128, false, "MP3 \u00b7 128 kbps"},
      {"", 0, std::nullopt, std::nullopt},
      {std::nullopt, -5, true, "HLS"},
      {"AAC", 64, true, "AAC \u00b7 64 kbps \u00b7 HLS"},
  };
  for (const auto& testCase : cases) {
    station->setDirectoryCodec(testCase.codec);
    station->setDirectoryBitrate(testCase.bitrate);
    station->setDirectoryIsHLS(testCase.hls);
    EXPECT_EQ(station->technicalSummary(), testCase.summary);
  }
  // The location joins country and language with the same separator and skips an empty country.
  EXPECT_EQ(station->locationSummary(), std::nullopt);
  station->setDirectoryCountry("");
  station->setDirectoryLanguage("french");
  EXPECT_EQ(station->locationSummary(), std::optional<std::string>("french"));
  station->setDirectoryCountry("France");
  EXPECT_EQ(station->locationSummary(), std::optional<std::string>("France \u00b7 french"));
}

TEST(RadioStation, ApplyDirectoryDetailsWritesOnlyWhatTheRecordHas) {
  auto station = RadioStation::make(RadioStation::Fields{.name = "Mine", .streamURLString = "http://mine.example/"});
  station->setDirectoryHomepageURLString("https://old.example/");
  station->setDirectoryFaviconURLString("https://old.example/logo.png");
  station->setDirectoryTagsString("old");
  station->setDirectoryCountry("Old country");
  station->setDirectoryBitrate(64);
  station->setDirectoryLastCheckAt(date(2020, 1, 1));

  auto record = directoryRecord("uuid-9", " Their Name ", "http://a.example/s", "https://b.example/s?x=1");
  record.homepageURL.reset();
  record.faviconURL.reset();
  record.tags.clear();
  record.country = "";
  record.bitrate = 0;
  record.lastCheckAt.reset();
  // Fields the record lacks behave in two ways: homepage, favicon and tags keep the older stored
  // value, while an empty country, a zero bitrate and a missing last-check time clear the stored
  // value to absent.
  station->applyDirectoryDetails(record, date(2024, 6, 1));

  // The station's own name and stream address are not replaced; the directory's name goes to its
  // own field and is kept untrimmed.
  EXPECT_EQ(station->name(), "Mine");
  EXPECT_EQ(station->streamURLString(), "http://mine.example/");
  EXPECT_EQ(station->directoryStationUUID(), std::optional<std::string>("uuid-9"));
  EXPECT_EQ(station->directoryName(), std::optional<std::string>(" Their Name "));
  EXPECT_EQ(station->directoryResolvedURLString(), std::optional<std::string>("https://b.example/s?x=1"));
  EXPECT_EQ(station->directoryHomepageURLString(), std::optional<std::string>("https://old.example/"));
  EXPECT_EQ(station->directoryFaviconURLString(), std::optional<std::string>("https://old.example/logo.png"));
  EXPECT_EQ(station->directoryTagsString(), std::optional<std::string>("old"));
  EXPECT_EQ(station->directoryCountry(), std::nullopt);
  // Country code, HLS flag, votes and last-check result come from the directoryRecord fixture's
  // defaults, which this test left in place.
  EXPECT_EQ(station->directoryCountryCode(), std::optional<std::string>("NO"));
  EXPECT_EQ(station->directoryBitrate(), std::nullopt);
  EXPECT_EQ(station->directoryIsHLS(), std::optional<bool>(false));
  EXPECT_EQ(station->directoryVotes(), Int(42));
  EXPECT_EQ(station->directoryLastCheckOK(), std::optional<bool>(true));
  EXPECT_EQ(station->directoryLastCheckAt(), std::nullopt);
  // The refresh time is the date argument passed to applyDirectoryDetails, not a value taken from
  // the record.
  EXPECT_EQ(station->directoryRefreshedAt(), std::optional<StoreDate>(date(2024, 6, 1)));

  auto tagged = directoryRecord("u", "n", "http://a.example/", "http://a.example/");
  station->applyDirectoryDetails(tagged, date(2024, 6, 2));
  // Fixture tags are stored joined by commas without spaces, replacing the older text.
  EXPECT_EQ(station->directoryTagsString(), std::optional<std::string>("jazz,late night"));
}

TEST(RadioStation, MatchesByDirectoryIdentifierOrStreamKey) {
  auto station = RadioStation::make(RadioStation::Fields{.streamURLString = " http://radio.example/Live/ \n",
                                                         .directoryStationUUID = "uuid-1"});
  EXPECT_TRUE(station->matches(directoryRecord("uuid-1", "x", "http://other.example/", "http://other.example/")));
  EXPECT_TRUE(station->matches(directoryRecord("uuid-2", "x", "https://WWW.radio.example/live", "http://z.example/")));
  EXPECT_FALSE(station->matches(directoryRecord("uuid-2", "x", "http://radio.example/live2", "http://z.example/")));

  station->setDirectoryResolvedURLString("http://resolved.example/a");
  // Once a resolved address is stored it takes part too, here matching the record's resolved
  // address despite a different case and a trailing slash.
  EXPECT_TRUE(station->matches(directoryRecord("uuid-3", "x", "http://q.example/", "HTTP://Resolved.example/A/")));

  auto bare = RadioStation::make();
  // A station with neither a stream address nor a UUID matches nothing.
  EXPECT_FALSE(bare->matches(directoryRecord("uuid-1", "x", "http://radio.example/", "http://radio.example/")));
  bare->setDirectoryStationUUID("UUID-1");
  // UUIDs are compared case-sensitively, so an upper-case copy does not match.
  EXPECT_FALSE(bare->matches(directoryRecord("uuid-1", "x", "http://radio.example/", "http://radio.example/")));
}

TEST(StationNames, LooseNameMatch) {
  // Name keys are lower-cased, drop every character that is not a letter or number, and compose
  // accents, so spaced and decomposed spellings give one key.
  EXPECT_EQ(RadioStation::nameKey("Radio \u00c9t\u00e9 - 1!"), "radio\u00e9t\u00e91");
  EXPECT_EQ(stationNameKey("Cafe\u0301 N"), "caf\u00e9n");
  // Empty text and punctuation-only text both count as lacking a letter or number.
  EXPECT_TRUE(lacksLetterOrNumber("- -"));
  EXPECT_TRUE(lacksLetterOrNumber(""));
  EXPECT_FALSE(lacksLetterOrNumber("a"));
  EXPECT_FALSE(lacksLetterOrNumber("\u2166"));  // Roman numeral seven

  struct Case {
    const char* title;
    const char* name;
    bool matches;
  };
  // From the rows: text with no letter or number never matches, not even itself. A title matches
  // when its key equals the name's key or begins with it, but not the other way round. A title
  // with a spaced dash fails, while the same words joined by an unspaced hyphen pass.
  const Case cases[] = {
      {"", "Radio X", false},
      {"---", "---", false},
      {"Radio X", "radio-x", true},
      {"Radio X Live", "Radio X", true},
      {"Radio X", "Radio X Live", false},
      {"Radio X - Song", "Radio X", false},
      {"Radio X-Song", "Radio X", true},
      {"Other", "Radio X", false},
      // Composed and decomposed accents are the same name, and an accent is no suffix.
      {"Cafe\u0301 Nuit", "Caf\u00e9 Nuit", true},
      {"Caf\u00e9 Nuit Live", "Cafe\u0301 Nuit", true},
      {"Cafe\u0301", "Cafe", false},
  };
  for (const auto& testCase : cases) {
    // The streamed pair names the failing row.
    EXPECT_EQ(stationNamesMatch(testCase.title, testCase.name), testCase.matches)
        << testCase.title << " / " << testCase.name;
  }
}

}  // namespace
}  // namespace tovalune

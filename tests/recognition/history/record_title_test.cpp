#include <gtest/gtest.h>

#include "history_fixture.h"
#include "text/regex.h"

namespace tovalune::recognition::testing {
namespace {

using Recorder = PlaybackHistoryRecorder;

RecognizedTrack song(std::string title, std::optional<std::string> isrc = std::nullopt) {
  return makeTrack({.artist = "Ana Lua", .title = std::move(title), .isrc = std::move(isrc)});
}

using RecordTitle = HistoryRecorderTest;

TEST_F(RecordTitle, ANewSongBecomesAnEntryWithEveryDetail) {
  const RecognizedTrack track{.displayTitle = "Ana Lua - Rio & Mar",
                              .artist = "Ana Lua",
                              .title = "Rio & Mar",
                              .artworkURL = test::url("https://art.example/rio.jpg"),
                              .appleMusicID = "1234",
                              .appleMusicURL = test::url("https://music.apple.com/us/song/1234"),
                              .isrc = "USXYZ2400001",
                              .shazamID = "987",
                              .genres = {"Samba", "MPB"}};
  auto entry = recorder().record(track.displayTitle, station_, TrackTitleSource::recognized, track,
                                 StationMetadataSource::none, at(0s));
  ASSERT_TRUE(entry);
  EXPECT_FALSE(context().hasChanges()) << "the entry is saved at once";
  EXPECT_EQ(entry->displayTitle(), "Ana Lua - Rio & Mar");
  EXPECT_EQ(entry->artist(), "Ana Lua");
  EXPECT_EQ(entry->title(), "Rio & Mar");
  EXPECT_EQ(entry->station(), station_);
  EXPECT_EQ(entry->stationName(), "Nightjar FM");
  EXPECT_EQ(entry->firstHeardAt(), at(0s));
  EXPECT_EQ(entry->sequenceNumber(), 1);
  EXPECT_EQ(entry->sourceRawValue(), "recognized");
  EXPECT_EQ(entry->stationMetadataSourceRawValue(), "none");
  EXPECT_EQ(entry->stationFaviconURLString(), "https://nightjar.example/logo.png");
  EXPECT_EQ(entry->recognizedTrack(), track);
  EXPECT_EQ(entry->announcedTitle(), std::nullopt);
  EXPECT_EQ(entry->favoritedAt(), std::nullopt);
  EXPECT_EQ(entry->deviceName(), "Ana's Laptop");
  const std::string identifier = entry->notificationIdentifier().value_or("");
  const auto upperCaseUuid =
      text::Regex::compile("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  ASSERT_TRUE(upperCaseUuid);
  EXPECT_TRUE(upperCaseUuid->matches(identifier)) << identifier;

  EXPECT_EQ(recorder().lastEvent(), (Recorder::LastEvent{station_->persistentModelID(), "Ana Lua - Rio & Mar",
                                                         "isrc:USXYZ2400001", identifier, at(0s),
                                                         StationMetadataSource::none}));
  EXPECT_EQ(recorder().entryWithIdentifier(identifier), entry);
}

TEST_F(RecordTitle, ARepeatOfTheCurrentTitleOnTheSameStationChangesNothing) {
  ASSERT_TRUE(recordSong(song("Rio"), at(0s)));
  const auto event = recorder().lastEvent();
  EXPECT_FALSE(recordSong(song("Rio"), at(30s)));
  EXPECT_EQ(recorder().lastEvent(), event);
  EXPECT_TRUE(recorder().recentPlays().empty());
  EXPECT_EQ(entryCount(), 1);

  // The same title on another station is another play.
  auto other = addStation("Owl Radio");
  EXPECT_TRUE(recorder().record("Ana Lua - Rio", other, TrackTitleSource::recognized, song("Rio"), std::nullopt,
                                at(40s)));
  EXPECT_EQ(entryCount(), 2);

  // Titles compare with letter case.
  EXPECT_FALSE(recordStationTitle("News", at(50s)));
  EXPECT_FALSE(recordStationTitle("News", at(60s)));
  EXPECT_EQ(recorder().lastEvent()->heardAt, at(50s));
  EXPECT_FALSE(recordStationTitle("NEWS", at(70s)));
  EXPECT_EQ(recorder().lastEvent()->displayTitle, "NEWS");
  EXPECT_EQ(recorder().lastEvent()->heardAt, at(70s));
}

TEST_F(RecordTitle, AStationTitleMakesAnEntryOnlyOnceASongIsKnown) {
  EXPECT_FALSE(recordStationTitle("Morning Show", at(0s)));
  EXPECT_EQ(recorder().lastEvent(), (Recorder::LastEvent{station_->persistentModelID(), "Morning Show", std::nullopt,
                                                         std::nullopt, at(0s), StationMetadataSource::icy}));
  EXPECT_FALSE(recordStationTitle("Morning Show", at(10s)));
  EXPECT_EQ(recorder().lastEvent()->heardAt, at(0s));
  EXPECT_EQ(entryCount(), 0);

  // A station title the recogniser confirmed is worth an entry.
  auto confirmed = recorder().record("ANA LUA / RIO", station_, TrackTitleSource::stationMetadata, song("Rio"),
                                     StationMetadataSource::icy, at(60s));
  ASSERT_TRUE(confirmed);
  EXPECT_EQ(confirmed->sourceRawValue(), "stationMetadata");
  EXPECT_EQ(confirmed->title(), "Rio");

  // A recognised source without a track still makes an entry, without song details.
  auto bare = recorder().record("Unknown Song", station_, TrackTitleSource::recognized, std::nullopt, std::nullopt,
                                at(120s));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->artist(), std::nullopt);
  EXPECT_TRUE(bare->genres().empty());
  EXPECT_EQ(recorder().lastEvent()->identity, std::nullopt);
  EXPECT_EQ(entryCount(), 2);
}

TEST_F(RecordTitle, ASongBackWithinTheResumptionWindowKeepsItsEntry) {
  struct Case {
    const char* name;
    std::chrono::microseconds awayFor;
    bool resumed;
  };
  const std::vector<Case> cases = {
      {"five minutes", 5min, true},
      {"exactly the window", Recorder::kResumptionWindow, true},
      {"just past the window", Recorder::kResumptionWindow + 1us, false},
      {"eleven minutes", 11min, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_.reset();
    const auto start = at(0s);
    auto first = recorder().record("Ana Lua - Rio", station_, TrackTitleSource::recognized, song("Rio"),
                                   std::nullopt, start);
    ASSERT_TRUE(first);
    const auto firstEvent = *recorder().lastEvent();
    ASSERT_TRUE(recordSong(song("Mar"), start + 1min));  // ends the play of "Rio" at +1 min
    const auto entries = entryCount();

    auto back = recorder().record("Ana Lua - Rio", station_, TrackTitleSource::recognized, song("Rio"),
                                  std::nullopt, start + 1min + c.awayFor);
    if (c.resumed) {
      EXPECT_FALSE(back) << "a resumed song is not announced again";
      EXPECT_EQ(recorder().lastEvent(), firstEvent);
      EXPECT_EQ(first->firstHeardAt(), start);
      ASSERT_EQ(recorder().recentPlays().size(), 1U);
      EXPECT_EQ(recorder().recentPlays()[0].event.displayTitle, "Ana Lua - Mar");
      EXPECT_EQ(entryCount(), entries);
    } else {
      ASSERT_TRUE(back);
      EXPECT_NE(back->notificationIdentifier(), first->notificationIdentifier());
      EXPECT_EQ(back->firstHeardAt(), start + 1min + c.awayFor);
      EXPECT_EQ(entryCount(), entries + 1);
    }
  }
}

TEST_F(RecordTitle, ASongBackUnderAnotherTitleIsRecognisedByItsIdentity) {
  // Same ISRC, another display title: resumed without touching the store.
  ASSERT_TRUE(recordSong(song("Rio", "USXYZ2400001"), at(0s)));
  const auto rio = *recorder().lastEvent();
  ASSERT_TRUE(recordSong(song("Mar"), at(1min)));
  auto edit = song("Rio (Radio Edit)", "us-xyz-24-00001");
  EXPECT_FALSE(recordSong(edit, at(4min)));
  EXPECT_EQ(recorder().lastEvent(), rio);

  // Other catalog identifiers, but the stored song and the new one are the same song.
  auto sol = makeTrack({.artist = "Ana Lua", .title = "Sol", .shazamID = "1"});
  ASSERT_TRUE(recordSong(sol, at(5min)));
  const auto solEvent = *recorder().lastEvent();
  ASSERT_TRUE(recordSong(song("Lua"), at(6min)));
  auto live = makeTrack({.artist = "Ana Lua & Banda", .title = "Sol", .shazamID = "2"});
  EXPECT_FALSE(recordSong(live, at(7min)));
  EXPECT_EQ(recorder().lastEvent(), solEvent);
  EXPECT_EQ(entryCount(), 4);
}

TEST_F(RecordTitle, ADeletedEntryIsResumedOnlyUnderTheSameTitle) {
  auto sol = makeTrack({.artist = "Ana Lua", .title = "Sol", .shazamID = "1"});
  auto entry = recordSong(sol, at(0s));
  ASSERT_TRUE(entry);
  ASSERT_TRUE(recordSong(song("Lua"), at(1min)));
  context().deleteModel(entry);
  ASSERT_TRUE(context().save().ok());

  // Another title and key: the deleted entry cannot vouch for the song, so it is new.
  auto live = makeTrack({.artist = "Ana Lua", .title = "Sol (Live)", .shazamID = "2"});
  auto again = recordSong(live, at(2min));
  ASSERT_TRUE(again);

  // Under the same title the play resumes, and still no entry is made.
  ASSERT_TRUE(recordSong(song("Mar"), at(3min)));
  context().deleteModel(again);
  ASSERT_TRUE(context().save().ok());
  EXPECT_FALSE(recordSong(live, at(4min)));
  EXPECT_EQ(recorder().lastEvent()->entryIdentifier, again->notificationIdentifier());
  EXPECT_EQ(entryCount(), 2);
}

TEST_F(RecordTitle, RecentPlaysKeepTheNewestEight) {
  for (int n = 1; n <= 10; ++n) {
    ASSERT_TRUE(recordSong(song("Song " + std::to_string(n)), at(std::chrono::minutes(n))));
  }
  std::vector<std::string> titles;
  for (const auto& play : recorder().recentPlays()) titles.push_back(play.event.displayTitle);
  EXPECT_EQ(titles, (std::vector<std::string>{"Ana Lua - Song 2", "Ana Lua - Song 3", "Ana Lua - Song 4",
                                              "Ana Lua - Song 5", "Ana Lua - Song 6", "Ana Lua - Song 7",
                                              "Ana Lua - Song 8", "Ana Lua - Song 9"}));
  EXPECT_EQ(recorder().recentPlays().back().endedAt, at(10min));
}

TEST_F(RecordTitle, AClearedTitleEndsThePlayOfItsStationOnly) {
  ASSERT_TRUE(recordSong(song("Rio"), at(0s)));
  const auto event = recorder().lastEvent();
  auto other = addStation("Owl Radio");
  recorder().titleEnded(other->persistentModelID(), at(1min));
  EXPECT_EQ(recorder().lastEvent(), event);
  EXPECT_TRUE(recorder().recentPlays().empty());

  recorder().titleEnded(station_->persistentModelID(), at(2min));
  EXPECT_EQ(recorder().lastEvent(), std::nullopt);
  ASSERT_EQ(recorder().recentPlays().size(), 1U);
  EXPECT_EQ(recorder().recentPlays()[0], (Recorder::RecentPlay{*event, at(2min)}));
  // The song comes back after a silence: resumed.
  EXPECT_FALSE(recordSong(song("Rio"), at(5min)));
  EXPECT_EQ(recorder().lastEvent(), event);

  // A station title without entry is not kept as a recent play.
  recorder().titleEnded(station_->persistentModelID(), at(6min));
  EXPECT_FALSE(recordStationTitle("News", at(7min)));
  recorder().titleEnded(station_->persistentModelID(), at(8min));
  EXPECT_EQ(recorder().recentPlays().size(), 1U);
}

TEST_F(RecordTitle, EntriesAreFoundByTheirExactIdentifierOnly) {
  auto entry = recordSong(song("Rio"), at(0s));
  ASSERT_TRUE(entry);
  const std::string identifier = *entry->notificationIdentifier();
  EXPECT_EQ(recorder().entryWithIdentifier(identifier), entry);
  EXPECT_EQ(recorder().entryWithIdentifier(std::nullopt), nullptr);
  EXPECT_EQ(recorder().entryWithIdentifier(""), nullptr);
  EXPECT_EQ(recorder().entryWithIdentifier("x' OR '1'='1"), nullptr);
  EXPECT_EQ(recorder().entryWithIdentifier("%"), nullptr);
  std::string lowered = identifier;
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(recorder().entryWithIdentifier(lowered), nullptr);
}

}  // namespace
}  // namespace tovalune::recognition::testing

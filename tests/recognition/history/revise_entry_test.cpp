/*
 * Tests revising a station's current history entry after the fact through reviseCurrentEntry. A
 * revision either creates a late entry when only a station title was recorded, or updates the
 * current entry in place, keeping its notification identifier and first-heard time; in every case
 * it also rewrites the recorder's last event. The tests cover a revision without a track, one for
 * another station, one whose entry or station was deleted meanwhile, and one whose save fails,
 * where the entry stays pending in the context until the next successful save writes it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "history_fixture.h"
#include "library/log/app_log.h"
#include "platform/logsink/memory_log_sink.h"

namespace tovalune::recognition::testing {
namespace {

using Recorder = PlaybackHistoryRecorder;
using Kind = Recorder::Revision::Kind;

using ReviseEntry = HistoryRecorderTest;

TEST_F(ReviseEntry, ARecognitionAfterAStationTitleMakesTheEntryLate) {
  // A bare station title makes no entry; it only marks when the song began, and the later
  // recognition takes that time as its first-heard time.
  ASSERT_FALSE(recordStationTitle("MORNING SHOW - ANA LUA RIO", at(0s)));
  const auto track = makeTrack({.artist = "Ana Lua", .title = "Rio", .isrc = "USXYZ2400001"});

  // The recognized track plus the station's raw title yield a created entry: display title from
  // the track, announced title kept because it differs from the display title, source "icy", and
  // the track's ISRC.
  const auto revision = recorder().reviseCurrentEntry(station_->persistentModelID(), track.displayTitle,
                                                      TrackTitleSource::recognized, track,
                                                      "MORNING SHOW - ANA LUA RIO");
  ASSERT_TRUE(revision);
  EXPECT_EQ(revision->kind, Kind::created);
  const auto& entry = revision->entry;
  EXPECT_EQ(entry->firstHeardAt(), at(0s)) << "the song began with the station's title";
  EXPECT_EQ(entry->displayTitle(), "Ana Lua - Rio");
  EXPECT_EQ(entry->announcedTitle(), "MORNING SHOW - ANA LUA RIO");
  EXPECT_EQ(entry->stationMetadataSourceRawValue(), "icy");
  EXPECT_EQ(entry->isrc(), "USXYZ2400001");
  // Creating the entry also saved it, so nothing is left pending in the context.
  EXPECT_FALSE(context().hasChanges());
  // With an ISRC the last event's identity is "isrc:" followed by that code.
  EXPECT_EQ(recorder().lastEvent(),
            (Recorder::LastEvent{station_->persistentModelID(), "Ana Lua - Rio", "isrc:USXYZ2400001",
                                 entry->notificationIdentifier(), at(0s), StationMetadataSource::icy}));

  // Without a track there is nothing to make an entry of.
  ASSERT_FALSE(recordStationTitle("News", at(5min)));
  // Without a track no revision comes back, yet the last event still moves to the new title and
  // time.
  EXPECT_FALSE(recorder().reviseCurrentEntry(station_->persistentModelID(), "News at Noon",
                                             TrackTitleSource::stationMetadata, std::nullopt, std::nullopt));
  EXPECT_EQ(recorder().lastEvent()->displayTitle, "News at Noon");
  EXPECT_EQ(recorder().lastEvent()->heardAt, at(5min));
  // Only the one entry created above exists.
  EXPECT_EQ(entryCount(), 1);
}

TEST_F(ReviseEntry, ACorrectionUpdatesTheCurrentEntryInPlace) {
  // The wrong match carries artwork and genres that the correcting track lacks, so the check below
  // shows they are cleared, not merged.
  const RecognizedTrack wrong{.displayTitle = "Ana Lua - Rio",
                              .artist = "Ana Lua",
                              .title = "Rio",
                              .artworkURL = test::url("https://art.example/rio.jpg"),
                              .appleMusicID = "1",
                              .appleMusicURL = std::nullopt,
                              .isrc = std::nullopt,
                              .shazamID = std::nullopt,
                              .genres = {"Samba"}};
  auto entry = recordSong(wrong, at(0s));
  ASSERT_TRUE(entry);
  const auto identifier = entry->notificationIdentifier();
  const auto right = makeTrack({.artist = "Banda Sol", .title = "Mar", .shazamID = "77"});

  // The same station's current entry is revised in place: kind updated and the very same object
  // returned.
  const auto revision = recorder().reviseCurrentEntry(station_->persistentModelID(), "Banda Sol - Mar",
                                                      TrackTitleSource::recognized, right, "Banda Sol - Mar");
  ASSERT_TRUE(revision);
  EXPECT_EQ(revision->kind, Kind::updated);
  EXPECT_EQ(revision->entry, entry);
  EXPECT_EQ(entry->displayTitle(), "Banda Sol - Mar");
  EXPECT_EQ(entry->announcedTitle(), std::nullopt) << "equal to the display title";
  EXPECT_EQ(entry->recognizedTrack(), right) << "every song detail replaced, artwork and genres cleared";
  // The correction keeps the entry's identity and start: same notification identifier, still first
  // heard at 0s.
  EXPECT_EQ(entry->notificationIdentifier(), identifier);
  EXPECT_EQ(entry->firstHeardAt(), at(0s));
  EXPECT_FALSE(context().hasChanges());
  // With only a Shazam ID the identity becomes "shazam:77"; there is no station metadata source
  // because the song came from recognition.
  EXPECT_EQ(recorder().lastEvent(), (Recorder::LastEvent{station_->persistentModelID(), "Banda Sol - Mar",
                                                         "shazam:77", identifier, at(0s), std::nullopt}));

  // An enrichment from the station's side, without a track: the song keeps its details
  // and its key.
  const auto enriched = recorder().reviseCurrentEntry(station_->persistentModelID(), "Banda Sol - Mar (Ao Vivo)",
                                                      TrackTitleSource::stationMetadata, std::nullopt,
                                                      "Banda Sol - Mar (Ao Vivo)");
  ASSERT_TRUE(enriched);
  EXPECT_EQ(enriched->kind, Kind::updated);
  // A station-side revision switches the source to station metadata but keeps the recognized
  // details such as the Shazam ID.
  EXPECT_EQ(entry->sourceRawValue(), "stationMetadata");
  EXPECT_EQ(entry->shazamID(), "77");
  EXPECT_EQ(recorder().lastEvent()->identity, "shazam:77");
  EXPECT_EQ(entryCount(), 1);
}

TEST_F(ReviseEntry, ARevisionForAnotherStationChangesNothing) {
  auto entry = recordSong(makeTrack({.artist = "Ana Lua", .title = "Rio"}), at(0s));
  ASSERT_TRUE(entry);
  const auto event = recorder().lastEvent();
  auto other = addStation("Owl Radio");
  ASSERT_TRUE(context().save().ok());

  // A revision naming a station other than the current entry's returns nothing and leaves the
  // entry, the last event and the context untouched.
  EXPECT_FALSE(recorder().reviseCurrentEntry(other->persistentModelID(), "Owl - Song", TrackTitleSource::recognized,
                                             makeTrack({.artist = "Owl", .title = "Song"}), std::nullopt));
  EXPECT_EQ(recorder().lastEvent(), event);
  EXPECT_EQ(entry->displayTitle(), "Ana Lua - Rio");
  EXPECT_FALSE(context().hasChanges());
}

TEST_F(ReviseEntry, AnEntryDeletedMeanwhileIsNotMadeAgain) {
  auto entry = recordSong(makeTrack({.artist = "Ana Lua", .title = "Rio", .isrc = "USXYZ2400001"}), at(0s));
  ASSERT_TRUE(entry);
  const auto identifier = entry->notificationIdentifier();
  // Deleting and saving removes the entry without the recorder's involvement.
  context().deleteModel(entry);
  ASSERT_TRUE(context().save().ok());

  // The recorder does not make the deleted entry again, and no new entry appears.
  EXPECT_FALSE(recorder().reviseCurrentEntry(station_->persistentModelID(), "Ana Lua - Rio (Live)",
                                             TrackTitleSource::recognized,
                                             makeTrack({.artist = "Ana Lua", .title = "Rio (Live)"}), std::nullopt));
  // The last event still takes the new title and keeps the old entry's identifier and first-heard
  // time, with no identity key for this track.
  EXPECT_EQ(recorder().lastEvent(), (Recorder::LastEvent{station_->persistentModelID(), "Ana Lua - Rio (Live)",
                                                         std::nullopt, identifier, at(0s), std::nullopt}));
  EXPECT_EQ(entryCount(), 0);
}

TEST_F(ReviseEntry, ALateEntryNeedsItsStationStill) {
  ASSERT_FALSE(recordStationTitle("Rio", at(0s)));
  // The station is deleted after its title was recorded, so a late entry would have no station to
  // belong to.
  context().deleteModel(station_);
  ASSERT_TRUE(context().save().ok());
  EXPECT_FALSE(recorder().reviseCurrentEntry(station_->persistentModelID(), "Ana Lua - Rio",
                                             TrackTitleSource::recognized,
                                             makeTrack({.artist = "Ana Lua", .title = "Rio"}), "Rio"));
  // The last event is still updated but points at no entry.
  EXPECT_EQ(recorder().lastEvent()->entryIdentifier, std::nullopt);
  EXPECT_EQ(entryCount(), 0);
}

TEST_F(ReviseEntry, EntriesOfAFailedSaveStayPendingAndCanStillBeRevised) {
  // Log output goes to an in-memory sink so the test can read the failure messages; history writes
  // are refused from here on.
  auto sink = std::make_shared<platform::MemoryLogSink>();
  AppLog::configure(nullptr, sink);
  refuseHistoryWrites();

  auto entry = recordSong(makeTrack({.artist = "Ana Lua", .title = "Rio"}), at(0s));
  ASSERT_TRUE(entry) << "returned although its save failed";
  // The failed save leaves the entry inserted and pending in the context instead of discarding it.
  EXPECT_TRUE(entry->isInserted());
  EXPECT_TRUE(context().hasChanges());

  const auto revision = recorder().reviseCurrentEntry(station_->persistentModelID(), "Ana Lua - Rio do Mar",
                                                      TrackTitleSource::recognized,
                                                      makeTrack({.artist = "Ana Lua", .title = "Rio do Mar"}),
                                                      "RIO DO MAR");
  ASSERT_TRUE(revision);
  EXPECT_EQ(revision->kind, Kind::updated);
  EXPECT_EQ(revision->entry, entry);

  const auto messages = sink->messages();
  // True when a logged message starts with the given prefix and contains the underlying error text
  // "disk full", so the cause reaches the log.
  const auto logged = [&](std::string_view prefix) {
    return std::any_of(messages.begin(), messages.end(), [&](const std::string& message) {
      return message.starts_with(prefix) && message.find("disk full") != std::string::npos;
    });
  };
  // The first save and the revision's save both fail and each logs its own message.
  EXPECT_TRUE(logged("could not save playback history: "));
  EXPECT_TRUE(logged("could not update playback history: "));

  // The next save of the context writes the revised entry.
  allowHistoryWrites();
  ASSERT_TRUE(context().save().ok());
  // A second context reads from the store itself, showing the revised values were written, not
  // merely held in this context.
  auto elsewhere = otherContext();
  auto stored = fetchAll<PlayedTrack>(*elsewhere);
  ASSERT_EQ(stored.size(), 1U);
  EXPECT_EQ(stored[0]->displayTitle(), "Ana Lua - Rio do Mar");
  EXPECT_EQ(stored[0]->announcedTitle(), "RIO DO MAR");
  EXPECT_EQ(stored[0]->notificationIdentifier(), entry->notificationIdentifier());
}

}  // namespace
}  // namespace tovalune::recognition::testing

/*
 * Tests how the status bar controller handles the track title updates the player publishes for a
 * station: it learns whether the station sends song titles and from which metadata source, records
 * played-track entries, announces them through a recording notifier, counts disputes and saves.
 * Updates come from one helper with newSong and stationMetadata as defaults and are pushed through
 * the fake player. The main thread is then drained before the tests check the store, the announced
 * titles and whether the context still has unsaved changes. A second fixture covers the silence
 * watch, which marks a station as sending no titles after a minute of playing without one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/captured_log.h"
#include "library/model_query.h"
#include "library/played_track.h"
#include "recording_song_notifier.h"
#include "shell/tray/status_bar_fixture.h"

namespace tovalune::test {
namespace {

using Change = recognition::NowPlayingResolver::Change;

// Builds a recognition result whose display title is "Artist - <title>", matching the titles
// published below.
RecognizedTrack recognized(const std::string& title)
{
    return RecognizedTrack{.displayTitle = "Artist - " + title, .artist = "Artist", .title = title,
                           .isrc = "ISRC" + title};
}

// Each test starts with one station; the recording notifier is set before makeController, so the
// controller announces into notified.
class TitleUpdates : public StatusBarFixture {
protected:
    void SetUp() override
    {
        jazz = addStation("Jazz FM", 1);
        trackNotifier = std::make_unique<RecordingSongNotifier>(notified);
        makeController();
    }

    // Stamps the update with Jazz FM's ID and the manual clock's wall time, always with icy as the
    // metadata source, so only the source and the change decide how it is handled.
    TrackTitleUpdate update(std::optional<std::string> title, Change change = Change::newSong,
                            TrackTitleSource source = TrackTitleSource::stationMetadata,
                            std::optional<RecognizedTrack> track = std::nullopt)
    {
        return TrackTitleUpdate{.stationID = jazz->persistentModelID(),
                                .title = std::move(title),
                                .observedAt = mainThread.manualClock().wallNow(),
                                .source = source,
                                .metadataSource = StationMetadataSource::icy,
                                .artworkURL = std::nullopt,
                                .recognizedTrack = std::move(track),
                                .announcedTitle = std::nullopt,
                                .change = change};
    }
    // Title handling runs on the main thread queue, so drain it before asserting.
    void publish(const TrackTitleUpdate& titleUpdate)
    {
        player.publishTrackUpdate(titleUpdate);
        mainThread.runPending();
    }

    // Fetches every stored played track; a failed fetch fails the test and returns an empty list.
    std::vector<std::shared_ptr<PlayedTrack>> entries()
    {
        auto fetched = container->mainContext().fetch(FetchDescriptor<PlayedTrack>{});
        EXPECT_TRUE(fetched.ok());
        return fetched.ok() ? *fetched : std::vector<std::shared_ptr<PlayedTrack>>{};
    }
    // True when the main context has nothing left unsaved, meaning the controller saved what it
    // changed.
    bool saved() { return !container->mainContext().hasChanges(); }

    // Captures the app log messages that the failed-save test inspects.
    CapturedAppLog log{mainThread};
    std::shared_ptr<RadioStation> jazz;
    std::vector<std::string> notified;
};

// A title that is only the station's name, written with other case and punctuation, teaches that
// the station sends no track titles and makes no entry and no announcement.
TEST_F(TitleUpdates, AStationAnnouncingOnlyItsNameIsLearnedOnceAndRecordsNothing)
{
    publish(update("JAZZ-FM"));
    EXPECT_EQ(jazz->publishesTrackTitles(), false);
    EXPECT_EQ(jazz->metadataSource(), StationMetadataSource::icy);
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(notified.empty());
    EXPECT_TRUE(saved());

    // Once the flag is true, a later name-only title leaves it true.
    jazz->setPublishesTrackTitles(true);
    publish(update("Jazz FM"));
    EXPECT_EQ(jazz->publishesTrackTitles(), true) << "a value already learned stays";
}

// A first real song title learns that the station sends titles, learns icy with an observation
// time no earlier than publishing, stores one entry carrying icy, announces it and saves.
TEST_F(TitleUpdates, TheFirstSongTitleOfTheStationIsLearnedRecordedAndAnnounced)
{
    const auto before = mainThread.manualClock().wallNow();
    publish(update("Artist - Blue", Change::newSong, TrackTitleSource::stationMetadata, recognized("Blue")));
    EXPECT_EQ(jazz->publishesTrackTitles(), true);
    EXPECT_EQ(jazz->metadataSourceRawValue(), "icy");
    ASSERT_TRUE(jazz->metadataObservedAt());
    // Compared through toStoreDate because the station keeps its date in the store's form.
    EXPECT_GE(*jazz->metadataObservedAt(), platform::toStoreDate(before));
    const auto stored = entries();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->stationMetadataSourceRawValue(), "icy");
    EXPECT_EQ(notified, (std::vector<std::string>{"Artist - Blue"}));
    EXPECT_TRUE(saved());
}

// A song found by recognition gets no station metadata source, and the station's own source stays
// unknown.
TEST_F(TitleUpdates, ARecognisedSongIsRecordedWithoutAMetadataSource)
{
    publish(update("Artist - Red", Change::newSong, TrackTitleSource::recognized, recognized("Red")));
    const auto stored = entries();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->stationMetadataSourceRawValue(), std::nullopt);
    EXPECT_EQ(jazz->metadataSource(), StationMetadataSource::unknown) << "recognition says nothing about the station";
    EXPECT_EQ(notified, (std::vector<std::string>{"Artist - Red"}));
}

// An enrichment revises the last entry in place without a second announcement; but after a plain
// station title there is no entry to revise, so the enrichment creates one and announces it.
TEST_F(TitleUpdates, AnEnrichmentAnnouncesOnlyAnEntryItHadToCreate)
{
    publish(update("Artist - Red", Change::newSong, TrackTitleSource::recognized, recognized("Red")));
    publish(update("Artist - Red (Live)", Change::enriched, TrackTitleSource::recognized, recognized("Red")));
    EXPECT_EQ(notified, (std::vector<std::string>{"Artist - Red"})) << "revised in place";
    EXPECT_TRUE(saved());
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries()[0]->displayTitle(), "Artist - Red (Live)");

    // Two disputes on record; the agreeing enrichment below lowers the count to one.
    jazz->setMetadataDisputes(2);
    publish(update("Artist - Green"));
    EXPECT_EQ(entries().size(), 1u) << "a station title alone makes no entry";
    publish(update("Artist - Green", Change::enriched, TrackTitleSource::stationMetadata, recognized("Green")));
    EXPECT_EQ(notified, (std::vector<std::string>{"Artist - Red", "Artist - Green"}));
    EXPECT_EQ(jazz->metadataDisputes(), 1) << "an enrichment is an agreement";
    EXPECT_EQ(entries().size(), 2u);
}

// Red is new; Pink corrects it and is announced; Grey comes from station metadata and makes no
// entry; Black corrects with no recognised entry to revise and is announced as well. The two
// corrections leave two disputes.
TEST_F(TitleUpdates, ACorrectionIsAnnouncedWhetherItRevisesOrCreates)
{
    publish(update("Artist - Red", Change::newSong, TrackTitleSource::recognized, recognized("Red")));
    publish(update("Artist - Pink", Change::corrected, TrackTitleSource::recognized, recognized("Pink")));
    publish(update("Artist - Grey"));
    publish(update("Artist - Black", Change::corrected, TrackTitleSource::recognized, recognized("Black")));
    EXPECT_EQ(notified, (std::vector<std::string>{"Artist - Red", "Artist - Pink", "Artist - Black"}));
    EXPECT_EQ(jazz->metadataDisputes(), 2);
    EXPECT_TRUE(saved());
}

// Seven disputed updates: the count goes 1 to 6 and then stays at 6, each step is saved, and
// nothing is announced.
TEST_F(TitleUpdates, DisputesAreCountedAndSavedUpToTheCap)
{
    for (int count = 1; count <= 7; ++count) {
        publish(update("Artist - Red", Change::disputed));
        EXPECT_EQ(jazz->metadataDisputes(), std::min(count, 6)) << count;
        EXPECT_TRUE(saved());
    }
    EXPECT_TRUE(notified.empty());
}

// The update is built while the station exists, then the station is deleted and saved; publishing
// it stores and announces nothing but still pushes now-playing info.
TEST_F(TitleUpdates, AnUpdateOfADeletedStationStoresNothingButRefreshesTheStatus)
{
    const auto updateOfJazz = update("Artist - Red", Change::newSong, TrackTitleSource::recognized, recognized("Red"));
    container->mainContext().deleteModel(jazz);
    ASSERT_TRUE(container->mainContext().save().ok());
    player.setTrackTitle("Artist - Red");
    const std::size_t updates = nowPlayingCenter.infoUpdateCount();
    publish(updateOfJazz);
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(notified.empty());
    EXPECT_GT(nowPlayingCenter.infoUpdateCount(), updates);
}

// A trigger makes every station update fail in SQL, so saving the learned metadata fails; the
// error is logged, the learned flag stays in the context, and the song is still announced.
TEST_F(TitleUpdates, AFailedSaveIsLoggedAndTheSongStillRecorded)
{
    auto connection = container->store().openConnection();
    ASSERT_TRUE(connection.ok());
    ASSERT_TRUE(connection->sqlite()
                    .execute("CREATE TRIGGER refuse BEFORE UPDATE ON RadioStation "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .ok());
    publish(update("Artist - Blue", Change::newSong, TrackTitleSource::stationMetadata, recognized("Blue")));
    const auto messages = log.messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& message) {
        return message.starts_with("could not save learned station metadata: ");
    }));
    EXPECT_EQ(jazz->publishesTrackTitles(), true) << "kept in the context";
    EXPECT_EQ(notified, (std::vector<std::string>{"Artist - Blue"}));
}

// ---- The silence watch ----

class SilenceWatch : public TitleUpdates {
protected:
    // Starts Jazz FM on both the controller and the fake player, drains the queue so the watch is
    // armed, then advances the manual clock.
    void playJazzFor(std::chrono::seconds duration)
    {
        controller->play(*jazz);
        player.startPlaying(*jazz);
        mainThread.runPending();
        mainThread.advance(duration);
    }
};

// 59 s falls short of the watch; the next second reaches 60 s, marks the source as none, stamps
// the time and saves.
TEST_F(SilenceWatch, AStationSilentForAMinuteIsLearnedToSendNoTitles)
{
    playJazzFor(std::chrono::seconds(59));
    EXPECT_EQ(jazz->metadataSource(), StationMetadataSource::unknown);
    mainThread.advance(std::chrono::seconds(1));
    EXPECT_EQ(jazz->metadataSource(), StationMetadataSource::none);
    EXPECT_TRUE(jazz->metadataObservedAt());
    EXPECT_TRUE(saved());
}

// A station already known to send icy titles keeps icy even after 120 s of silence.
TEST_F(SilenceWatch, AKnownSourceIsNeverDowngraded)
{
    jazz->setMetadataSource(StationMetadataSource::icy);
    playJazzFor(std::chrono::seconds(120));
    EXPECT_EQ(jazz->metadataSource(), StationMetadataSource::icy);
}

// Stopping disarms the watch, so 60 s more changes nothing. Later an ended update from recognition
// keeps the watch while one from station metadata ends it, and the source becomes icy from that
// update rather than none.
TEST_F(SilenceWatch, StoppingOrAStationTitleEndsTheWatch)
{
    playJazzFor(std::chrono::seconds(59));
    controller->stop();
    mainThread.runPending();
    EXPECT_FALSE(controller->titleUpdates().isSilenceWatchPending());
    mainThread.advance(std::chrono::seconds(60));
    EXPECT_EQ(jazz->metadataSource(), StationMetadataSource::unknown);

    playJazzFor(std::chrono::seconds(10));
    auto ended = update(std::nullopt, Change::ended, TrackTitleSource::recognized);
    publish(ended);
    EXPECT_TRUE(controller->titleUpdates().isSilenceWatchPending()) << "an end by recognition keeps the watch";
    ended.source = TrackTitleSource::stationMetadata;
    publish(ended);
    EXPECT_FALSE(controller->titleUpdates().isSilenceWatchPending()) << "an end by the station ends it";
    mainThread.advance(std::chrono::seconds(60));
    EXPECT_EQ(jazz->metadataSource(), StationMetadataSource::icy);
}

// Switching at 30 s leaves a watch pending, yet when the minute is up it touches neither station.
TEST_F(SilenceWatch, AWatchPendingAcrossAStationSwitchDoesNothing)
{
    auto rock = addStation("Rock", 2);
    playJazzFor(std::chrono::seconds(30));
    controller->play(*rock);
    player.startPlaying(*rock);
    mainThread.runPending();
    EXPECT_TRUE(controller->titleUpdates().isSilenceWatchPending());
    mainThread.advance(std::chrono::seconds(30));
    EXPECT_EQ(jazz->metadataSource(), StationMetadataSource::unknown);
    EXPECT_EQ(rock->metadataSource(), StationMetadataSource::unknown) << "its watch starts at a later change";
}

} // namespace
} // namespace tovalune::test

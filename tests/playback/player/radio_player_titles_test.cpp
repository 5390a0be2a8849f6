#include <gtest/gtest.h>

#include "library/log/app_log.h"
#include "platform/logsink/memory_log_sink.h"
#include "platform/settings/user_defaults.h"
#include "playback/player/hls_timed_metadata_tap.h"
#include "playback/player/id3_test_tags.h"
#include "playback/player/radio_player_fixture.h"

namespace tovalune::test {
namespace {

using Change = recognition::NowPlayingResolver::Change;

RecognizedTrack track(std::string artist, std::string title, std::optional<std::string> artwork = {})
{
    return RecognizedTrack{.displayTitle = artist + " - " + title,
                           .artist = artist,
                           .title = title,
                           .artworkURL = artwork ? net::Url::parse(*artwork) : std::nullopt,
                           .appleMusicID = std::nullopt,
                           .appleMusicURL = std::nullopt,
                           .isrc = std::nullopt,
                           .shazamID = std::nullopt,
                           .genres = {}};
}

platform::TimedMetadataGroup group(platform::TimedMetadataItem item)
{
    platform::TimedMetadataGroup result;
    result.items.push_back(std::move(item));
    return result;
}

// Logs everything into memory while it lives.
class LogCapture {
public:
    explicit LogCapture(MainThread& mainThread) : sink_(std::make_shared<platform::MemoryLogSink>())
    {
        auto defaults = platform::UserDefaults::inMemory(mainThread);
        defaults->set(AppLog::kLogLevelKey, std::string("debug"));
        AppLog::configure(defaults, sink_);
    }
    ~LogCapture() { AppLog::configure(nullptr, nullptr); }

    std::vector<std::string> messages(std::string_view category) const
    {
        std::vector<std::string> result;
        for (const auto& entry : sink_->entries()) {
            if (entry.category == category)
                result.push_back(entry.message);
        }
        return result;
    }

private:
    std::shared_ptr<platform::MemoryLogSink> sink_;
};

class RadioPlayerTitles : public RadioPlayerFixture {
protected:
    void SetUp() override
    {
        jazz = makeStation("Jazz", "http://jazz.example/stream");
        player->play(*jazz);
        mainThread.runPending();
    }

    void icyTitle(std::optional<std::string> title)
    {
        proxies.latest().onMetadata(title);
        mainThread.runPending();
    }

    std::shared_ptr<RadioStation> jazz;
};

TEST_F(RadioPlayerTitles, IcyTitleBecomesATitleUpdate)
{
    LogCapture log(mainThread);
    std::vector<std::string> order;
    QObject::connect(player.get(), &RadioPlayer::currentTrackTitleSourceChanged, [&] { order.push_back("source"); });
    QObject::connect(player.get(), &RadioPlayer::currentTrackArtworkURLChanged, [&] { order.push_back("artwork"); });
    QObject::connect(player.get(), &RadioPlayer::currentTrackTitleChanged, [&] { order.push_back("title"); });
    QObject::connect(player.get(), &RadioPlayer::currentTrackUpdateChanged, [&] { order.push_back("update"); });

    mainThread.manualClock().advance(std::chrono::seconds(3));
    icyTitle("Artist - Song");

    EXPECT_EQ(order, (std::vector<std::string>{"source", "artwork", "title", "update"}));
    EXPECT_EQ(player->currentTrackTitle(), "Artist - Song");
    EXPECT_EQ(player->currentMetadataSource(), StationMetadataSource::icy);
    ASSERT_TRUE(player->currentTrackUpdate());
    EXPECT_EQ(*player->currentTrackUpdate(), (TrackTitleUpdate{.stationID = jazz->persistentModelID(),
                                                                 .title = "Artist - Song",
                                                                 .observedAt = mainThread.manualClock().wallNow(),
                                                                 .source = TrackTitleSource::stationMetadata,
                                                                 .metadataSource = StationMetadataSource::icy,
                                                                 .artworkURL = std::nullopt,
                                                                 .recognizedTrack = std::nullopt,
                                                                 .announcedTitle = "Artist - Song",
                                                                 .change = Change::newSong}));
    // A song-shaped title: one confirming recognition is enough.
    EXPECT_EQ(recognizers.latest().lastCall(), "arm(12,Artist - Song)");
    EXPECT_EQ(log.messages("metadata"), (std::vector<std::string>{"ICY station=Jazz title=Artist - Song"}));
    EXPECT_EQ(log.messages("playback"),
              (std::vector<std::string>{
                  "track title station=Jazz change=newSong source=station title=Artist - Song "
                  "announced=Artist - Song artworkURL=-"}));

    // The recogniser confirms it: enriched with the artwork, and it stops listening.
    recognizers.latest().onRecognized(track("Artist", "Song", "https://art.example/a.jpg"));
    EXPECT_EQ(player->currentTrackArtworkURL(), net::Url::parse("https://art.example/a.jpg"));
    EXPECT_EQ(player->currentRecognizedTrack(), track("Artist", "Song", "https://art.example/a.jpg"));
    EXPECT_EQ(player->currentTrackUpdate()->change, Change::enriched);
    EXPECT_EQ(player->currentTrackUpdate()->recognizedTrack, player->currentRecognizedTrack());
    EXPECT_EQ(recognizers.latest().lastCall(), "disarm");

    // Cleared by the station: logged with "-", passed on as absent, and the song ends.
    icyTitle(std::nullopt);
    EXPECT_FALSE(player->currentTrackTitle());
    EXPECT_FALSE(player->currentTrackArtworkURL());
    EXPECT_FALSE(player->currentRecognizedTrack());
    EXPECT_EQ(player->currentTrackUpdate()->change, Change::ended);
    EXPECT_EQ(player->currentTrackUpdate()->source, TrackTitleSource::stationMetadata);
    EXPECT_FALSE(player->currentTrackUpdate()->title);
    EXPECT_FALSE(player->currentTrackUpdate()->artworkURL);
    EXPECT_EQ(log.messages("metadata").back(), "ICY station=Jazz title=-");

    // The last update stays readable after a stop.
    player->stop();
    EXPECT_EQ(player->currentTrackUpdate()->change, Change::ended);
}

TEST_F(RadioPlayerTitles, SongEndedByTheRecogniser)
{
    LogCapture log(mainThread);
    recognizers.latest().onRecognized(track("Artist", "Song"));
    EXPECT_EQ(player->currentTrackTitleSource(), TrackTitleSource::recognized);
    recognizers.latest().onRecognized(std::nullopt);

    EXPECT_EQ(player->currentTrackUpdate()->change, Change::ended);
    EXPECT_EQ(player->currentTrackUpdate()->source, TrackTitleSource::recognized);
    EXPECT_EQ(player->currentTrackUpdate()->metadataSource, StationMetadataSource::unknown);
    EXPECT_EQ(log.messages("playback").back(),
              "track title station=Jazz change=ended source=shazam title=- announced=- artworkURL=-");
}

TEST_F(RadioPlayerTitles, ShowTitlesKeepTheRecogniserListening)
{
    icyTitle("Morning Show with Ann");
    EXPECT_EQ(recognizers.latest().lastCall(), "arm(-,Morning Show with Ann)");
    // The same title again changes nothing.
    const auto calls = recognizers.latest().calls().size();
    icyTitle("Morning Show with Ann");
    EXPECT_EQ(recognizers.latest().calls().size(), calls);
}

TEST_F(RadioPlayerTitles, PreviewsUpdateTheTitleButPublishNoUpdate)
{
    icyTitle("Artist - Song");
    const auto lastUpdate = player->currentTrackUpdate();
    ASSERT_TRUE(lastUpdate);

    player->playPreview("Preview", url("http://preview.example/live"));
    recognizers.latest().onRecognized(track("Other", "Tune", "https://art.example/b.jpg"));
    EXPECT_EQ(player->currentTrackTitle(), "Other - Tune");
    EXPECT_EQ(player->currentTrackArtworkURL(), net::Url::parse("https://art.example/b.jpg"));
    EXPECT_EQ(player->currentRecognizedTrack(), track("Other", "Tune", "https://art.example/b.jpg"));
    EXPECT_EQ(player->currentTrackUpdate(), lastUpdate);
}

TEST_F(RadioPlayerTitles, StreamNameChangesNoPublishedField)
{
    LogCapture log(mainThread);
    int changes = 0;
    QObject::connect(player.get(), &RadioPlayer::willChange, [&] { ++changes; });
    proxies.latest().onStreamName("Smooth FM");
    mainThread.runPending();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(log.messages("metadata"), (std::vector<std::string>{"ICY station=Jazz streamName=Smooth FM"}));
    // The resolver now knows the stream name: a title made of it is an ident, not a show.
    icyTitle("Smooth FM");
    EXPECT_EQ(player->currentTrackTitle(), "Smooth FM");
    EXPECT_EQ(recognizers.latest().lastCall(), "arm(-,-)") << "an ident keeps the recogniser as it was";
}

TEST_F(RadioPlayerTitles, ResultsWithoutAPlaybackAreIgnored)
{
    auto recognizer = recognizers.made.back();
    player->stop();
    recognizer->onRecognized(track("Artist", "Song"));
    EXPECT_FALSE(player->currentTrackTitle());
    EXPECT_FALSE(player->currentTrackUpdate());
}

TEST_F(RadioPlayerTitles, TimedMetadataFromThePlatformPlayer)
{
    LogCapture log(mainThread);
    platform::TimedMetadataItem dashes;
    dashes.commonKey = "title";
    dashes.value = std::string("- - -");
    platform::TimedMetadataItem song;
    song.commonKey = "title";
    song.value = std::string("Timed Song");
    players.latest().deliverTimedMetadata({group(dashes), group(song)});
    EXPECT_FALSE(player->currentTrackTitle()) << "handled on a later turn";
    mainThread.runPending();

    EXPECT_EQ(player->currentTrackTitle(), "Timed Song");
    EXPECT_EQ(player->currentMetadataSource(), StationMetadataSource::timed);
    EXPECT_EQ(player->currentTrackUpdate()->metadataSource, StationMetadataSource::timed);
    EXPECT_EQ(log.messages("metadata"), (std::vector<std::string>{"timed station=Jazz title=Timed Song"}));

    // Nothing usable: no log, and the metadata source stays.
    players.latest().deliverTimedMetadata({group(dashes)});
    icyTitle("Icy Artist - Icy Song");
    players.latest().deliverTimedMetadata({group(dashes)});
    mainThread.runPending();
    EXPECT_EQ(player->currentMetadataSource(), StationMetadataSource::icy);
    EXPECT_EQ(log.messages("metadata").size(), 2u);

    // A delivery of an earlier playback is dropped.
    players.latest().deliverTimedMetadata({group(song)});
    player->play(*makeStation("Rock", "http://rock.example/stream"));
    mainThread.runPending();
    EXPECT_FALSE(player->currentTrackTitle());
}

TEST_F(RadioPlayerTitles, TimedMetadataFromTappedHlsSegments)
{
    const auto& callbacks = proxies.latest();
    const auto tag = test::songTag("Segment Song", "Segment Artist");
    callbacks.onContentType("audio/aac", stream::StreamCaptureResourceKind::hlsMedia, 3);
    callbacks.onAudio(tag, 3);
    callbacks.onResourceComplete(3, true);
    mainThread.runPending();
    EXPECT_EQ(player->currentTrackTitle(), "Segment Artist - Segment Song");
    EXPECT_EQ(player->currentMetadataSource(), StationMetadataSource::timed);
    EXPECT_EQ(recognizers.latest().calls().back(), "arm(12,Segment Artist - Segment Song)");
}

}  // namespace
}  // namespace tovalune::test

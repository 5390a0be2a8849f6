/*
 * Checks how station titles, timed metadata and recogniser results become the published title
 * fields and TrackTitleUpdate, with the resolver's change kind and the recogniser's arming
 * following each title. SetUp starts Jazz, icyTitle pushes a title through the newest proxy and
 * drains the main thread, and LogCapture routes AppLog into memory at debug level while it lives.
 * The manual clock drives the pacing of the playback log, which writes at most one title line a
 * second, reports how many titles it left out, and flushes a waiting title on stop. Timed metadata
 * is checked both from the platform player and from ID3 tags in captured HLS segments.
 */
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

// Builds a recognised track whose displayTitle is "artist - title", with an optional artwork URL
// parsed by net::Url and every other field empty.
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

// Wraps one item into a group, the unit deliverTimedMetadata takes a list of.
platform::TimedMetadataGroup group(platform::TimedMetadataItem item)
{
    platform::TimedMetadataGroup result;
    result.items.push_back(std::move(item));
    return result;
}

// Logs everything into memory while it lives.
class LogCapture {
public:
    // Sets the log level to debug so debug lines are kept too; AppLog's configuration is global,
    // and the destructor clears it again.
    explicit LogCapture(MainThread& mainThread) : sink_(std::make_shared<platform::MemoryLogSink>())
    {
        auto defaults = platform::UserDefaults::inMemory(mainThread);
        defaults->set(AppLog::kLogLevelKey, std::string("debug"));
        AppLog::configure(defaults, sink_);
    }
    ~LogCapture() { AppLog::configure(nullptr, nullptr); }

    // Returns the messages of one category in the order they were logged.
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
    // Every test begins with Jazz started and its first turn run, so a proxy and a recogniser
    // already exist.
    void SetUp() override
    {
        jazz = makeStation("Jazz", "http://jazz.example/stream");
        player->play(*jazz);
        mainThread.runPending();
    }

    // Sends a title, or absent to clear it, through the newest proxy and runs the queued job, so
    // the title is handled before returning.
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

    // Advanced so that observedAt below is a later time than the start.
    mainThread.manualClock().advance(std::chrono::seconds(3));
    icyTitle("Artist - Song");

    // The source, artwork and title fields change before the update that bundles them.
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
    // The playback line lists change, source, title, announced title and artwork, with "-" for the
    // absent artwork.
    EXPECT_EQ(log.messages("playback"),
              (std::vector<std::string>{
                  "track title station=Jazz change=newSong source=station title=Artist - Song "
                  "announced=Artist - Song artworkURL=-"}));

    // The recogniser confirms it: enriched with the artwork, and it stops listening.
    recognizers.latest().onRecognized(track("Artist", "Song", "https://art.example/a.jpg"));
    // A recognition agreeing with the station title keeps the title, adds the artwork and makes
    // the change enriched.
    EXPECT_EQ(player->currentTrackArtworkURL(), net::Url::parse("https://art.example/a.jpg"));
    EXPECT_EQ(player->currentRecognizedTrack(), track("Artist", "Song", "https://art.example/a.jpg"));
    EXPECT_EQ(player->currentTrackUpdate()->change, Change::enriched);
    EXPECT_EQ(player->currentTrackUpdate()->recognizedTrack, player->currentRecognizedTrack());
    EXPECT_EQ(recognizers.latest().lastCall(), "disarm");

    // Cleared by the station: logged with "-", passed on as absent, and the song ends.
    icyTitle(std::nullopt);
    // Clearing the title also drops the artwork and the recognised track.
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
    // stop clears the current title fields but not currentTrackUpdate.
    EXPECT_EQ(player->currentTrackUpdate()->change, Change::ended);
}

// The expected playback line for a new station title; notLogged is the suffix counting skipped
// titles.
std::string stationTitleLine(const std::string& title, std::string_view notLogged = {})
{
    return "track title station=Jazz change=newSong source=station title=" + title + " announced=" + title +
           " artworkURL=-" + std::string(notLogged);
}

TEST_F(RadioPlayerTitles, AStationChangingItsTitleInEveryBlockLogsATitleASecond)
{
    using namespace std::chrono_literals;
    LogCapture log(mainThread);
    // 40 titles within 0.8 s: the first is logged at once, the others wait.
    for (int n = 1; n <= 40; ++n) {
        icyTitle("Flood - " + std::to_string(n));
        // Titles arrive 20 ms apart, so the 40 titles span 0 to 780 ms, ending at 800 ms.
        mainThread.advance(20ms);
    }
    // Only title 1 within the first second; titles 2 to 40 are held, the newest replacing the one
    // waiting.
    EXPECT_EQ(log.messages("playback"), (std::vector<std::string>{stationTitleLine("Flood - 1")}));
    EXPECT_EQ(player->currentTrackTitle(), "Flood - 40") << "only the log is paced";

    // A second after the first line: the newest title, and how many were left out.
    mainThread.advance(200ms);
    // At 1000 ms the waiting title 40 is written; titles 2 to 39, 38 in all, were left out.
    EXPECT_EQ(log.messages("playback"),
              (std::vector<std::string>{stationTitleLine("Flood - 1"),
                                        stationTitleLine("Flood - 40", " (38 titles not logged)")}));

    // The flood goes on: one more line a second; stopping writes the title still waiting.
    for (int n = 41; n <= 140; ++n) {
        icyTitle("Flood - " + std::to_string(n));
        // Title n now arrives at 1000 + 15 × (n − 41) ms.
        mainThread.advance(15ms);
    }
    EXPECT_EQ(log.messages("playback").size(), 3u);
    // At 2000 ms the newest is title 107, sent at 1990 ms; titles 41 to 106 make 66 left out.
    EXPECT_EQ(log.messages("playback").back(), stationTitleLine("Flood - 107", " (66 titles not logged)"));
    player->stop();
    // stop writes the waiting title 140 at once; titles 108 to 139 make 32 left out.
    EXPECT_EQ(log.messages("playback").back(), stationTitleLine("Flood - 140", " (32 titles not logged)"));
    mainThread.advance(5s);
    // After the flush nothing is waiting, so five more seconds add no line.
    EXPECT_EQ(log.messages("playback").size(), 4u);
}

TEST_F(RadioPlayerTitles, AStationWithAFewTitlesLogsEachOfThem)
{
    using namespace std::chrono_literals;
    LogCapture log(mainThread);
    icyTitle("Artist - First");
    // Minutes apart, each title is logged as it arrives.
    mainThread.advance(3min);
    icyTitle("Artist - Second");
    // A correction just after a title is logged too, once a second has passed.
    mainThread.advance(300ms);
    icyTitle("Artist - Second Take");
    // Second Take arrived 300 ms after Second's line, so it is still waiting.
    EXPECT_EQ(log.messages("playback").size(), 2u);
    // 700 ms more completes the second since Second's line, and Second Take is written with no
    // suffix, as nothing was left out.
    mainThread.advance(700ms);
    mainThread.advance(4min);
    icyTitle("Artist - Third");
    EXPECT_EQ(log.messages("playback"),
              (std::vector<std::string>{stationTitleLine("Artist - First"), stationTitleLine("Artist - Second"),
                                        stationTitleLine("Artist - Second Take"),
                                        stationTitleLine("Artist - Third")}));
}

TEST_F(RadioPlayerTitles, ARecognisedSongIsLoggedAfterTheStationTitleBeforeIt)
{
    using namespace std::chrono_literals;
    LogCapture log(mainThread);
    icyTitle("Artist - Song");
    mainThread.advance(100ms);
    // Other - Tune comes 100 ms after the first line, so the pacing holds it.
    icyTitle("Other - Tune");
    // The recognition writes the waiting station line first, then its own enriched line.
    recognizers.latest().onRecognized(track("Other", "Tune"));
    const auto lines = log.messages("playback");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], stationTitleLine("Other - Tune"));
    EXPECT_TRUE(lines[2].starts_with("track title station=Jazz change=enriched source=")) << lines[2];
}

TEST_F(RadioPlayerTitles, SongEndedByTheRecogniser)
{
    LogCapture log(mainThread);
    // A recognition with no station title makes the recogniser the title source.
    recognizers.latest().onRecognized(track("Artist", "Song"));
    EXPECT_EQ(player->currentTrackTitleSource(), TrackTitleSource::recognized);
    recognizers.latest().onRecognized(std::nullopt);

    EXPECT_EQ(player->currentTrackUpdate()->change, Change::ended);
    EXPECT_EQ(player->currentTrackUpdate()->source, TrackTitleSource::recognized);
    // No station metadata was seen, so the metadata source stays unknown.
    EXPECT_EQ(player->currentTrackUpdate()->metadataSource, StationMetadataSource::unknown);
    EXPECT_EQ(log.messages("playback").back(),
              "track title station=Jazz change=ended source=recognition title=- announced=- artworkURL=-");
}

TEST_F(RadioPlayerTitles, ShowTitlesKeepTheRecogniserListening)
{
    icyTitle("Morning Show with Ann");
    // A title not shaped "artist - title" arms with "-" as the first value, where a song-shaped
    // title gets 12.
    EXPECT_EQ(recognizers.latest().lastCall(), "arm(-,Morning Show with Ann)");
    // The same title again changes nothing.
    const auto calls = recognizers.latest().calls().size();
    icyTitle("Morning Show with Ann");
    // An unchanged title makes no recogniser call.
    EXPECT_EQ(recognizers.latest().calls().size(), calls);
}

TEST_F(RadioPlayerTitles, PreviewsUpdateTheTitleButPublishNoUpdate)
{
    icyTitle("Artist - Song");
    const auto lastUpdate = player->currentTrackUpdate();
    ASSERT_TRUE(lastUpdate);

    // During a preview a recognition updates title, artwork and recognised track, but
    // currentTrackUpdate stays the one from the station playback.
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
    // The stream name is only logged under metadata; no published field changes, so willChange
    // never fires.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(log.messages("metadata"), (std::vector<std::string>{"ICY station=Jazz streamName=Smooth FM"}));
    // The resolver now knows the stream name: a title made of it is an ident, not a show.
    icyTitle("Smooth FM");
    EXPECT_EQ(player->currentTrackTitle(), "Smooth FM");
    // A title equal to the stream name is still shown, and the recogniser keeps its arming from
    // the start.
    EXPECT_EQ(recognizers.latest().lastCall(), "arm(-,-)") << "an ident keeps the recogniser as it was";
}

TEST_F(RadioPlayerTitles, ResultsWithoutAPlaybackAreIgnored)
{
    auto recognizer = recognizers.made.back();
    player->stop();
    // With no playback running, a result from the stopped playback's recogniser changes nothing.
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
    // The all-dash item is passed over in favour of the next usable title in the delivery.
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
    // Unusable deliveries before and after an ICY title are ignored: the source stays icy and the
    // metadata log holds only the timed line and the ICY line.
    EXPECT_EQ(player->currentMetadataSource(), StationMetadataSource::icy);
    EXPECT_EQ(log.messages("metadata").size(), 2u);

    // A delivery of an earlier playback is dropped.
    players.latest().deliverTimedMetadata({group(song)});
    // The queued song belongs to Jazz; Rock's start makes it stale before it is handled.
    player->play(*makeStation("Rock", "http://rock.example/stream"));
    mainThread.runPending();
    EXPECT_FALSE(player->currentTrackTitle());
}

TEST_F(RadioPlayerTitles, TimedMetadataFromTappedHlsSegments)
{
    const auto& callbacks = proxies.latest();
    const auto tag = test::songTag("Segment Song", "Segment Artist");
    // The resource is marked hlsMedia; completing it lets the tap read the ID3 tag in its bytes.
    callbacks.onContentType("audio/aac", stream::StreamCaptureResourceKind::hlsMedia, 3);
    callbacks.onAudio(tag, 3);
    callbacks.onResourceComplete(3, true);
    mainThread.runPending();
    // The tag's artist and title are joined as "artist - title" and count as timed metadata; being
    // song-shaped, the title arms the recogniser like an ICY song title.
    EXPECT_EQ(player->currentTrackTitle(), "Segment Artist - Segment Song");
    EXPECT_EQ(player->currentMetadataSource(), StationMetadataSource::timed);
    EXPECT_EQ(recognizers.latest().calls().back(), "arm(12,Segment Artist - Segment Song)");
}

}  // namespace
}  // namespace tovalune::test

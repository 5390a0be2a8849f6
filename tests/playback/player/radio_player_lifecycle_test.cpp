/*
 * Drives RadioPlayer through its lifecycle against RadioPlayerFixture's recording doubles: the
 * proxies, recognizers and players collections keep every proxy, recogniser and platform player a
 * start makes, so each test can inspect calls or push events through the newest one. The usual
 * pattern is to call play, playPreview or stop, inject an event through a double, then run
 * mainThread.runPending, because most platform events are handled on a later main-thread turn. The
 * tests pin down URL validation, the order of published fields, how time-control and item statuses
 * map to PlaybackStatus, and how the playback generation drops deliveries from an earlier
 * playback. They also cover the broadcast recorder's stream generation and which playback switches
 * let a running recording continue.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "library/log/app_log.h"
#include "platform/logsink/memory_log_sink.h"
#include "platform/settings/user_defaults.h"

#include "playback/player/radio_player_fixture.h"

namespace tovalune::test {
namespace {

using platform::PlayerItemStatus;
using platform::TimeControlStatus;

// No members of its own; every test uses the fixture's player, main thread, manual clock and its
// collections of doubles.
class RadioPlayerLifecycle : public RadioPlayerFixture {};

TEST_F(RadioPlayerLifecycle, UnplayableURLsFail)
{
    const auto jazz = makeStation("Jazz", "http://jazz.example/stream");
    player->play(*jazz);
    // Jazz is recorded as the last station at once, before any connection; none of the bad
    // stations below may replace it.
    ASSERT_EQ(player->lastStationID(), jazz->persistentModelID());

    // address is what the station stores; publishedURL is what currentStreamURL must show
    // afterwards, absent when the address has nothing to parse.
    const struct {
        const char* address;
        std::optional<std::string> publishedURL;
    } stationCases[] = {
        {"ftp://radio.example/stream", "ftp://radio.example/stream"},
        // The scheme of a stored station is compared as written.
        {"HTTP://radio.example/stream", "HTTP://radio.example/stream"},
        {"  ", std::nullopt},
    };
    for (const auto& testCase : stationCases) {
        // An unusable address fails synchronously: the status is failed with "Invalid stream URL"
        // and nothing plays, yet the station's name stays published as the current one.
        const auto station = makeStation("Bad", testCase.address);
        player->play(*station);
        EXPECT_FALSE(player->isPreviewing()) << testCase.address;
        EXPECT_EQ(player->currentStreamURL(),
                  testCase.publishedURL ? net::Url::parse(*testCase.publishedURL) : std::nullopt);
        EXPECT_EQ(player->playbackStatus(), PlaybackStatus::failed("Bad", "Invalid stream URL"));
        EXPECT_FALSE(player->isPlaying());
        EXPECT_EQ(player->lastStationID(), jazz->persistentModelID());
        EXPECT_EQ(player->currentStationName(), "Bad");
    }
    // Still one proxy, the one made for Jazz, so a rejected address never reaches proxy creation.
    EXPECT_EQ(proxies.urls.size(), 1u);

    // A preview's scheme is compared lower-cased.
    player->playPreview("Preview", url("HTTPS://preview.example/live"));
    // Accepted despite the upper-case scheme, so a second proxy is made.
    EXPECT_EQ(player->playbackStatus(), PlaybackStatus::connecting("Preview"));
    EXPECT_EQ(proxies.urls.size(), 2u);
    // A missing scheme and an ftp scheme fail just as for stations, but the preview flag and the
    // given URL stay published.
    for (const char* address : {"preview.example/live", "ftp://preview.example/live"}) {
        player->playPreview("Preview", url(address));
        EXPECT_EQ(player->playbackStatus(), PlaybackStatus::failed("Preview", "Invalid stream URL")) << address;
        EXPECT_TRUE(player->isPreviewing());
        EXPECT_EQ(player->currentStreamURL(), url(address));
    }
    // Neither failed preview made a proxy.
    EXPECT_EQ(proxies.urls.size(), 2u);
}

TEST_F(RadioPlayerLifecycle, StartStopAndTheLastStation)
{
    // The leading space and trailing newline are trimmed before parsing, as the published URL
    // below shows.
    const auto jazz = makeStation("Jazz", " http://jazz.example/stream\n");
    player->play(*jazz);

    EXPECT_EQ(player->playbackStatus(), PlaybackStatus::connecting("Jazz"));
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(player->isPlayingStation(*jazz));
    EXPECT_EQ(player->currentStationID(), jazz->persistentModelID());
    EXPECT_EQ(player->currentStreamURL(), url("http://jazz.example/stream"));
    EXPECT_EQ(player->lastStationName(), "Jazz");
    // The start time is the manual clock's wall time at the moment of play.
    EXPECT_EQ(player->playbackStartedAt(), mainThread.manualClock().wallNow());
    EXPECT_EQ(proxies.urls.back(), url("http://jazz.example/stream"));
    EXPECT_EQ(recognizers.latest().stationName, "Jazz");
    // The new recogniser starts its batch pump and is then armed with both values shown as "-".
    EXPECT_EQ(recognizers.latest().calls(), (std::vector<std::string>{"startBatchPump", "arm(-,-)"}));
    auto& platformPlayer = players.latest();
    EXPECT_EQ(platformPlayer.playCount(), 1);
    // The platform player gets a 3000 ms forward buffer and plays the proxy's loopback address,
    // never the station URL itself.
    EXPECT_EQ(platformPlayer.options().forwardBufferDuration, std::chrono::milliseconds(3000));
    EXPECT_TRUE(platformPlayer.url().starts_with("http://127.0.0.1:"));

    // Switching to a preview tears the station playback down: the first recogniser is stopped, its
    // platform player is paused once and released, and the station ID is cleared while the last
    // station stays.
    player->playPreview("Preview", url("http://preview.example/live"));
    EXPECT_TRUE(player->isPreviewing());
    EXPECT_FALSE(player->currentStationID());
    EXPECT_FALSE(player->isPlayingStation(*jazz));
    EXPECT_EQ(player->lastStationID(), jazz->persistentModelID());
    EXPECT_EQ(recognizers.made.at(0)->lastCall(), "stop");
    EXPECT_TRUE(platformPlayer.isReleased());
    EXPECT_EQ(platformPlayer.pauseCount(), 1);

    // stop clears every current field but keeps the last station name, releases the newest
    // platform player and stops its recogniser.
    player->stop();
    EXPECT_EQ(player->playbackStatus(), PlaybackStatus::stopped());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->isPreviewing());
    EXPECT_FALSE(player->currentStationName());
    EXPECT_FALSE(player->currentStreamURL());
    EXPECT_FALSE(player->playbackStartedAt());
    EXPECT_EQ(player->lastStationName(), "Jazz");
    EXPECT_TRUE(players.latest().isReleased());
    EXPECT_EQ(recognizers.latest().lastCall(), "stop");
    // With nothing playing, the recorder reports why it cannot record.
    EXPECT_EQ(player->broadcastRecorder().availability(),
              BroadcastRecordingAvailability::unavailable("Start playing a station to record"));
}

TEST_F(RadioPlayerLifecycle, PublishesEveryFieldInOrderWithWillChangeFirst)
{
    std::vector<std::string> order;
    QObject::connect(player.get(), &RadioPlayer::willChange, [&] { order.push_back("will"); });
    QObject::connect(player.get(), &RadioPlayer::currentStationIDChanged, [&] { order.push_back("stationID"); });
    QObject::connect(player.get(), &RadioPlayer::currentStationNameChanged, [&] { order.push_back("stationName"); });
    QObject::connect(player.get(), &RadioPlayer::currentStreamURLChanged, [&] { order.push_back("streamURL"); });
    QObject::connect(player.get(), &RadioPlayer::isPreviewingChanged, [&] { order.push_back("isPreviewing"); });
    QObject::connect(player.get(), &RadioPlayer::lastStationIDChanged, [&] { order.push_back("lastStationID"); });
    QObject::connect(player.get(), &RadioPlayer::lastStationNameChanged, [&] { order.push_back("lastStationName"); });
    QObject::connect(player.get(), &RadioPlayer::playbackStartedAtChanged, [&] { order.push_back("startedAt"); });
    QObject::connect(player.get(), &RadioPlayer::currentTrackArtworkURLChanged, [&] { order.push_back("artwork"); });
    QObject::connect(player.get(), &RadioPlayer::currentTrackTitleChanged, [&] { order.push_back("title"); });
    QObject::connect(player.get(), &RadioPlayer::currentMetadataSourceChanged, [&] { order.push_back("metadata"); });
    QObject::connect(player.get(), &RadioPlayer::currentTrackTitleSourceChanged,
                     [&] { order.push_back("titleSource"); });
    QObject::connect(player.get(), &RadioPlayer::playbackStatusChanged, [&] { order.push_back("status"); });
    QObject::connect(player.get(), &RadioPlayer::isPlayingChanged, [&] { order.push_back("isPlaying"); });
    std::vector<PlaybackStatus> statuses;
    QObject::connect(player.get(), &RadioPlayer::playbackStatusChanged,
                     [&](const PlaybackStatus& status) { statuses.push_back(status); });

    player->play(*makeStation("Jazz", "http://jazz.example/stream"));
    // Every field change is preceded by its own willChange; within one start the preview flag and
    // stream URL are each published twice, once before and once after the station ID and name, and
    // status and isPlaying come last.
    EXPECT_EQ(order, (std::vector<std::string>{
                         "will", "isPreviewing",    "will", "streamURL", "will", "stationID", "will",
                         "stationName", "will", "streamURL", "will", "isPreviewing", "will", "lastStationID",
                         "will", "lastStationName", "will", "startedAt", "will", "artwork", "will", "title",
                         "will", "metadata",        "will", "titleSource", "will", "status", "will", "isPlaying"}));

    // Equal values are announced again.
    mainThread.runPending();
    // Cleared after the start's turn so only the two reports below are counted.
    statuses.clear();
    // Two identical reports give two identical waiting statuses: a status equal to the current one
    // is still published.
    players.latest().setTimeControlStatus(TimeControlStatus::waitingToPlay);
    players.latest().setTimeControlStatus(TimeControlStatus::waitingToPlay);
    mainThread.runPending();
    EXPECT_EQ(statuses, (std::vector{PlaybackStatus::waiting("Jazz"), PlaybackStatus::waiting("Jazz")}));
}

TEST_F(RadioPlayerLifecycle, TimeControlStatusAndTheFirstAudioLine)
{
    // Routes AppLog into memory so the playback lines can be read back; the configuration is
    // global, so it is cleared at the end.
    platform::MemoryLogSink* sink = nullptr;
    auto defaults = platform::UserDefaults::inMemory(mainThread);
    auto memorySink = std::make_shared<platform::MemoryLogSink>();
    sink = memorySink.get();
    AppLog::configure(defaults, memorySink);

    player->play(*makeStation("Jazz", "http://jazz.example/stream"));
    auto& platformPlayer = players.latest();
    // The initial statuses are delivered at once and handled a turn later.
    mainThread.runPending();
    // After the first turn the status is still connecting: the platform player's initial reports
    // do not move it on.
    EXPECT_EQ(player->playbackStatus(), PlaybackStatus::connecting("Jazz"));

    // Each reported time-control status paired with the status it must map to; paused maps back to
    // connecting.
    const struct {
        TimeControlStatus reported;
        PlaybackStatus status;
    } steps[] = {
        {TimeControlStatus::waitingToPlay, PlaybackStatus::waiting("Jazz")},
        {TimeControlStatus::playing, PlaybackStatus::playing("Jazz")},
        {TimeControlStatus::paused, PlaybackStatus::connecting("Jazz")},
        {TimeControlStatus::playing, PlaybackStatus::playing("Jazz")},
    };
    // 2.5 s pass between play and the first playing report, which is the delay the first-audio log
    // line prints.
    mainThread.manualClock().advance(std::chrono::milliseconds(2500));
    for (const auto& step : steps) {
        platformPlayer.setTimeControlStatus(step.reported);
        // Checked before the pump: each report is handled on a later main-thread turn, not inside
        // setTimeControlStatus.
        EXPECT_NE(player->playbackStatus(), step.status) << "handled on a later turn";
        mainThread.runPending();
        EXPECT_EQ(player->playbackStatus(), step.status);
    }
    // A stall turns the status back to waiting and is logged; the playing report after it writes
    // no second first-audio line.
    platformPlayer.stall();
    mainThread.runPending();
    EXPECT_EQ(player->playbackStatus(), PlaybackStatus::waiting("Jazz"));
    platformPlayer.setTimeControlStatus(TimeControlStatus::playing);
    mainThread.runPending();

    std::vector<std::string> playbackLines;
    for (const auto& entry : sink->entries()) {
        if (entry.category == "playback")
            playbackLines.push_back(entry.message);
    }
    // Only one first-audio line although playing was reported three times, and one line for the
    // stall.
    EXPECT_EQ(playbackLines,
              (std::vector<std::string>{"first audio after 2.5s station=Jazz", "playback stalled station=Jazz"}));

    // After a stop, late deliveries of that player change nothing.
    player->stop();
    // Reports from the stopped playback's platform player are dropped.
    platformPlayer.stall();
    platformPlayer.setTimeControlStatus(TimeControlStatus::playing);
    mainThread.runPending();
    EXPECT_EQ(player->playbackStatus(), PlaybackStatus::stopped());
    // Restores the global log configuration for later tests.
    AppLog::configure(nullptr, nullptr);
}

TEST_F(RadioPlayerLifecycle, ItemStatusAndFailureToPlayToTheEnd)
{
    const auto jazz = makeStation("Jazz", "http://jazz.example/stream");
    player->play(*jazz);
    // An item failure without a message yields the generic text; with a message (next start) the
    // message itself is shown.
    players.latest().setItemStatus(PlayerItemStatus::failed);
    mainThread.runPending();
    EXPECT_EQ(player->playbackStatus(), PlaybackStatus::failed("Jazz", "Could not play this stream"));
    EXPECT_FALSE(player->isPlayingStation(*jazz));
    EXPECT_EQ(player->currentStationName(), "Jazz");
    EXPECT_EQ(player->currentStreamURL(), url("http://jazz.example/stream"));
    // The failed playback keeps its station name and URL published but releases its platform
    // player.
    EXPECT_TRUE(players.latest().isReleased());

    player->play(*jazz);
    players.latest().setItemStatus(PlayerItemStatus::failed, "Connection refused");
    mainThread.runPending();
    EXPECT_EQ(player->playbackStatus(), PlaybackStatus::failed("Jazz", "Connection refused"));

    // Each play makes a new platform player, so players.latest() from here on is the third one.
    player->play(*jazz);
    players.latest().setTimeControlStatus(TimeControlStatus::playing);
    players.latest().setItemStatus(PlayerItemStatus::readyToPlay);
    mainThread.runPending();
    EXPECT_EQ(player->playbackStatus(), PlaybackStatus::playing("Jazz"));
    // A failure to play to the end without a reason gives the stream-stopped text; with a reason,
    // as for the preview below, the reason is shown and the preview flag stays set.
    players.latest().failToPlayToEnd(std::nullopt);
    mainThread.runPending();
    EXPECT_EQ(player->playbackStatus(), PlaybackStatus::failed("Jazz", "The stream stopped unexpectedly"));

    player->playPreview("Preview", url("http://preview.example/live"));
    players.latest().failToPlayToEnd("Lost the connection");
    mainThread.runPending();
    EXPECT_EQ(player->playbackStatus(), PlaybackStatus::failed("Preview", "Lost the connection"));
    EXPECT_TRUE(player->isPreviewing());
}

TEST_F(RadioPlayerLifecycle, ProxyThatCannotStartFailsThePlayback)
{
    // Makes the next proxy start fail with a system error carrying EMFILE.
    proxies.failNext = stream::StreamProxyError{stream::StreamProxyError::Kind::system, EMFILE};
    player->play(*makeStation("Jazz", "http://jazz.example/stream"));
    const auto status = player->playbackStatus();
    EXPECT_EQ(status.statusCase(), PlaybackStatus::Case::failed);
    // The message is the fixed prefix followed by a non-empty description of the error.
    EXPECT_TRUE(status.message().starts_with("Could not start stream proxy: ")) << status.message();
    EXPECT_GT(status.message().size(), std::string_view("Could not start stream proxy: ").size());
    // The recogniser made for this start is stopped again.
    EXPECT_EQ(recognizers.latest().lastCall(), "stop");
    // The start is abandoned before any platform player exists, and the station is not remembered
    // as the last one.
    EXPECT_EQ(players.count(), 0u);
    EXPECT_FALSE(player->lastStationID());
}

// Deliveries made for one playback but handled after the next start are dropped,
// whatever kind they are: none may touch the new playback.
TEST_F(RadioPlayerLifecycle, LateDeliveriesOfAnEarlierPlaybackAreIgnored)
{
    const auto jazz = makeStation("Jazz", "http://jazz.example/stream");
    const auto rock = makeStation("Rock", "http://rock.example/stream");
    // Each play raises the generation by exactly one; the checks below depend on it telling
    // playbacks apart.
    const auto generationBefore = player->playbackGeneration();
    player->play(*jazz);
    EXPECT_EQ(player->playbackGeneration(), generationBefore + 1);
    auto& old = players.latest();
    auto oldProxy = proxies.latest();
    auto oldRecognizer = recognizers.made.back();

    // Five deliveries of every kind from the Jazz playback, queued on the main thread but not yet
    // handled.
    old.failToPlayToEnd("late failure");
    old.setItemStatus(PlayerItemStatus::failed, "late item failure");
    old.stall();
    old.setTimeControlStatus(TimeControlStatus::playing);
    oldProxy.onMetadata("Old Artist - Old Song");

    // Starting Rock raises the generation, so everything queued for Jazz is stale by the time
    // runPending handles it.
    player->play(*rock);
    // The recogniser reports on the main thread, here after the new start.
    RecognizedTrack oldSong;
    oldSong.displayTitle = "Old - Song";
    oldSong.title = "Song";
    oldRecognizer->onRecognized(oldSong);
    EXPECT_EQ(player->playbackGeneration(), generationBefore + 2);
    mainThread.runPending();
    // None of the stale deliveries reached Rock: it is still connecting, with no title and no
    // update.
    EXPECT_EQ(player->playbackStatus(), PlaybackStatus::connecting("Rock"));
    EXPECT_TRUE(player->isPlayingStation(*rock));
    EXPECT_FALSE(player->currentTrackTitle());
    EXPECT_FALSE(player->currentTrackUpdate());

    // The same holds for a restart of the same station (same name: only the
    // generation tells the deliveries apart).
    auto& rockPlayer = players.latest();
    // Queued for the first Rock playback, handled only after Rock has been started again.
    rockPlayer.failToPlayToEnd("late failure");
    rockPlayer.setItemStatus(PlayerItemStatus::failed);
    proxies.latest().onMetadata("Old Artist - Old Song");
    player->play(*rock);
    mainThread.runPending();
    EXPECT_EQ(player->playbackStatus(), PlaybackStatus::connecting("Rock"));
    EXPECT_FALSE(player->currentTrackTitle());
}

TEST_F(RadioPlayerLifecycle, RecordingContinuesOnlyAcrossARestartOfTheSameStream)
{
    // Outcome labels: continues means the recording still runs with no state change; finished
    // means it went through finishing to failed.
    const std::string continues = "recording";
    const std::string finished = "finished";
    // Each case starts Jazz, starts a recording, then switches playback in one way and checks
    // whether the recording survived.
    const struct {
        const char* name;
        std::string stationName;
        std::string address;
        bool sameStation;
        std::string outcome;
    } cases[] = {
        {"the same station, name and URL", "Jazz", "http://jazz.example/stream", true, continues},
        {"another station", "Rock", "http://rock.example/stream", false, finished},
        {"the same station after its URL changed", "Jazz", "http://jazz.example/new", true, finished},
        {"the same station renamed", "Jazz FM", "http://jazz.example/stream", true, finished},
        {"a preview of the same URL", "Jazz", "http://jazz.example/stream", false, finished},
    };
    for (const auto& testCase : cases) {
        const auto jazz = makeStation("Jazz", "http://jazz.example/stream");
        player->play(*jazz);
        auto& recorder = player->broadcastRecorder();
        // BroadcastRecorderProbe puts the recorder into the recording state for Jazz.
        BroadcastRecorderProbe::startRecording(recorder, "Jazz");
        auto& earlierPlayer = players.latest();
        // A late failure of the earlier item must not abort a continuing recording.
        earlierPlayer.failToPlayToEnd("late failure");

        std::vector<BroadcastRecordingState::Case> states;
        // Connected after the late failure, so only state changes caused by the switch are
        // collected.
        const auto connection = QObject::connect(&recorder, &BroadcastRecorder::stateChanged,
                                                 [&](const BroadcastRecordingState& state) {
                                                     states.push_back(state.stateCase());
                                                 });
        if (std::string_view(testCase.name).starts_with("a preview")) {
            player->playPreview(testCase.stationName, url(testCase.address));
        } else if (testCase.sameStation) {
            // Changes the same station object, so the next play keeps its persistent ID while name
            // or URL differ.
            jazz->setName(testCase.stationName);
            jazz->setStreamURLString(testCase.address);
            player->play(*jazz);
        } else {
            player->play(*makeStation(testCase.stationName, testCase.address));
        }
        mainThread.runPending();
        QObject::disconnect(connection);

        // Only a restart with the same ID, name and URL keeps the recording untouched.
        if (testCase.outcome == continues) {
            EXPECT_TRUE(recorder.state().isRecording()) << testCase.name;
            EXPECT_TRUE(states.empty()) << testCase.name;
        } else {
            // Every other switch finishes the recording, which then fails with the save-error
            // message.
            EXPECT_EQ(states, (std::vector{BroadcastRecordingState::Case::finishing,
                                           BroadcastRecordingState::Case::failed}))
                << testCase.name;
            EXPECT_TRUE(recorder.state().message().starts_with("Could not save recording: ")) << testCase.name;
        }
        // Whatever became of the recording, the new playback itself has only just started.
        EXPECT_EQ(player->playbackStatus().statusCase(), PlaybackStatus::Case::connecting) << testCase.name;
        // Stopped so the next case begins with nothing playing.
        player->stop();
    }
}

TEST_F(RadioPlayerLifecycle, FailureAbortsARunningRecordingAndAStartAfterwardsFindsNone)
{
    const auto jazz = makeStation("Jazz", "http://jazz.example/stream");
    player->play(*jazz);
    auto& recorder = player->broadcastRecorder();
    BroadcastRecorderProbe::startRecording(recorder, "Jazz");
    // An item failure during a recording aborts it, appending the playback error to the message.
    players.latest().setItemStatus(PlayerItemStatus::failed, "Not found");
    mainThread.runPending();
    EXPECT_EQ(recorder.state(), BroadcastRecordingState::failed("Recording stopped because playback failed: Not found"));
    EXPECT_EQ(recorder.availability(),
              BroadcastRecordingAvailability::unavailable("Start playing a station to record"));

    // A new start leaves the failed state as it is; it does not bring a recording back.
    player->play(*jazz);
    EXPECT_EQ(recorder.state().stateCase(), BroadcastRecordingState::Case::failed);
}

TEST_F(RadioPlayerLifecycle, EachStartRaisesTheStreamGenerationAndResetsTheCapture)
{
    auto& recorder = player->broadcastRecorder();
    // Zero before any start; play and playPreview each add one, stop does not.
    EXPECT_EQ(recorder.streamGeneration(), 0);
    player->play(*makeStation("Jazz", "http://jazz.example/stream"));
    EXPECT_EQ(recorder.streamGeneration(), 1);
    EXPECT_EQ(recorder.availability(), BroadcastRecordingAvailability::unavailable("Waiting for the stream format"));
    // The capture's own generation is read through its queue with sync, the queue it works on.
    EXPECT_EQ(recorder.capture().queue().sync([&] { return recorder.capture().generation(); }), 1);
    const auto firstProxy = proxies.latest();

    // The content type reaches the recogniser at once and the capture on its queue.
    firstProxy.onContentType("audio/mpeg", stream::StreamCaptureResourceKind::continuous, 1);
    // The recogniser sees the content type at once; the recorder's availability changes only after
    // settleCapture lets the capture queue run.
    EXPECT_EQ(recognizers.latest().lastCall(), "contentType(audio/mpeg,1)");
    settleCapture();
    EXPECT_EQ(recorder.availability(), BroadcastRecordingAvailability::available("mp3"));

    player->stop();
    EXPECT_EQ(recorder.streamGeneration(), 1);
    player->playPreview("Preview", url("http://preview.example/live"));
    EXPECT_EQ(recorder.streamGeneration(), 2);

    // A response of the earlier stream is dropped by the capture.
    firstProxy.onContentType("audio/aac", stream::StreamCaptureResourceKind::continuous, 2);
    settleCapture();
    // Still waiting and holding no resources: the first proxy's report was dropped by the
    // preview's capture.
    EXPECT_EQ(recorder.availability(), BroadcastRecordingAvailability::unavailable("Waiting for the stream format"));
    EXPECT_TRUE(recorder.capture().queue().sync([&] { return recorder.capture().resources().empty(); }));

    // Bytes and ends go to the recogniser and the current capture.
    const std::vector<std::uint8_t> audio(100, 0x55);
    // The same calls through the current proxy reach both the recogniser and the capture.
    proxies.latest().onContentType("audio/aac", stream::StreamCaptureResourceKind::continuous, 1);
    proxies.latest().onAudio(audio, 1);
    proxies.latest().onResourceComplete(1, true);
    // The recogniser's log records the chunk's byte count, 100 here.
    EXPECT_EQ(recognizers.latest().lastCall(), "ingest(100,1)");
    settleCapture();
    EXPECT_EQ(recorder.availability(), BroadcastRecordingAvailability::available("aac"));
}

TEST_F(RadioPlayerLifecycle, CallbacksOutlivingThePlayerDoNothing)
{
    player->play(*makeStation("Jazz", "http://jazz.example/stream"));
    const auto callbacks = proxies.latest();
    auto recognizer = recognizers.made.back();
    // Destroys the player while its proxy callbacks and its recogniser are still held here.
    player.reset();
    const std::vector<std::uint8_t> audio(10, 1);
    // Each call must find the player gone and do nothing to it.
    callbacks.onMetadata("Artist - Song");
    callbacks.onContentType("audio/mpeg", stream::StreamCaptureResourceKind::continuous, 1);
    callbacks.onAudio(audio, 1);
    callbacks.onResourceComplete(1, true);
    recognizer->onRecognized(std::nullopt);
    // Runs anything the callbacks queued; none of it may reach the destroyed player.
    mainThread.runPending();
    // The recogniser still gets its part.
    EXPECT_EQ(recognizer->lastCall(), "ingest(10,1)");
}

}  // namespace
}  // namespace tovalune::test

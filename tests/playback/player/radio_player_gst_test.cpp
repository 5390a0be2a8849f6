// The radio player end to end: real proxy, real GStreamer (fakesink), a real song
// recogniser (recognition is unavailable on this system), stations on the loopback server.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "concurrency/manual_main_thread.h"
#include "library/radio_station.h"
#include "platform/media/gst_audio_batch_decoder.h"
#include "platform/media/gst_platform_player.h"
#include "platform/recognition/unavailable_recognition_service.h"
#include "playback/player/hls_test_stream.h"
#include "playback/player/radio_player.h"
#include "playback/player/song_recognizer_playback.h"
#include "support/encoded_audio_fixtures.h"
#include "support/icy_stream.h"
#include "support/fakesink_radio_player.h"
#include "support/loopback_server.h"
#include "support/wait_until.h"

namespace tovalune::test {
namespace {

using namespace std::chrono_literals;

// Generous bound on every wait, since these tests run a real pipeline and a real server whose
// speed depends on the machine.
constexpr std::chrono::milliseconds kDeadline = 60s;

// Copies the bytes one to one into a string, the form the server's routes and IcyStreamOptions
// take for a body.
std::string asText(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class RadioPlayerEndToEnd : public ::testing::Test {
protected:
    // Each test gets a fresh player bound to the manual main thread; every status it publishes is
    // recorded so a failed wait can print the whole trail.
    RadioPlayerEndToEnd()
    {
        player = makeFakesinkRadioPlayer(mainThread);
        QObject::connect(player.get(), &RadioPlayer::playbackStatusChanged,
                         [this](const PlaybackStatus& status) { statuses.push_back(status); });
    }

    // Stops and destroys the player before the server stops, so no pipeline is still reading when
    // the server's threads end.
    ~RadioPlayerEndToEnd() override
    {
        if (player)
            player->stop();
        player.reset();
        server.stop();
    }

    // Runs the queued main-thread jobs on every poll before testing the condition; the player only
    // updates its state when those jobs run, so without the pump a condition on its status would
    // never become true.
    bool waitFor(const std::function<bool()>& condition)
    {
        return waitUntil(
            [&] {
                mainThread.runPending();
                return condition();
            },
            kDeadline);
    }

    // Searches the recorded trail rather than the current status, so a status that came and went
    // is still found.
    bool sawStatus(const PlaybackStatus& status) const
    {
        return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
    }

    // Builds text such as "connecting playing " or "failed:Invalid stream URL " for assertion
    // messages; a status with an empty message adds no colon.
    std::string statusTrail() const
    {
        std::string trail;
        for (const auto& status : statuses)
            trail += std::string(caseName(status.statusCase())) + (status.message().empty() ? "" : ":" + status.message()) + " ";
        return trail;
    }

    ManualMainThread mainThread;
    // Read by the server's generators: declared before the server, so they outlive it.
    std::string audio;
    std::atomic<bool> endStream{false};
    LoopbackServer server;
    std::unique_ptr<RadioPlayer> player;
    // Filled by the connection made in the constructor, in delivery order.
    std::vector<PlaybackStatus> statuses;
};

TEST_F(RadioPlayerEndToEnd, IcyStationPlaysAndPublishesItsTitle)
{
    // Two seconds of encoded tone; an empty result means no fixture could be made, and the test
    // stops there.
    audio = asText(encodeToneFixture("mp3", 2.0));
    ASSERT_FALSE(audio.empty());
    // The stream repeats the audio with a metadata block every 8192 bytes, each carrying the one
    // title.
    auto options = IcyStreamOptions::withTitles(audio, 8192, {"Icy Artist - Icy Song"});
    options.icyName = "Icy FM";
    // Pacing sends 4096 bytes every 2 ms, so the player reads a live-like stream instead of one
    // burst.
    server.route("/icy", Response::icy(options).withPacing(4096, 2ms));
    const auto station = RadioStation::make(RadioStation::Fields{.name = "Icy", .streamURLString = server.url("/icy")});

    player->play(*station);
    // Checked before any pump: play publishes connecting synchronously.
    EXPECT_EQ(player->playbackStatus(), PlaybackStatus::connecting("Icy"));
    ASSERT_TRUE(waitFor([&] { return player->playbackStatus() == PlaybackStatus::playing("Icy"); })) << statusTrail();
    ASSERT_TRUE(waitFor([&] { return player->currentTrackUpdate().has_value(); }));
    const TrackTitleUpdate& update = *player->currentTrackUpdate();
    EXPECT_EQ(update.stationID, station->persistentModelID());
    EXPECT_EQ(update.title, "Icy Artist - Icy Song");
    EXPECT_EQ(update.metadataSource, StationMetadataSource::icy);
    EXPECT_EQ(update.change, recognition::NowPlayingResolver::Change::newSong);
    EXPECT_EQ(player->currentTrackTitle(), "Icy Artist - Icy Song");
    EXPECT_FALSE(sawStatus(PlaybackStatus::failed("Icy", "")));
    // Availability is derived from the stream's content type, here mp3.
    EXPECT_EQ(player->broadcastRecorder().availability(), BroadcastRecordingAvailability::available("mp3"));

    player->stop();
    EXPECT_EQ(player->playbackStatus(), PlaybackStatus::stopped());
}

TEST_F(RadioPlayerEndToEnd, AStationChangingItsTitleInEveryBlockLeavesOneTitleWaiting)
{
    audio = asText(encodeToneFixture("mp3", 2.0));
    ASSERT_FALSE(audio.empty());
    // The smallest interval a station can announce, with a new title after each one.
    constexpr std::size_t kMetaInterval = 16;
    // Shared with the server's thread, which may still write after this body has returned
    // (the server stops in the fixture's destructor).
    struct Flood {
        // Incremented by the server thread only after a block is written, read by the test thread.
        std::atomic<std::size_t> titlesSent{0};
        std::atomic<bool> paused{false};
    };
    // Owned jointly by the body and the route's lambda, so the atomics stay valid as long as the
    // server thread can reach them.
    const auto flood = std::make_shared<Flood>();
    auto& titlesSent = flood->titlesSent;
    auto& paused = flood->paused;
    server.route("/flood", Response::stream([this, flood](Writer& writer) {
                     auto& titlesSent = flood->titlesSent;
                     auto& paused = flood->paused;
                     // Each pass sends 16 bytes of audio followed by a metadata block with a new
                     // numbered title; the offset wraps modulo the audio's size.
                     for (std::size_t offset = 0;; offset = (offset + kMetaInterval) % audio.size()) {
                         // While paused the loop only sleeps, producing no blocks or titles; a
                         // false sleepFor ends the response.
                         if (paused) {
                             if (!writer.sleepFor(5ms))
                                 return false;
                             continue;
                         }
                         const std::size_t number = titlesSent.load() + 1;
                         const std::string block =
                             audio.substr(offset, kMetaInterval) +
                             icyMetadataBlock(icyTitleText("Flood - Title " + std::to_string(number)));
                         if (!writer.write(block))
                             return false;
                         titlesSent = number;
                     }
                 }).withHeader("icy-metaint", std::to_string(kMetaInterval)));
    const auto station =
        RadioStation::make(RadioStation::Fields{.name = "Flood", .streamURLString = server.url("/flood")});

    player->play(*station);
    ASSERT_TRUE(waitFor([&] { return player->playbackStatus() == PlaybackStatus::playing("Flood"); })) << statusTrail();

    // A main thread that is busy elsewhere while thousands of titles arrive.
    const std::size_t sentBefore = titlesSent.load();
    // Waits without pumping the main thread, so every job the player posts for these titles stays
    // queued.
    ASSERT_TRUE(waitUntil([&] { return titlesSent.load() >= sentBefore + 5000; }, kDeadline));
    // Held (not ended) so that what is queued by now is finite.
    paused = true;
    // Drains everything queued in one go; the count is how many jobs ran.
    const std::size_t ran = mainThread.runPending();
    // Other work (buffering, status, a stall and its retry) queues too, the more the slower the
    // machine; one job per title would be at least four times this bound.
    const std::size_t titles = titlesSent.load() - sentBefore;
    // With 5000 titles sent, for example, fewer than 1250 jobs may have run, which holds only if
    // queued title deliveries are merged.
    EXPECT_LT(ran, titles / 4) << "one job per title would be about " << titles;
    // A stall while the main thread was held clears the title; what is shown is one of the station's.
    if (const auto title = player->currentTrackTitle()) {
        EXPECT_TRUE(title->starts_with("Flood - Title ")) << *title;
    }
}

TEST_F(RadioPlayerEndToEnd, HlsStationPublishesItsTimedMetadataTitle)
{
    // Six seconds of AAC, split by makeHlsTestStream into segments that carry the artist and song
    // as timed metadata.
    const auto adts = encodeToneFixture("aac", 6.0);
    ASSERT_FALSE(adts.empty());
    const auto stream = makeHlsTestStream(adts, 3, 2.0, "HLS Artist", "HLS Song");
    // The playlist and each named segment are served as fixed responses under /hls/.
    server.route("/hls/live.m3u8", Response::fixed(stream.playlist, "application/vnd.apple.mpegurl"));
    for (std::size_t index = 0; index < stream.segments.size(); ++index)
        server.route("/hls/" + stream.segments[index], Response::fixed(stream.segmentBodies[index], "audio/aac"));
    const auto station =
        RadioStation::make(RadioStation::Fields{.name = "Timed", .streamURLString = server.url("/hls/live.m3u8")});

    player->play(*station);
    // Waits for the title update first; the playing status only has to have appeared at some
    // point, so it is looked up in the trail afterwards.
    ASSERT_TRUE(waitFor([&] { return player->currentTrackUpdate().has_value(); })) << statusTrail();
    EXPECT_EQ(player->currentTrackUpdate()->title, "HLS Artist - HLS Song");
    EXPECT_EQ(player->currentTrackUpdate()->metadataSource, StationMetadataSource::timed);
    EXPECT_EQ(player->currentMetadataSource(), StationMetadataSource::timed);
    ASSERT_TRUE(waitFor([&] { return sawStatus(PlaybackStatus::playing("Timed")); })) << statusTrail();
}

TEST_F(RadioPlayerEndToEnd, AnUpstreamThatEndsFailsWithoutAnError)
{
    audio = asText(encodeToneFixture("mp3", 2.0));
    // Loops the audio in 4096-byte pieces every 5 ms until endStream is set, then returns true to
    // end the response without an error; a failed write or sleep returns false.
    server.route("/live", Response::stream([&](Writer& writer) {
        for (;;) {
            for (std::size_t offset = 0; offset < audio.size(); offset += 4096) {
                if (endStream)
                    return true;
                if (!writer.write(std::string_view(audio).substr(offset, 4096)) || !writer.sleepFor(5ms))
                    return false;
            }
        }
    }));
    const auto station = RadioStation::make(RadioStation::Fields{.name = "Live", .streamURLString = server.url("/live")});

    player->play(*station);
    ASSERT_TRUE(waitFor([&] { return player->playbackStatus() == PlaybackStatus::playing("Live"); })) << statusTrail();
    // Written by the test thread and read by the server thread, hence atomic.
    endStream = true;
    // A clean end of an endless station is still reported as a failure with this message.
    ASSERT_TRUE(waitFor([&] {
        return player->playbackStatus() == PlaybackStatus::failed("Live", "The stream stopped unexpectedly");
    })) << statusTrail();
    EXPECT_FALSE(player->isPlaying());
}

// No route is registered for /gone.
TEST_F(RadioPlayerEndToEnd, AStationThatIsNotThereFails)
{
    const auto station =
        RadioStation::make(RadioStation::Fields{.name = "Gone", .streamURLString = server.url("/gone")});
    player->play(*station);
    // Only the case is compared, not the message; the station's name stays published after the
    // failure.
    ASSERT_TRUE(waitFor([&] { return !player->isPlaying(); })) << statusTrail();
    EXPECT_EQ(player->playbackStatus().statusCase(), PlaybackStatus::Case::failed) << statusTrail();
    EXPECT_EQ(player->currentStationName(), "Gone");
}

}  // namespace
}  // namespace tovalune::test

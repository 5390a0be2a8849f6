// A station that hangs up comes back by itself: the real radio player (GStreamer with
// fakesink) on a loopback station, driven by the status bar's auto-resume.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "playback/player/radio_player.h"
#include "shell/playback/radio_station_player.h"
#include "shell/tray/status_bar_fixture.h"
#include "support/encoded_audio_fixtures.h"
#include "support/fakesink_radio_player.h"
#include "support/loopback_server.h"
#include "support/wait_until.h"

namespace tovalune::test {
namespace {

using namespace std::chrono_literals;

// Replaces the fixture's fake player with a real radio player that writes to fakesink, wrapped as
// the station player that the controller drives.
class StreamDrop : public StatusBarFixture {
protected:
    StreamDrop()
    {
        radioPlayer = makeFakesinkRadioPlayer(mainThread);
        // Appends each status case name to the trail, so a failed wait prints the sequence of
        // states.
        QObject::connect(radioPlayer.get(), &RadioPlayer::playbackStatusChanged, [this](const PlaybackStatus& status) {
            trail += std::string(caseName(status.statusCase())) + " ";
        });
        stationPlayer = std::make_unique<RadioStationPlayer>(*radioPlayer);
        // The wrapper is handed to the fixture through realPlayer, while stationPlayer keeps
        // ownership of it.
        realPlayer = stationPlayer.get();
    }
    // Tears down in dependency order: the controller goes before the players it was built with,
    // playback stops before the players are freed, and the server stops last.
    ~StreamDrop() override
    {
        if (controller)
            controller->menu().hide();
        controller.reset();
        radioPlayer->stop();
        stationPlayer.reset();
        radioPlayer.reset();
        server.stop();
    }

    // Each poll pumps Qt events and drains the manual main thread, for up to a minute, because the
    // pipeline runs in real time.
    bool waitFor(const std::function<bool()>& condition)
    {
        return waitUntil(pumpQtEvents,
                         [&] {
                             mainThread.runPending();
                             return condition();
                         },
                         60s);
    }
    // Counts as playing only when the status carries the station's name, "Live".
    bool isPlaying() { return radioPlayer->playbackStatus() == PlaybackStatus::playing("Live"); }

    // The statuses seen, for failure messages.
    std::string trail;
    // The encoded tone that the /live route serves in a loop.
    std::string audio;
    // Set by the test to end the response; exchange clears it, so each set causes one hang-up.
    std::atomic<bool> hangUp{false};
    LoopbackServer server;
    std::unique_ptr<RadioPlayer> radioPlayer;
    std::unique_ptr<RadioStationPlayer> stationPlayer;
};

// Plays the looping stream and has the server end it, then checks that the failure schedules a
// retry two seconds out on the manual clock and that advancing the clock plays the station again.
TEST_F(StreamDrop, AStationThatHangsUpPlaysAgainTwoSecondsLater)
{
    // Two seconds of tone encoded as mp3, copied into a string for the route to slice.
    audio = [] {
        const auto bytes = encodeToneFixture("mp3", 2.0);
        return std::string(bytes.begin(), bytes.end());
    }();
    ASSERT_FALSE(audio.empty());
    // Serves the tone in 4096-byte slices 5 ms apart, over and over; the handler returns true once
    // hangUp is seen and false as soon as writing or sleeping fails.
    server.route("/live", Response::stream([this](Writer& writer) {
        for (;;) {
            for (std::size_t offset = 0; offset < audio.size(); offset += 4096) {
                if (hangUp.exchange(false))
                    return true;
                if (!writer.write(std::string_view(audio).substr(offset, 4096)) || !writer.sleepFor(5ms))
                    return false;
            }
        }
    }));
    auto station = addStation("Live", 1, server.url("/live"));
    makeController();

    controller->play(*station);
    ASSERT_TRUE(waitFor([&] { return isPlaying(); })) << trail;
    // Request count before the drop, to tell later whether the player asked for the stream again.
    const std::size_t requests = server.requestCount();

    hangUp = true;
    // The drop counts as seen only once a retry is scheduled and the player has stopped.
    ASSERT_TRUE(waitFor([&] { return controller->autoResume().retryFireAt().has_value() && !radioPlayer->isPlaying(); }))
        << trail;
    EXPECT_EQ(radioPlayer->playbackStatus(), PlaybackStatus::failed("Live", "The stream stopped unexpectedly"));
    // Time left until the retry, measured on the manual clock, which moves only when the test
    // advances it.
    const auto wait = *controller->autoResume().retryFireAt() - mainThread.clock().now();
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(wait), 2s);

    // Advancing exactly the 2 s fires the retry.
    mainThread.advance(2s);
    ASSERT_TRUE(waitFor([&] { return isPlaying(); })) << trail;
    EXPECT_GT(server.requestCount(), requests) << "the station was asked for its stream again";
    EXPECT_EQ(controller->desiredPlaybackStationID(), station->persistentModelID());
    EXPECT_EQ(controller->autoResume().attempt(), 0) << "playing again resets the attempts";
}

} // namespace
} // namespace tovalune::test

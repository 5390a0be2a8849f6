/*
 * Tests how the publisher maps player state to the Now Playing centre's info and playback state,
 * how it derives elapsed time, and how it wires remote commands to handlers. The fake centre keeps
 * the last info and state and lets the test press commands. A press is answered at once, but its
 * handler is queued as a main-thread task that only runs when the test calls runPending.
 * Configuring commands again replaces all targets, and an empty handler leaves its command
 * disabled.
 */
#include "recognition/nowplaying/now_playing_publisher_fixture.h"

#include <chrono>
#include <string>
#include <vector>

namespace tovalune::test {
namespace {

using namespace std::chrono_literals;
using platform::NowPlayingPlaybackState;
using platform::RemoteCommand;

class NowPlayingPublisherTest : public NowPlayingPublisherFixture {};

// The title is the song if one is known, otherwise the station. The artist is the station when a
// song is shown, otherwise "Tovalune". The rate is 1 only while playing.
TEST_F(NowPlayingPublisherTest, ShowsEachPlayerStatusAsTheDisplayExpects)
{
    struct Shown {
        std::string title;
        std::string artist;
        std::string album;
        double rate;
    };
    struct Case {
        const char* label;
        PlaybackStatus status;
        std::optional<std::string> lastStation;
        std::optional<std::string> song;
        std::optional<Shown> shown;
        NowPlayingPlaybackState state;
    };
    // Connecting and failed take the station from the status and ignore lastStationName, as "Old
    // Station" and "Other" show. Stopped uses lastStationName, and with none there is no info and
    // the state is stopped. Failed maps to stopped, but stopped after a station maps to paused.
    const std::vector<Case> cases{
        {"playing a song", PlaybackStatus::playing("Jazz FM"), "Jazz FM", "Miles Davis - So What",
         Shown{"Miles Davis - So What", "Jazz FM", "Live Radio", 1.0}, NowPlayingPlaybackState::playing},
        {"playing, no song", PlaybackStatus::playing("Jazz FM"), "Jazz FM", std::nullopt,
         Shown{"Jazz FM", "Tovalune", "Live Radio", 1.0}, NowPlayingPlaybackState::playing},
        {"connecting", PlaybackStatus::connecting("Jazz FM"), "Old Station", std::nullopt,
         Shown{"Jazz FM", "Tovalune", "Connecting", 0.0}, NowPlayingPlaybackState::paused},
        {"buffering a song", PlaybackStatus::waiting("Jazz FM"), "Jazz FM", "So What",
         Shown{"So What", "Jazz FM", "Buffering", 0.0}, NowPlayingPlaybackState::paused},
        {"failed", PlaybackStatus::failed("Jazz FM", "Invalid stream URL"), "Other", std::nullopt,
         Shown{"Jazz FM", "Tovalune", "Invalid stream URL", 0.0}, NowPlayingPlaybackState::stopped},
        {"stopped after a station", PlaybackStatus::stopped(), "Jazz FM", std::nullopt,
         Shown{"Jazz FM", "Tovalune", "Stopped", 0.0}, NowPlayingPlaybackState::paused},
        {"stopped, never played", PlaybackStatus::stopped(), std::nullopt, std::nullopt, std::nullopt,
         NowPlayingPlaybackState::stopped},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.label);
        player.playbackStatus = entry.status;
        player.lastStationName = entry.lastStation;
        player.currentTrackTitle = entry.song;
        publisher->update();

        EXPECT_EQ(center.playbackState(), entry.state);
        ASSERT_EQ(center.info().has_value(), entry.shown.has_value());
        if (!entry.shown)
            continue;
        const platform::NowPlayingInfo& info = *center.info();
        EXPECT_EQ(info.title, entry.shown->title);
        EXPECT_EQ(info.artist, entry.shown->artist);
        EXPECT_EQ(info.albumTitle, entry.shown->album);
        EXPECT_EQ(info.playbackRate, entry.shown->rate);
        EXPECT_EQ(info.defaultPlaybackRate, 1.0);
        EXPECT_TRUE(info.isLiveStream);
    }
}

TEST_F(NowPlayingPublisherTest, ElapsedTimeCountsFromTheStartAndNeverBelowZero)
{
    play("Jazz FM");
    // The publisher uses the same manual clock, so this is the exact time it reads on update.
    const auto now = mainThread.manualClock().wallNow();
    const struct {
        std::optional<std::chrono::system_clock::time_point> startedAt;
        double elapsed;
    } cases[] = {{now - 90s, 90.0}, {now + 5s, 0.0}, {std::nullopt, 0.0}};
    for (const auto& entry : cases) {
        player.playbackStartedAt = entry.startedAt;
        publisher->update();
        ASSERT_TRUE(center.info());
        EXPECT_DOUBLE_EQ(center.info()->elapsedPlaybackTime, entry.elapsed);
    }
}

TEST_F(NowPlayingPublisherTest, CommandsRunTheirHandlersAsMainThreadTasks)
{
    std::vector<std::string> ran;
    const auto record = [&ran](std::string name) { return [&ran, name] { ran.push_back(name); }; };
    publisher->configureRemoteCommands({record("play"), record("pause"), record("toggle"), record("next"),
                                        record("previous")});

    // Each press reaches the one target that was configured for it.
    for (RemoteCommand command : {RemoteCommand::play, RemoteCommand::pause, RemoteCommand::togglePlayPause,
                                  RemoteCommand::nextTrack, RemoteCommand::previousTrack})
        EXPECT_EQ(center.press(command), 1u);
    // Answered at once; the handlers run afterwards, in order.
    EXPECT_TRUE(ran.empty());
    mainThread.runPending();
    EXPECT_EQ(ran, (std::vector<std::string>{"play", "pause", "toggle", "next", "previous"}));
}

TEST_F(NowPlayingPublisherTest, MissingStationHandlersLeaveNextAndPreviousOff)
{
    int plays = 0;
    // Empty handlers for next and previous leave those commands disabled, so a press on next
    // reaches no target.
    publisher->configureRemoteCommands({[&plays] { ++plays; }, [] {}, [] {}, {}, {}});
    EXPECT_TRUE(center.isCommandEnabled(RemoteCommand::play));
    EXPECT_TRUE(center.isCommandEnabled(RemoteCommand::togglePlayPause));
    EXPECT_FALSE(center.isCommandEnabled(RemoteCommand::nextTrack));
    EXPECT_FALSE(center.isCommandEnabled(RemoteCommand::previousTrack));
    EXPECT_EQ(center.press(RemoteCommand::nextTrack), 0u);
    center.press(RemoteCommand::play);
    mainThread.runPending();
    EXPECT_EQ(plays, 1);
}

TEST_F(NowPlayingPublisherTest, ConfiguringAgainReplacesEveryHandler)
{
    std::vector<std::string> ran;
    const auto record = [&ran](std::string name) { return [&ran, name] { ran.push_back(name); }; };
    publisher->configureRemoteCommands({record("old play"), record("old pause"), record("old toggle"),
                                        record("old next"), record("old previous")});
    // The second configuration replaces the first rather than adding to it. Each command has one
    // target, the old handlers never run, and previous, now empty, has no target and is disabled.
    publisher->configureRemoteCommands({record("play"), record("pause"), record("toggle"), record("next"), {}});

    for (RemoteCommand command : {RemoteCommand::play, RemoteCommand::pause, RemoteCommand::togglePlayPause,
                                  RemoteCommand::nextTrack})
        EXPECT_EQ(center.targetCount(command), 1u);
    EXPECT_EQ(center.targetCount(RemoteCommand::previousTrack), 0u);
    EXPECT_FALSE(center.isCommandEnabled(RemoteCommand::previousTrack));
    for (RemoteCommand command : {RemoteCommand::play, RemoteCommand::pause, RemoteCommand::togglePlayPause,
                                  RemoteCommand::nextTrack, RemoteCommand::previousTrack})
        center.press(command);
    mainThread.runPending();
    EXPECT_EQ(ran, (std::vector<std::string>{"play", "pause", "toggle", "next"}));
}

} // namespace
} // namespace tovalune::test

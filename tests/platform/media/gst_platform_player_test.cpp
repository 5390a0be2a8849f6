/*
 * Runs GstPlatformPlayer against a loopback HTTP server that serves generated MP3 tones, with
 * fakesink or a named sink as the output. Player callbacks reach the test only when the
 * ManualMainThread runs its pending work, and waitFor does that on every poll. So each assertion
 * reads Recorder state that changes only inside those runs. Recorder turns each observer callback
 * into a "kind:case" string in arrival order, so tests can check whether an event happened and
 * also the order of events. The last two tests call timedMetadataFromTags and audioSinkDescription
 * directly, without a player.
 */
#include <gtest/gtest.h>

#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "concurrency/manual_main_thread.h"
#include "platform/media/gst_platform_player.h"
#include "platform/media/pipeline_message.h"
#include "support/encoded_audio_fixtures.h"
#include "support/loopback_server.h"
#include "support/paced_station.h"
#include "support/wait_until.h"

namespace tovalune::platform {
namespace {

using namespace std::chrono_literals;

// One bound for every wait below; the seconds literal converts exactly to milliseconds.
constexpr std::chrono::milliseconds kDeadline = 60s;

std::string asText(const std::vector<std::uint8_t>& bytes)
{
    // Generators take string_view slices of the fixture, so the bytes are kept as a string.
    return std::string(bytes.begin(), bytes.end());
}

// A version 3 ID3 tag with text frames (UTF-8 is written as Latin-1 here: ASCII only).
std::string id3v2Tag(const std::vector<std::pair<std::string, std::string>>& frames)
{
    // Each frame is a 4-byte identifier, a 4-byte big-endian size, two zero flag bytes, then the
    // content; "Tag Song" gives 9 content bytes, so the size bytes are 00 00 00 09.
    std::string body;
    for (const auto& [identifier, text] : frames) {
        // The leading zero byte is the frame's text-encoding byte (Latin-1), counted in the frame
        // size.
        const std::string content = std::string(1, '\0') + text;
        body += identifier;
        for (int shift : {24, 16, 8, 0})
            body += char((content.size() >> shift) & 0xFF);
        body += std::string(2, '\0');
        body += content;
    }
    std::string tag = "ID3";
    // Major version 3, revision 0, then a zero flags byte; the 4 size bytes follow to make a
    // 10-byte header.
    tag += std::string{'\3', '\0', '\0'};
    // The tag size is synchsafe, 7 bits per byte with the top bit clear: a 200-byte body gives 00
    // 00 01 48.
    for (int shift : {21, 14, 7, 0})
        tag += char((body.size() >> shift) & 0x7F);
    return tag + body;
}

// Records what the player reports, in order.
class Recorder {
public:
    // Each lambda captures this, so the Recorder must outlive the subscription that holds the
    // observer; every test declares its subscription after its recorder.
    PlatformPlayerObserver observer()
    {
        PlatformPlayerObserver observer;
        observer.onTimeControlStatus = [this](TimeControlStatus status) {
            events.push_back("time:" + std::string(caseName(status)));
        };
        observer.onItemStatus = [this](PlayerItemStatus status) {
            events.push_back("item:" + std::string(caseName(status)));
        };
        observer.onPlaybackStalled = [this] { events.push_back("stalled"); };
        observer.onFailedToPlayToEnd = [this](const std::optional<std::string>& error) {
            events.push_back("failedToPlayToEnd:" + error.value_or("-"));
        };
        observer.onTimedMetadata = [this](const std::vector<TimedMetadataGroup>& groups) {
            for (const auto& group : groups)
                metadata.push_back(group);
        };
        return observer;
    }

    // Exact string match over every event so far, including case names such as "time:playing".
    bool saw(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }

    std::vector<std::string> events;
    std::vector<TimedMetadataGroup> metadata;
};

// Threads whose name ends in "PlatformPlayer": the players' state-change queues, and
// the threads GStreamer elements start from them (an HTTP source's session thread). A
// pipeline that is never released keeps its session thread forever.
int platformPlayerThreads()
{
    // Linux keeps at most 15 characters of a thread name in comm, and the 14-character suffix
    // fits; other threads of the process are not counted.
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream file(task.path() / "comm");
        std::string name;
        std::getline(file, name);
        if (name.ends_with("PlatformPlayer"))
            ++count;
    }
    return count;
}

class GstPlatformPlayerTest : public ::testing::Test {
protected:
    // GStreamer must be initialised before any player or element in the suite is built.
    static void SetUpTestSuite() { gst_init(nullptr, nullptr); }

    std::unique_ptr<GstPlatformPlayer> makePlayer(const std::string& url, const std::string& sink = "fakesink")
    {
        // Default options; the sink string is passed through as the output element description.
        return std::make_unique<GstPlatformPlayer>(mainThread, url, PlatformPlayerOptions{}, sink);
    }

    bool waitFor(const std::function<bool()>& condition)
    {
        // Runs queued main-thread work before each check, so callbacks queued since the last poll
        // are delivered before the condition is read; false once kDeadline passes.
        return test::waitUntil(
            [&] {
                mainThread.runPending();
                return condition();
            },
            kDeadline);
    }

    // Declared first, so it is destroyed last, after the server has stopped.
    ManualMainThread mainThread;
    // Read by the server's generators: declared before the server, so they outlive it.
    std::string audio;
    // Written by the test thread and read by the server's generator thread, hence atomic.
    std::atomic<bool> endStream{false};
    test::LoopbackServer server;
    // Destroyed before the server and the shared audio.
    Recorder recorder;
};

TEST_F(GstPlatformPlayerTest, PlaysALiveStreamAndFailsToPlayToTheEndWhenItEnds)
{
    audio = asText(test::encodeToneFixture("mp3", 2.0));
    ASSERT_FALSE(audio.empty());
    // Repeats the 2 s tone forever in 4096-byte chunks 5 ms apart; returning true once endStream
    // is set ends the response, and returning false stops when a write or sleep fails.
    server.route("/live.mp3", test::Response::stream([&](test::Writer& writer) {
        for (;;) {
            for (std::size_t offset = 0; offset < audio.size(); offset += 4096) {
                if (endStream)
                    return true;
                if (!writer.write(std::string_view(audio).substr(offset, 4096)) || !writer.sleepFor(5ms))
                    return false;
            }
        }
    }));

    auto player = makePlayer(server.url("/live.mp3"));
    auto subscription = player->observe(recorder.observer());
    // Subscribing reports the current state at once: paused, and an item status that is not known
    // yet.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"time:paused", "item:unknown"}));
    player->play();
    ASSERT_TRUE(waitFor([&] { return recorder.saw("time:playing"); })) << ::testing::PrintToString(recorder.events);
    EXPECT_TRUE(recorder.saw("item:readyToPlay"));
    EXPECT_EQ(player->itemStatus(), PlayerItemStatus::readyToPlay);
    // The first event after play, before any buffering finished.
    EXPECT_EQ(recorder.events.at(2), "time:waitingToPlay");

    // The generator sees the flag at its next chunk boundary and ends the stream.
    endStream = true;
    // A radio stream is live: its end is the station hanging up, reported without an error.
    ASSERT_TRUE(waitFor([&] { return recorder.saw("failedToPlayToEnd:-"); }))
        << ::testing::PrintToString(recorder.events);
    EXPECT_FALSE(recorder.saw("item:failed"));
}

TEST_F(GstPlatformPlayerTest, APacedStationKeepsPlayingOnAnOutputWithoutAClock)
{
    // fakesink without sync plays what arrives at once; a station that sends in real time
    // must not turn that into one stall after another.
    audio = asText(test::encodeToneFixture("mp3", 2.0));
    auto progress = std::make_shared<test::PacedStationProgress>();
    // Sends at 16,000 bytes per second after a one-second burst.
    server.route("/paced.mp3",
                 test::pacedStation({.audio = audio, .bytesPerSecond = 16'000, .burst = 1000ms}, progress));

    auto player = makePlayer(server.url("/paced.mp3"), "fakesink");
    auto subscription = player->observe(recorder.observer());
    player->play();
    ASSERT_TRUE(waitFor([&] { return recorder.saw("time:playing"); })) << ::testing::PrintToString(recorder.events);
    // Bytes sent when playback began; 32,000 more at 16,000 bytes per second is two seconds.
    const std::size_t playingFrom = progress->audioBytes;
    // Two seconds of the station in real time.
    ASSERT_TRUE(waitFor([&] { return progress->audioBytes >= playingFrom + 32'000; }));
    // Delivers callbacks queued after the last poll, so a late stall would still be seen.
    mainThread.runPending();
    EXPECT_FALSE(recorder.saw("stalled")) << ::testing::PrintToString(recorder.events);
    EXPECT_EQ(player->timeControlStatus(), TimeControlStatus::playing);
}

TEST_F(GstPlatformPlayerTest, APacedStationThatFallsSilentStallsOnceAndRecovers)
{
    // A station sending exactly its bit rate, silent for 5 s once it sent 4 s. The player
    // starts with half to all of its 2 s buffer in, depending on how steady the arrival
    // looked (a busy machine makes it look slower), and plays what it holds on through a
    // silence: only one longer than all the station sent before it is sure to empty it.
    // 4 s: even a start on a full buffer comes before the silence.
    audio = asText(test::encodeToneFixture("mp3", 2.0));
    auto progress = std::make_shared<test::PacedStationProgress>();
    server.route("/paced.mp3", test::pacedStation({.audio = audio,
                                                   .bytesPerSecond = 16'000,
                                                   .pauseAfter = 4000ms,
                                                   .pauseFor = 5000ms},
                                                  progress));

    // A 2 s forward buffer and a sink with sync=true, so the output plays at clock rate and a
    // silence can drain it.
    auto player = std::make_unique<GstPlatformPlayer>(mainThread, server.url("/paced.mp3"),
                                                      PlatformPlayerOptions{.forwardBufferDuration = 2000ms},
                                                      "fakesink sync=true");
    auto subscription = player->observe(recorder.observer());
    player->play();
    ASSERT_TRUE(waitFor([&] { return recorder.saw("stalled"); })) << ::testing::PrintToString(recorder.events);
    // The last event being time:playing means the stall has ended.
    ASSERT_TRUE(waitFor([&] { return recorder.events.back() == "time:playing"; }))
        << ::testing::PrintToString(recorder.events);
    const std::size_t recoveredAt = progress->audioBytes;
    // A second of the station after it recovered.
    ASSERT_TRUE(waitFor([&] { return progress->audioBytes >= recoveredAt + 16'000; }));
    mainThread.runPending();
    // Exactly one stall over the silence and the second after it.
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "stalled"), 1)
        << ::testing::PrintToString(recorder.events);
    EXPECT_EQ(player->timeControlStatus(), TimeControlStatus::playing);
    EXPECT_FALSE(recorder.saw("failedToPlayToEnd:-"));
}

TEST_F(GstPlatformPlayerTest, ReleasedPlayersLeaveNoPipelineBehind)
{
    // Earlier players of this process finish their teardown first.
    ASSERT_TRUE(test::waitUntil([] { return platformPlayerThreads() == 0; }, kDeadline));
    audio = asText(test::encodeToneFixture("mp3", 2.0));
    server.route("/short.mp3", test::Response::closeDelimited(audio, "audio/mpeg"));
    // Each round's recorder, player and subscription are destroyed at the end of the iteration,
    // subscription first.
    for (int round = 0; round < 3; ++round) {
        Recorder events;
        auto player = makePlayer(server.url("/short.mp3"));
        auto subscription = player->observe(events.observer());
        player->play();
        ASSERT_TRUE(waitFor([&] { return events.saw("item:readyToPlay"); }));
    }
    // A player created and released without ever playing must also leave no threads.
    auto neverPlayed = makePlayer(server.url("/short.mp3"));
    neverPlayed.reset();
    // On failure the message shows how many threads remain.
    EXPECT_TRUE(test::waitUntil([] { return platformPlayerThreads() == 0; }, kDeadline)) << platformPlayerThreads();
}

TEST_F(GstPlatformPlayerTest, AMissingStreamFailsTheItem)
{
    // Nothing is routed at this path.
    auto player = makePlayer(server.url("/missing.mp3"));
    auto subscription = player->observe(recorder.observer());
    player->play();
    ASSERT_TRUE(waitFor([&] { return recorder.saw("item:failed"); })) << ::testing::PrintToString(recorder.events);
    // The optional description must be set, and it must not be empty.
    ASSERT_TRUE(player->itemErrorDescription());
    EXPECT_FALSE(player->itemErrorDescription()->empty());
    EXPECT_FALSE(recorder.saw("item:readyToPlay"));
}

TEST_F(GstPlatformPlayerTest, AnUnusableAudioSinkFailsTheItemAtOnce)
{
    // The sink element cannot be made, so the player fails while it is being constructed.
    auto player = makePlayer(server.url("/any.mp3"), "no-such-audio-sink-element");
    auto subscription = player->observe(recorder.observer());
    // Subscription reports the failure at once, with no waiting.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"time:paused", "item:failed"}));
    EXPECT_TRUE(player->itemErrorDescription()->find("no-such-audio-sink-element") != std::string::npos);
    player->play();
    mainThread.runPending();
    // After a failed item, play and running pending work add no events.
    EXPECT_EQ(recorder.events.size(), 2u);
}

TEST_F(GstPlatformPlayerTest, TitleAndArtistTagsBecomeTimedMetadata)
{
    audio = asText(test::encodeToneFixture("mp3", 2.0));
    // Genre and publisher frames are included so that the test can show they are dropped.
    const std::string tag =
        id3v2Tag({{"TIT2", "Tag Song"}, {"TPE1", "Tag Artist"}, {"TCON", "Jazz"}, {"TPUB", "Station Inc"}});
    server.route("/tagged.mp3", test::Response::closeDelimited(tag + audio, "audio/mpeg"));

    auto player = makePlayer(server.url("/tagged.mp3"));
    auto subscription = player->observe(recorder.observer());
    player->play();
    ASSERT_TRUE(waitFor([&] { return !recorder.metadata.empty(); })) << ::testing::PrintToString(recorder.events);
    const auto& items = recorder.metadata.front().items;
    // Only title and artist come through.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].commonKey, "title");
    EXPECT_EQ(items[0].stringValue, "Tag Song");
    EXPECT_EQ(items[1].commonKey, "artist");
    EXPECT_EQ(items[1].stringValue, "Tag Artist");
}

TEST(PipelineMessage, OnlyTitleAndArtistTagsPass)
{
    // No fixture here, so GStreamer is initialised directly.
    gst_init(nullptr, nullptr);
    GstTagList* tags = gst_tag_list_new(GST_TAG_GENRE, "Jazz", GST_TAG_ORGANIZATION, "Station Name",
                                        GST_TAG_AUDIO_CODEC, "MPEG-1 Layer 3 (MP3)", GST_TAG_BITRATE, 128000u,
                                        GST_TAG_HOMEPAGE, "http://station.example", nullptr);
    // A list without a title or an artist yields no group.
    EXPECT_EQ(timedMetadataFromTags(tags), std::nullopt);
    // Artist is added before title, yet the group below lists title first.
    gst_tag_list_add(tags, GST_TAG_MERGE_APPEND, GST_TAG_ARTIST, "Artist", GST_TAG_TITLE, "Song", nullptr);
    const auto group = timedMetadataFromTags(tags);
    // The group is read after the list is released, so it must own its strings.
    gst_tag_list_unref(tags);
    ASSERT_TRUE(group);
    ASSERT_EQ(group->items.size(), 2u);
    EXPECT_EQ(group->items[0].commonKey, "title");
    // The item's value is a variant holding a std::string.
    EXPECT_EQ(group->items[0].value, (decltype(group->items[0].value)(std::string("Song"))));
    EXPECT_EQ(group->items[1].commonKey, "artist");
    EXPECT_EQ(group->items[1].stringValue, "Artist");
}

TEST(GstPlatformPlayerSink, ComesFromTheEnvironment)
{
    // The variable is saved so that it can be restored at the end; if it was not set, it stays
    // unset.
    const char* saved = std::getenv(kAudioSinkVariable);
    const std::string savedValue = saved ? saved : "";
    setenv(kAudioSinkVariable, "fakesink sync=true", 1);
    EXPECT_EQ(audioSinkDescription(), "fakesink sync=true");
    // An empty value falls back to the default, the same as an unset one.
    setenv(kAudioSinkVariable, "", 1);
    EXPECT_EQ(audioSinkDescription(), "autoaudiosink");
    unsetenv(kAudioSinkVariable);
    EXPECT_EQ(audioSinkDescription(), "autoaudiosink");
    if (saved)
        setenv(kAudioSinkVariable, savedValue.c_str(), 1);
}

}  // namespace
}  // namespace tovalune::platform

// Recording end to end: loopback stations, the real proxy and player (fakesink), a recording
// folder in a temporary directory, the recorder's default validator, and the files decoded back.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "concurrency/manual_main_thread.h"
#include "library/radio_station.h"
#include "platform/settings/user_defaults.h"
#include "recording/broadcast_recorder.h"
#include "support/encoded_audio_fixtures.h"
#include "support/fake_notification_center.h"
#include "support/fakesink_radio_player.h"
#include "support/loopback_server.h"
#include "decoded_seconds.h"
#include "folder_listing.h"
#include "settled_recording.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tovalune::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Each waitFor polls for up to this long before the expectation fails; the stream, the pipeline
// and the file work all run in real time.
constexpr std::chrono::milliseconds kDeadline = 60s;
// Length of every encoded fixture, used to turn byte counts into seconds: a fixture of N bytes
// carries N / 30 bytes per second.
constexpr double kFixtureSeconds = 30.0;
// Written every tick: real time, so the recording's length follows the clock.
constexpr auto kPacingTick = 100ms;

// One parameter row: the extension the recorder must offer as available, and the Content-Type the
// loopback station answers with.
struct Format {
    std::string extension;
    std::string contentType;
};

class RecordingEndToEnd : public ::testing::TestWithParam<Format> {
protected:
    // The notifier setting is switched on and the fake center answers at once, so save and failure
    // notifications reach center.requests; the temporary folder is then chosen as the destination,
    // and std::nullopt there means no error.
    RecordingEndToEnd()
    {
        center.answersAtOnce = true;
        defaults->set(RecordingNotifier::kSettingKey, true);
        BroadcastRecorder::Services recording;
        recording.notificationCenter = &center;
        recording.defaults = defaults;
        player = makeFakesinkRadioPlayer(mainThread, std::move(recording));
        EXPECT_EQ(recorder().destinationStore().chooseDirectory(folder.path()), std::nullopt);
    }

    // The player is stopped and released before the server stops, so the reader of the stream goes
    // before its source does.
    ~RecordingEndToEnd() override
    {
        if (player)
            player->stop();
        player.reset();
        server.stop();
    }

    BroadcastRecorder& recorder() { return player->broadcastRecorder(); }

    // Each poll first runs what is pending on the manual main thread, so work posted there has run
    // before the condition is read.
    bool waitFor(const std::function<bool()>& condition)
    {
        return waitUntil(
            [&] {
                mainThread.runPending();
                return condition();
            },
            kDeadline);
    }

    // A live station sending `audio` at the pace of its playback; it ends when `endStream` is set.
    void serveLive(const std::string& path, const std::vector<std::uint8_t>& encoded, const std::string& contentType)
    {
        // Copied into the member because the generator below captures this and reads audio for as
        // long as the stream runs.
        audio.assign(encoded.begin(), encoded.end());
        // Bytes per tick follow the fixture's rate: for a 480,000-byte fixture, 480,000 / 30 =
        // 16,000 bytes a second, times 0.1 s = 1,600 bytes each tick. The floor of 1 keeps offset
        // moving for a tiny fixture.
        const std::size_t perTick = std::max<std::size_t>(
            1, std::size_t(double(audio.size()) / kFixtureSeconds * std::chrono::duration<double>(kPacingTick).count()));
        server.route(path, Response::stream(
                               [this, perTick](Writer& writer) {
                                   // Returning true ends the response normally, either after the
                                   // last chunk or when endStream is set; returning false means a
                                   // write or the pacing sleep failed.
                                   for (std::size_t offset = 0; offset < audio.size(); offset += perTick) {
                                       if (endStream)
                                           return true;
                                       if (!writer.write(std::string_view(audio).substr(offset, perTick)) ||
                                           !writer.sleepFor(kPacingTick))
                                           return false;
                                   }
                                   return true;
                               },
                               contentType));
    }

    // bytesWritten belongs to the capture's queue, so it is read inside queue().sync; with no
    // session the count is 0.
    std::uint64_t bytesRecorded()
    {
        auto& capture = recorder().capture();
        return capture.queue().sync([&] { return capture.hasSession() ? capture.session()->bytesWritten : 0; });
    }

    // Starts a recording once the format is known, records about `seconds` of audio, and stops.
    std::optional<std::filesystem::path> record(const std::string& extension, double seconds,
                                                double* elapsedSeconds)
    {
        // Starting before the format is known would be refused, so this waits until availability
        // names exactly this extension.
        EXPECT_TRUE(waitFor([&] { return recorder().availability() == BroadcastRecordingAvailability::available(extension); }))
            << recorder().availability().reason();
        const auto began = Clock::now();
        EXPECT_TRUE(recorder().start("Tone FM", std::chrono::system_clock::now()))
            << recorder().state().message();
        // The same rate as the server's pacing: 2 seconds of a 480,000-byte fixture is 480,000 /
        // 30 × 2 = 32,000 bytes.
        const auto target = std::uint64_t(double(audio.size()) / kFixtureSeconds * seconds);
        EXPECT_TRUE(waitFor([&] { return bytesRecorded() >= target; }));
        // Yields the saved file's path, or nothing when no file was saved.
        auto saved = test::stopAndSettle(recorder(), mainThread);
        *elapsedSeconds = std::chrono::duration<double>(Clock::now() - began).count();
        return saved;
    }

    std::vector<std::filesystem::path> filesInFolder() const { return test::filesIn(folder.path()); }

    ManualMainThread mainThread;
    FakeNotificationCenter center;
    std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory(mainThread);
    TempDir folder{"tovalune-recordings"};
    // Read by the server's generators: declared before the server, so they outlive it.
    std::string audio;
    // Set by a test to make the generator return true on its next tick, so the station ends while
    // the player is still listening.
    std::atomic<bool> endStream{false};
    // Declared after audio and endStream and destroyed before them, so no generator outlives what
    // it reads.
    LoopbackServer server;
    // Declared last and so destroyed first; the destructor also stops and resets it explicitly.
    std::unique_ptr<RadioPlayer> player;
};

TEST_P(RecordingEndToEnd, AStationIsRecordedIntoAPlayableFile)
{
    const Format format = GetParam();
    const auto encoded = encodeToneFixture(format.extension, kFixtureSeconds);
    ASSERT_FALSE(encoded.empty());
    serveLive("/live", encoded, format.contentType);
    const auto station =
        RadioStation::make(RadioStation::Fields{.name = "Tone FM", .streamURLString = server.url("/live")});
    player->play(*station);

    double elapsed = 0;
    const auto saved = record(format.extension, 2.0, &elapsed);
    ASSERT_TRUE(saved) << recorder().state().message();
    EXPECT_EQ(saved->parent_path(), folder.path());
    // The name begins with the station name and an em dash; the rest of the name is covered by the
    // file-name tests.
    EXPECT_TRUE(saved->filename().string().starts_with("Tone FM \u2014 "));
    EXPECT_TRUE(saved->filename().string().ends_with("." + format.extension));
    // Exactly one file: no partial file is left beside the saved one.
    EXPECT_EQ(filesInFolder(), std::vector{*saved});
    EXPECT_TRUE(defaultRecordingValidator(*saved, format.extension));
    const double seconds = decodedSeconds(*saved, format.extension);
    // Two seconds were requested, so at least 0.8 s must decode; at most, the measured time plus
    // 1.5 s of slack.
    EXPECT_GE(seconds, 0.8);
    EXPECT_LE(seconds, elapsed + 1.5);

    ASSERT_FALSE(center.requests.empty());
    // The last notification announces the save and carries the saved file's name.
    EXPECT_EQ(center.requests.back().title, "Recording Saved");
    EXPECT_EQ(center.requests.back().userInfo.recordingFilename, saved->filename().string());
}

// The same fixture under its own name, for a test that does not use the format parameter.
class RecordingWithPlayback : public RecordingEndToEnd {};

// Each format runs as its own case, named after its extension, for example
// Formats/RecordingEndToEnd.AStationIsRecordedIntoAPlayableFile/mp3.
INSTANTIATE_TEST_SUITE_P(Formats, RecordingEndToEnd,
                         ::testing::Values(Format{"mp3", "audio/mpeg"}, Format{"opus", "audio/ogg"},
                                           Format{"aac", "audio/aac"}, Format{"ogg", "application/ogg"}),
                         [](const auto& info) { return info.param.extension; });

// A transport stream cut at packet boundaries into one-second segments.
std::vector<std::string> transportStreamSegments(const std::vector<std::uint8_t>& encoded)
{
    constexpr std::size_t kPacketBytes = 188;
    // One second of bytes, rounded up to the next whole 188-byte packet: 564,000 / 30 = 18,800, /
    // 188 = 100, + 1 = 101 packets = 18,988 bytes. The last segment holds whatever remains.
    const std::size_t segmentBytes = (encoded.size() / std::size_t(kFixtureSeconds) / kPacketBytes + 1) * kPacketBytes;
    const std::string bytes(encoded.begin(), encoded.end());
    std::vector<std::string> segments;
    for (std::size_t offset = 0; offset < bytes.size(); offset += segmentBytes)
        segments.push_back(bytes.substr(offset, segmentBytes));
    return segments;
}

// A fragmented MP4 file as HLS: the boxes before the first fragment initialise, then each
// fragment (moof and mdat) is a segment.
std::pair<std::string, std::vector<std::string>> mp4Segments(const std::vector<std::uint8_t>& encoded)
{
    const std::string bytes(encoded.begin(), encoded.end());
    std::string initialization;
    std::vector<std::string> segments;
    // Each box begins with a big-endian 32-bit size and a 4-byte type. A size below 8 stops the
    // walk, and so does a tail shorter than a box header.
    for (std::size_t offset = 0; offset + 8 <= bytes.size();) {
        const std::size_t size = (std::size_t(encoded[offset]) << 24) | (std::size_t(encoded[offset + 1]) << 16) |
                                 (std::size_t(encoded[offset + 2]) << 8) | std::size_t(encoded[offset + 3]);
        if (size < 8)
            break;
        const std::string box = bytes.substr(offset, size);
        const std::string type = bytes.substr(offset + 4, 4);
        // A moof opens a new segment. Boxes seen before the first moof go to initialization, and
        // later boxes such as mdat join the current segment.
        if (type == "moof")
            segments.push_back(box);
        else if (segments.empty())
            initialization += box;
        else
            segments.back() += box;
        offset += size;
    }
    return {initialization, segments};
}

class HlsRecording : public RecordingEndToEnd {
protected:
    // A closed playlist of one-second segments; `initialization` becomes its map when set.
    void serveHls(const std::vector<std::string>& segments, const std::string& contentType,
                  const std::string& initialization = {})
    {
        // A target duration of 1 matches the one-second segments this playlist lists.
        std::string playlist = "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n";
        if (!initialization.empty()) {
            // The map line appears only for fragmented MP4; transport stream segments need no
            // initialization.
            playlist += "#EXT-X-MAP:URI=\"init.mp4\"\n";
            server.route("/hls/init.mp4", Response::fixed(initialization, contentType));
        }
        for (std::size_t index = 0; index < segments.size(); ++index) {
            const std::string name = "segment" + std::to_string(index);
            playlist += "#EXTINF:1.0,\n" + name + "\n";
            server.route("/hls/" + name, Response::fixed(segments[index], contentType));
        }
        // ENDLIST closes the playlist, so the whole stream is listed at once.
        playlist += "#EXT-X-ENDLIST\n";
        server.route("/hls/live.m3u8", Response::fixed(playlist, "application/vnd.apple.mpegurl"));
        player->play(*RadioStation::make(
            RadioStation::Fields{.name = "Tone FM", .streamURLString = server.url("/hls/live.m3u8")}));
    }

    void expectRecorded(const std::string& extension)
    {
        double elapsed = 0;
        // Three seconds are recorded, and at least 0.8 s must decode back; there is no upper bound
        // here.
        const auto saved = record(extension, 3.0, &elapsed);
        ASSERT_TRUE(saved) << recorder().state().message();
        EXPECT_TRUE(defaultRecordingValidator(*saved, extension));
        EXPECT_GE(decodedSeconds(*saved, extension), 0.8);
    }
};

TEST_F(HlsRecording, TransportStreamSegments)
{
    const auto encoded = encodeToneFixture("ts", kFixtureSeconds);
    ASSERT_FALSE(encoded.empty());
    // The HLS routes serve segments rather than audio, but record() still derives its byte target
    // from audio.size().
    audio.assign(encoded.begin(), encoded.end());
    serveHls(transportStreamSegments(encoded), "video/mp2t");
    expectRecorded("ts");
}

TEST_F(HlsRecording, FragmentedMp4Segments)
{
    const auto encoded = encodeToneFixture("mp4", kFixtureSeconds);
    ASSERT_FALSE(encoded.empty());
    audio.assign(encoded.begin(), encoded.end());
    const auto [initialization, segments] = mp4Segments(encoded);
    // Guards the fixture itself: without fragments, every box would fall into initialization and
    // no segments would be served.
    ASSERT_GT(segments.size(), 10u);
    serveHls(segments, "audio/mp4", initialization);
    expectRecorded("mp4");
}

TEST_F(RecordingWithPlayback, StoppingPlaybackSavesAndAFailureKeepsTheAudioSoFar)
{
    const auto encoded = encodeToneFixture("mp3", kFixtureSeconds);
    ASSERT_FALSE(encoded.empty());
    serveLive("/live", encoded, "audio/mpeg");
    const auto station =
        RadioStation::make(RadioStation::Fields{.name = "Tone FM", .streamURLString = server.url("/live")});

    // Quitting stops the player, which saves the recording.
    player->play(*station);
    ASSERT_TRUE(waitFor([&] { return recorder().availability().isAvailable(); }));
    ASSERT_TRUE(recorder().start("Tone FM", std::chrono::system_clock::now()));
    // Waits until about 20,000 bytes are on disk before either phase ends the recording.
    ASSERT_TRUE(waitFor([&] { return bytesRecorded() >= 20'000; }));
    player->stop();
    // Stopping playback completes the recording without an explicit stop on the recorder.
    ASSERT_TRUE(waitFor([&] { return recorder().state().stateCase() == BroadcastRecordingState::Case::completed; }))
        << recorder().state().message();
    EXPECT_EQ(filesInFolder(), std::vector{recorder().state().file()});

    // The station ends while recording: the failure is announced and the audio so far kept.
    std::filesystem::remove(recorder().state().file());
    player->play(*station);
    ASSERT_TRUE(waitFor([&] { return recorder().availability().isAvailable(); }));
    ASSERT_TRUE(recorder().start("Tone FM", std::chrono::system_clock::now()));
    ASSERT_TRUE(waitFor([&] { return bytesRecorded() >= 20'000; }));
    // The server ends the stream, playback fails, and the recorder must fail too while keeping
    // what it had written.
    endStream = true;
    ASSERT_TRUE(waitFor([&] { return recorder().state().stateCase() == BroadcastRecordingState::Case::failed; }));
    EXPECT_TRUE(recorder().state().message().starts_with("Recording stopped because playback failed: "))
        << recorder().state().message();
    ASSERT_TRUE(recorder().lastCompletedURL());
    const auto kept = *recorder().lastCompletedURL();
    EXPECT_EQ(filesInFolder(), std::vector{kept});
    // Requires at least one second of audio to decode back from the kept file.
    EXPECT_GE(decodedSeconds(kept, "mp3"), 1.0);
    EXPECT_EQ(center.requests.back().title, "Recording Stopped");
    // The failure notification quotes the state message and names the kept file in curly quotes.
    EXPECT_EQ(center.requests.back().body, "Tone FM: " + recorder().state().message() +
                                               ". The audio recorded so far was saved as \u201C" +
                                               kept.filename().string() + "\u201D.");
    EXPECT_EQ(center.requests.back().userInfo.recordingFilename, kept.filename().string());
}

}  // namespace
}  // namespace tovalune::test

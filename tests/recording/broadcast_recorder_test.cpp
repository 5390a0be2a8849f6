/*
 * Tests BroadcastRecorder end to end on a main thread that the test drains by hand, with a
 * temporary folder, a fake notification center and in-memory defaults. playStream resets the
 * capture for a stream generation and gives it a first response on the capture's own queue, then
 * drains the main thread so the availability report reaches the recorder. feed pushes synthetic
 * MP3 bytes on connection 1. Stops and aborts run through the settle helpers, after which each
 * test checks the recorder state, the files left in the folder, the posted notification requests
 * and the fallback messages. Fallbacks are queued to the main thread, so they appear only after
 * runPending.
 */
#include <gtest/gtest.h>

#include "concurrency/manual_main_thread.h"
#include "library/log/app_log.h"
#include "platform/logsink/memory_log_sink.h"
#include "platform/settings/user_defaults.h"
#include "recording/broadcast_recorder.h"
#include "support/fake_notification_center.h"
#include "support/synthetic_audio_frames.h"
#include "folder_listing.h"
#include "settled_recording.h"
#include "support/temp_dir.h"

namespace tovalune {
namespace {

using Kind = stream::StreamCaptureResourceKind;

// Every test starts with recording notifications on and a fake center that completes each post
// inside the call. That lets a test read center.requests right after start or stop.
class RecorderTest : public ::testing::Test {
protected:
    RecorderTest()
    {
        center.answersAtOnce = true;
        // Notifications are on unless a test removes the key or sets it to false; both count as
        // off.
        defaults->set(RecordingNotifier::kSettingKey, true);
        recorder = makeRecorder(folder.path());
    }

    // Builds a recorder for the given folder. Its validator accepts every finished file, so
    // whether a file is kept depends only on the capture. Its fallback records only the message
    // text into the shared fallbacks list, so recorders replaced during a test still report there.
    std::unique_ptr<BroadcastRecorder> makeRecorder(std::filesystem::path recordings)
    {
        BroadcastRecorder::Services services;
        services.notificationCenter = &center;
        services.defaults = defaults;
        services.fixedFolder = std::move(recordings);
        services.validator = [](const std::filesystem::path&, std::string_view, const StopRequest&) { return true; };
        auto made = std::make_unique<BroadcastRecorder>(mainThread, std::move(services));
        made->setOnFailureFallback([this](const std::string& message, const std::optional<std::filesystem::path>&) {
            fallbacks.push_back(message);
        });
        return made;
    }

    // A new stream of generation `generation` whose first connection answered `contentType`.
    void playStream(std::int64_t generation, const std::string& contentType = "audio/mpeg")
    {
        // The generation is set on the recorder before the capture is reset. That way the
        // availability report tagged with this generation still matches the current stream when it
        // reaches the main thread; a report for an older generation is ignored.
        recorder->setStreamGeneration(generation);
        auto& capture = recorder->capture();
        // sync blocks until the reset and the response have run on the capture queue. Their report
        // is therefore already queued for the main thread when runPending drains it.
        capture.queue().sync([&] {
            capture.reset(generation);
            // Connection 1 is the connection that feed sends on, so fed bytes belong to this
            // response.
            capture.handleResponse(contentType, Kind::continuous, 1, generation);
        });
        mainThread.runPending();
    }

    // Always feeds connection 1. Callers pass the generation of the stream they played so the
    // bytes are not dropped as stale.
    void feed(std::size_t byteCount, std::int64_t generation = 1)
    {
        recorder->capture().receive(test::syntheticMp3Frames(byteCount, 0x42), 1, generation);
    }

    std::vector<std::filesystem::path> filesInFolder() const { return test::filesIn(folder.path()); }

    ManualMainThread mainThread;
    test::FakeNotificationCenter center;
    std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory(mainThread);
    test::TempDir folder{"tovalune-recorder"};
    std::vector<std::string> fallbacks;
    std::unique_ptr<BroadcastRecorder> recorder;
};

// A fresh recorder is idle, has generation 0, no saved file, and an availability that asks the
// user to start a station.
TEST_F(RecorderTest, StartsIdleAndUnavailable)
{
    EXPECT_EQ(recorder->state(), BroadcastRecordingState::idle());
    EXPECT_EQ(recorder->availability(),
              BroadcastRecordingAvailability::unavailable("Start playing a station to record"));
    EXPECT_EQ(recorder->streamGeneration(), 0);
    EXPECT_EQ(recorder->lastCompletedURL(), std::nullopt);
}

TEST_F(RecorderTest, ASavedRecordingIsAnnounced)
{
    playStream(1);
    const auto startedAt = std::chrono::system_clock::now();
    // start returns true only when it begins a new recording. The state carries the station name
    // and start time given.
    ASSERT_TRUE(recorder->start("Jazz", startedAt));
    EXPECT_EQ(recorder->state(), BroadcastRecordingState::recording("Jazz", startedAt));
    // A second start keeps the running recording and posts nothing.
    EXPECT_FALSE(recorder->start("Blues", startedAt));
    EXPECT_EQ(recorder->state(), BroadcastRecordingState::recording("Jazz", startedAt));
    EXPECT_TRUE(center.requests.empty());

    feed(5000);
    // Connected only after the start, so it sees just the two transitions made by the stop.
    std::vector<BroadcastRecordingState::Case> states;
    QObject::connect(recorder.get(), &BroadcastRecorder::stateChanged,
                     [&](const BroadcastRecordingState& state) { states.push_back(state.stateCase()); });
    const auto saved = test::stopAndSettle(*recorder, mainThread);
    ASSERT_TRUE(saved);
    EXPECT_EQ(states, (std::vector{BroadcastRecordingState::Case::finishing, BroadcastRecordingState::Case::completed}));
    EXPECT_EQ(recorder->state(), BroadcastRecordingState::completed(*saved));
    EXPECT_EQ(recorder->lastCompletedURL(), saved);
    EXPECT_EQ(filesInFolder(), std::vector{*saved});
    // All 5000 fed bytes reach the file unchanged.
    EXPECT_EQ(std::filesystem::file_size(*saved), 5000u);

    // One request only: the refused second start posted nothing.
    ASSERT_EQ(center.requests.size(), 1u);
    const auto request = center.requests[0];
    const std::string name = saved->filename().string();
    EXPECT_EQ(request.title, "Recording Saved");
    EXPECT_EQ(request.body, "Jazz was saved as \u201C" + name + "\u201D.");
    EXPECT_EQ(request.categoryIdentifier, "io.quorvane.Sorrelkin.notification.recording");
    EXPECT_EQ(request.userInfo.recordingFilename, name);
    EXPECT_TRUE(request.userInfo.isRecordingNotification);
    // Drains the main thread to show that a successful post queues no fallback.
    mainThread.runPending();
    EXPECT_TRUE(fallbacks.empty());

    // Each recording notification is a new one.
    playStream(2);
    ASSERT_TRUE(recorder->start("Jazz", startedAt + std::chrono::seconds(1)));
    feed(5000, 2);
    ASSERT_TRUE(test::stopAndSettle(*recorder, mainThread));
    ASSERT_EQ(center.requests.size(), 2u);
    EXPECT_NE(center.requests[1].identifier, request.identifier);
}

TEST_F(RecorderTest, WithNotificationsOffASavedRecordingIsQuiet)
{
    // With the setting absent, a saved recording posts nothing, and success queues no fallback
    // either.
    defaults->remove(RecordingNotifier::kSettingKey);
    playStream(1);
    ASSERT_TRUE(recorder->start("Jazz", std::chrono::system_clock::now()));
    feed(5000);
    ASSERT_TRUE(test::stopAndSettle(*recorder, mainThread));
    mainThread.runPending();
    EXPECT_TRUE(center.requests.empty());
    EXPECT_TRUE(fallbacks.empty());
}

TEST_F(RecorderTest, ARefusedStartIsShownOnce)
{
    const auto now = std::chrono::system_clock::now();
    // Setting the availability directly makes the recorder refuse before any capture is involved.
    // The failed state and the notification body both carry the availability message.
    recorder->setAvailability(BroadcastRecordingAvailability::unavailable("Waiting for the stream format"));
    EXPECT_FALSE(recorder->start("Jazz", now));
    EXPECT_EQ(recorder->state(), BroadcastRecordingState::failed("Waiting for the stream format"));
    ASSERT_EQ(center.requests.size(), 1u);
    EXPECT_EQ(center.requests[0].title, "Recording Stopped");
    EXPECT_EQ(center.requests[0].body, "Jazz: Waiting for the stream format");
    // A refusal has no file, so it gets no category and no filename.
    EXPECT_EQ(center.requests[0].categoryIdentifier, std::nullopt);
    EXPECT_TRUE(center.requests[0].userInfo.isRecordingNotification);
    EXPECT_EQ(center.requests[0].userInfo.recordingFilename, std::nullopt);
    mainThread.runPending();
    EXPECT_TRUE(fallbacks.empty());

    // With notifications off, the fallback gets the message alone, on the main thread.
    defaults->set(RecordingNotifier::kSettingKey, false);
    EXPECT_FALSE(recorder->start("Jazz", now));
    EXPECT_EQ(center.requests.size(), 1u);
    // The fallback is queued, not called, so it has not run until the main thread is drained.
    EXPECT_TRUE(fallbacks.empty());
    mainThread.runPending();
    EXPECT_EQ(fallbacks, std::vector<std::string>{"Waiting for the stream format"});

    // The capture refuses a format it has not seen.
    fallbacks.clear();
    // The recorder reports mp3 as available, but the capture never saw a response for this stream,
    // so the capture itself refuses. Its message gets the "Could not start recording:" prefix.
    recorder->setAvailability(BroadcastRecordingAvailability::available("mp3"));
    EXPECT_FALSE(recorder->start("Jazz", now));
    mainThread.runPending();
    EXPECT_EQ(fallbacks, std::vector<std::string>{
                             "Could not start recording: The stream format is not available for recording."});
    EXPECT_TRUE(filesInFolder().empty());
}

TEST_F(RecorderTest, AnUnusableFolderRefusesTheStart)
{
    defaults->set(RecordingNotifier::kSettingKey, false);
    // The recordings folder is placed under a regular file, so creating it fails with the system's
    // "Not a directory" text.
    const auto file = folder.writeFile("plain", "x");
    recorder = makeRecorder(file / "Recordings");
    playStream(1);
    EXPECT_FALSE(recorder->start("Jazz", std::chrono::system_clock::now()));
    EXPECT_EQ(recorder->state(), BroadcastRecordingState::failed("Could not start recording: Not a directory"));
    mainThread.runPending();
    EXPECT_EQ(fallbacks, std::vector<std::string>{"Could not start recording: Not a directory"});
    // The refused start created nothing; only the plain file is there.
    EXPECT_EQ(filesInFolder(), std::vector{file});
}

TEST_F(RecorderTest, IdleCommandsChangeNothing)
{
    int changes = 0;
    QObject::connect(recorder.get(), &BroadcastRecorder::stateChanged, [&] { ++changes; });
    // None of the three commands changes the state while idle. No stateChanged is emitted, nothing
    // is posted and no fallback is queued.
    recorder->stopIfRecording();
    recorder->stop();
    recorder->abort("Recording stopped because playback failed: x");
    mainThread.runPending();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(recorder->state(), BroadcastRecordingState::idle());
    EXPECT_TRUE(center.requests.empty());
    EXPECT_TRUE(fallbacks.empty());
}

TEST_F(RecorderTest, AbortKeepsTheAudioRecordedSoFar)
{
    const std::string failure = "Recording stopped because playback failed: Not found";
    playStream(1);
    ASSERT_TRUE(recorder->start("Jazz", std::chrono::system_clock::now()));
    feed(5000);
    // The failure text becomes the failed state as given. The notification body adds the station
    // prefix and a sentence naming the saved file.
    test::abortAndSettle(*recorder, mainThread, failure);
    EXPECT_EQ(recorder->state(), BroadcastRecordingState::failed(failure));
    ASSERT_EQ(filesInFolder().size(), 1u);
    const auto saved = filesInFolder()[0];
    EXPECT_EQ(std::filesystem::file_size(saved), 5000u);
    EXPECT_EQ(recorder->lastCompletedURL(), saved);
    const std::string name = saved.filename().string();
    const std::string told = failure + ". The audio recorded so far was saved as \u201C" + name + "\u201D.";
    ASSERT_EQ(center.requests.size(), 1u);
    EXPECT_EQ(center.requests[0].title, "Recording Stopped");
    EXPECT_EQ(center.requests[0].body, "Jazz: " + told);
    // The notification shows the file as a saved one does.
    EXPECT_EQ(center.requests[0].categoryIdentifier, "io.quorvane.Sorrelkin.notification.recording");
    EXPECT_EQ(center.requests[0].userInfo.recordingFilename, name);

    // Too little to keep: the notification says that nothing was kept.
    playStream(2);
    ASSERT_TRUE(recorder->start("Jazz", std::chrono::system_clock::now()));
    // 1023 bytes are not enough to keep. No file is added, and lastCompletedURL still points at
    // the first recording.
    feed(1023, 2);
    test::abortAndSettle(*recorder, mainThread, failure);
    EXPECT_EQ(filesInFolder(), std::vector{saved});
    EXPECT_EQ(recorder->lastCompletedURL(), saved);
    const std::string nothingKept =
        failure + ". Nothing recorded could be kept: The stream did not provide enough playable audio.";
    ASSERT_EQ(center.requests.size(), 2u);
    EXPECT_EQ(center.requests[1].body, "Jazz: " + nothingKept);
    // With nothing kept, the notification carries no filename.
    EXPECT_EQ(center.requests[1].userInfo.recordingFilename, std::nullopt);

    // With notifications off, the fallback tells the same.
    defaults->set(RecordingNotifier::kSettingKey, false);
    playStream(3);
    ASSERT_TRUE(recorder->start("Blues", std::chrono::system_clock::now()));
    // The fallback gets the same text as the notification body but without the station prefix. The
    // folder now holds the first and third recordings.
    feed(3000, 3);
    test::abortAndSettle(*recorder, mainThread, failure);
    ASSERT_EQ(filesInFolder().size(), 2u);
    ASSERT_TRUE(recorder->lastCompletedURL());
    EXPECT_EQ(fallbacks, std::vector<std::string>{failure + ". The audio recorded so far was saved as \u201C" +
                                                  recorder->lastCompletedURL()->filename().string() + "\u201D."});
}

TEST_F(RecorderTest, CaptureFailuresNameTheRunningRecording)
{
    playStream(1);
    ASSERT_TRUE(recorder->start("Jazz", std::chrono::system_clock::now()));
    auto& capture = recorder->capture();
    // A different format on a newer connection of the current generation makes the capture end the
    // running recording itself.
    capture.queue().sync([&] { capture.handleResponse("audio/aac", Kind::continuous, 2, 1); });
    test::waitForSettling(*recorder, mainThread);
    EXPECT_EQ(recorder->state(), BroadcastRecordingState::failed("The stream format changed while recording"));
    // No bytes were fed, so nothing could be kept.
    const std::string nothingKept =
        "The stream format changed while recording. Nothing recorded could be kept: The stream did not provide "
        "enough playable audio.";
    ASSERT_EQ(center.requests.size(), 1u);
    EXPECT_EQ(center.requests[0].body, "Jazz: " + nothingKept);

    // A stop or a playback failure that comes while the capture's own ending is on its way to
    // the main thread tells that ending, once, and keeps what it saved.
    for (const bool byStop : {true, false}) {
        SCOPED_TRACE(byStop ? "stop" : "abort");
        // Each pass uses its own generation so playStream resets the capture between them.
        const std::int64_t generation = byStop ? 2 : 3;
        playStream(generation);
        ASSERT_TRUE(recorder->start("Jazz", std::chrono::system_clock::now()));
        feed(5000, generation);
        // Queued after the 5000 bytes, so the capture's ending saves them. The stop or abort below
        // then arrives while that ending is still queued for the main thread.
        capture.queue().sync([&] { capture.handleResponse("audio/aac", Kind::continuous, 2, generation); });
        const std::size_t before = center.requests.size();
        if (byStop)
            EXPECT_EQ(test::stopAndSettle(*recorder, mainThread), std::nullopt);
        else
            test::abortAndSettle(*recorder, mainThread, "Recording stopped because playback failed: Not found");
        // In both passes the state shows the capture's failure, not the abort's message; the stop
        // returns no path.
        EXPECT_EQ(recorder->state(), BroadcastRecordingState::failed("The stream format changed while recording"));
        ASSERT_TRUE(recorder->lastCompletedURL());
        const std::string name = recorder->lastCompletedURL()->filename().string();
        ASSERT_EQ(center.requests.size(), before + 1);
        EXPECT_EQ(center.requests.back().body, "Jazz: The stream format changed while recording. The audio recorded "
                                               "so far was saved as \u201C" + name + "\u201D.");
        EXPECT_EQ(center.requests.back().userInfo.recordingFilename, name);
    }
}

TEST_F(RecorderTest, AvailabilityReportsOfTheCurrentStreamOnly)
{
    std::vector<BroadcastRecordingAvailability> announced;
    QObject::connect(recorder.get(), &BroadcastRecorder::availabilityChanged,
                     [&](const BroadcastRecordingAvailability& value) { announced.push_back(value); });
    playStream(3);
    // The response from playStream(3) is reported for generation 3, which is current, so it is
    // applied.
    EXPECT_EQ(recorder->availability(), BroadcastRecordingAvailability::available("mp3"));

    // The capture accepted it for generation 3, but the player has moved on.
    auto& capture = recorder->capture();
    // This report is tagged with generation 3. The generation moves to 4 before the main thread is
    // drained, so the report is dropped and no second announcement is made.
    capture.queue().sync([&] { capture.handleResponse("audio/aac", Kind::continuous, 2, 3); });
    recorder->setStreamGeneration(4);
    mainThread.runPending();
    EXPECT_EQ(recorder->availability(), BroadcastRecordingAvailability::available("mp3"));
    EXPECT_EQ(announced, (std::vector{BroadcastRecordingAvailability::available("mp3")}));

    // Released while a report and a fallback are on their way: they find no recorder.
    defaults->set(RecordingNotifier::kSettingKey, false);
    // Back on generation 3, a newer aac response queues a report, and the start that follows
    // queues a failure fallback because notifications are off.
    recorder->setStreamGeneration(3);
    capture.queue().sync([&] { capture.handleResponse("audio/aac", Kind::continuous, 3, 3); });
    // Its result is not checked; the test is about what happens to the queued work after the
    // recorder is released.
    recorder->start("Jazz", std::chrono::system_clock::now());
    recorder.reset();
    mainThread.runPending();
    // No queued fallback reached the fixture after the recorder was destroyed.
    EXPECT_TRUE(fallbacks.empty());
}

TEST_F(RecorderTest, AFailedPostFallsBackAndIsLogged)
{
    auto sink = std::make_shared<platform::MemoryLogSink>();
    // Routes log messages into a memory sink so the failed post can be checked.
    AppLog::configure(nullptr, sink);
    // Posts now stay pending until center.answer is called.
    center.answersAtOnce = false;
    recorder->setAvailability(BroadcastRecordingAvailability::unavailable("Waiting for the stream format"));
    recorder->start("Jazz", std::chrono::system_clock::now());
    // Answering with an error makes the pending post fail. The recorder then queues the fallback
    // and logs the error.
    ASSERT_TRUE(center.answer("org.freedesktop.Notifications: no server"));
    EXPECT_TRUE(fallbacks.empty());
    mainThread.runPending();
    EXPECT_EQ(fallbacks, std::vector<std::string>{"Waiting for the stream format"});
    const auto messages = sink->messages();
    // Resets logging before the assertions so a failing check leaves no sink configured for later
    // tests.
    AppLog::configure(nullptr, nullptr);
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "could not post recording notification: org.freedesktop.Notifications: no server"),
              messages.end());

    // Without a notification server at all, the fallback runs as well.
    BroadcastRecorder::Services services;
    services.fixedFolder = folder.path();
    services.defaults = defaults;
    BroadcastRecorder silent(mainThread, std::move(services));
    std::vector<std::string> shown;
    silent.setOnFailureFallback(
        [&](const std::string& message, const std::optional<std::filesystem::path>&) { shown.push_back(message); });
    silent.start("Jazz", std::chrono::system_clock::now());
    mainThread.runPending();
    // No stream was played, so the start is refused with the idle availability message, and the
    // fallback delivers it.
    EXPECT_EQ(shown, std::vector<std::string>{"Start playing a station to record"});
}

}  // namespace
}  // namespace tovalune

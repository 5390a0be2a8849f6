// However a recording ends, the audio written so far is kept: the recorder with its real
// capture, fed with real encoded streams, the default recording check, and the saved files
// decoded back.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <future>
#include <thread>
#include <vector>

#include "concurrency/manual_main_thread.h"
#include "library/log/app_log.h"
#include "platform/logsink/memory_log_sink.h"
#include "platform/settings/user_defaults.h"
#include "recording/broadcast_recorder.h"
#include "recording/leftover_recordings.h"
#include "decoded_seconds.h"
#include "folder_listing.h"
#include "settled_recording.h"
#include "support/encoded_audio_fixtures.h"
#include "support/fake_notification_center.h"
#include "support/temp_dir.h"

namespace tovalune {
namespace {

using Kind = stream::StreamCaptureResourceKind;

// Each fixture holds this much encoded tone. The main test feeds the share of its bytes that
// kSecondsFed makes of it, so 4 of 8 seconds is the first half of the bytes.
constexpr double kFixtureSeconds = 8.0;
constexpr double kSecondsFed = 4.0;
// An Ogg file ends on a whole page; a page holds well under this much audio.
constexpr double kPageSeconds = 0.75;
// Size of each receive call in feed, and the step by which startRecording feeds until the format
// is known; the last chunk can be shorter.
constexpr std::size_t kChunkBytes = 4096;
// Passed to abort for a playback failure, and expected back word for word in the failed state and
// the notification body.
constexpr std::string_view kPlaybackFailed = "Recording stopped because playback failed: The stream stopped unexpectedly";

// How endRecording ends a recording. writeError needs nothing there, because the lowered write
// budget ended the recording while it was fed.
enum class Ending { stop, playbackFailure, formatChange, oggCodecChange, writeError };

struct Row {
    std::string extension;
    std::string contentType;
    Ending ending;
    // The capture's or the player's message; empty for a stop.
    std::string message;
};

// Encodes each extension's fixture once and keeps it in a static map for the rest of the run. An
// empty result is encoded again on the next call, since the emptiness check repeats, and callers
// assert it is not empty.
const std::vector<std::uint8_t>& fixture(const std::string& extension)
{
    static std::map<std::string, std::vector<std::uint8_t>> made;
    auto& bytes = made[extension];
    if (bytes.empty())
        bytes = test::encodeToneFixture(extension, kFixtureSeconds);
    return bytes;
}

// Drives a real BroadcastRecorder on a manually pumped main thread, with in-memory defaults, a
// fake notification center and a memory log sink. Its writes go through a budgeted write call that
// also copies each written byte.
class EarlyEndingTest : public ::testing::Test {
protected:
    EarlyEndingTest()
    {
        // Requests are answered at once and the notifier setting is on, so each ending is expected
        // to leave one notification request.
        center.answersAtOnce = true;
        defaults->set(RecordingNotifier::kSettingKey, true);
        // Sends the app log to the memory sink so logged() can read it; the destructor detaches it
        // again.
        AppLog::configure(nullptr, log);
    }
    ~EarlyEndingTest() override { AppLog::configure(nullptr, nullptr); }

    void makeRecorder(RecordingValidator validator = &defaultRecordingValidator)
    {
        BroadcastRecorder::Services services;
        services.notificationCenter = &center;
        services.defaults = defaults;
        services.fixedFolder = folder.path();
        services.validator = std::move(validator);
        // Cleared so the copy holds only the new recorder's bytes; the lambda holds the budget and
        // the copy through shared pointers.
        written->clear();
        services.writeCall = [budget = writeBudget, copy = written](int fd, const void* bytes,
                                                                    std::size_t count) -> ssize_t {
            // A write larger than the remaining budget fails whole with ENOSPC instead of being
            // cut short. With 5000 left, a 4096-byte write succeeds and leaves 904, and the next
            // 4096-byte write fails.
            if (budget->load() < count) {
                errno = ENOSPC;
                return -1;
            }
            const ssize_t done = ::write(fd, bytes, count);
            // Only bytes the system call reports as written are taken off the budget and copied,
            // so the copy follows the file's bytes in order.
            if (done > 0) {
                budget->fetch_sub(std::size_t(done));
                const auto* first = static_cast<const std::uint8_t*>(bytes);
                copy->insert(copy->end(), first, first + done);
            }
            return done;
        };
        recorder = std::make_unique<BroadcastRecorder>(mainThread, std::move(services));
        // Every call in this fixture passes stream generation 1, matching the recorder and the
        // capture reset here.
        recorder->setStreamGeneration(1);
        capture().queue().sync([&] { capture().reset(1); });
    }

    BroadcastRecordingCapture& capture() { return recorder->capture(); }

    template <class Work>
    auto onQueue(Work&& work)
    {
        return capture().queue().sync(std::forward<Work>(work));
    }

    void respond(const std::string& contentType, std::int64_t connection)
    {
        // The response is handled on the capture's queue. Then pending main-thread work is run, so
        // the recorder's view, such as its availability, can follow.
        onQueue([&] { capture().handleResponse(contentType, Kind::continuous, connection, 1); });
        mainThread.runPending();
    }

    void feed(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to, std::int64_t connection = 1)
    {
        // Hands [from, to) over in kChunkBytes pieces: 0 to 10000 goes as 4096, 4096 and 1808
        // bytes.
        for (std::size_t offset = from; offset < to; offset += kChunkBytes) {
            const std::size_t end = std::min(to, offset + kChunkBytes);
            capture().receive(std::span(bytes).subspan(offset, end - offset), connection, 1);
        }
        // An empty task on the capture's queue returns once the work queued before it has run;
        // then pending main-thread work runs.
        onQueue([] {});
        mainThread.runPending();
    }

    // Plays `row`'s stream and starts recording it once its format is known; the offset where
    // the recording began.
    std::size_t startRecording(const std::vector<std::uint8_t>& encoded, const std::string& contentType)
    {
        respond(contentType, 1);
        std::size_t fed = 0;
        // Feeds one chunk at a time until the recorder can record or the bytes run out. fed is
        // then the offset of the first byte the recording receives, for example 8192 after two
        // chunks.
        while (!recorder->availability().isAvailable() && fed < encoded.size()) {
            feed(encoded, fed, std::min(encoded.size(), fed + kChunkBytes));
            fed = std::min(encoded.size(), fed + kChunkBytes);
        }
        // A refused start is reported with the state's message, and the test goes on with the
        // returned offset.
        EXPECT_TRUE(recorder->start("Tone FM", std::chrono::system_clock::now())) << recorder->state().message();
        return fed;
    }

    // Ends the running recording the way `row` says.
    void endRecording(const Row& row)
    {
        switch (row.ending) {
        case Ending::stop:
            recorder->stop();
            break;
        case Ending::playbackFailure:
            recorder->abort(row.message);
            break;
        case Ending::formatChange:
            // A second connection answers with another type: mp3 gets audio/aac, while ogg and
            // opus get audio/mpeg.
            respond(row.extension == "mp3" ? "audio/aac" : "audio/mpeg", 2);
            break;
        case Ending::oggCodecChange: {
            // The type stays audio/ogg, but connection 2 carries the other codec's fixture: ogg
            // gets the opus bytes and opus gets the ogg bytes. Half of them are fed.
            const auto& other = fixture(row.extension == "ogg" ? "opus" : "ogg");
            respond("audio/ogg", 2);
            feed(other, 0, other.size() / 2, 2);
            break;
        }
        case Ending::writeError:
            break;  // already ended while it was fed
        }
    }

    std::vector<std::string> logged() const { return log->messages(); }
    std::vector<std::filesystem::path> filesInFolder() const { return test::filesIn(folder.path()); }

    ManualMainThread mainThread;
    test::FakeNotificationCenter center;
    std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory(mainThread);
    std::shared_ptr<platform::MemoryLogSink> log = std::make_shared<platform::MemoryLogSink>();
    test::TempDir folder{"early-ending-test"};
    // Starts at the largest size_t, so writes never fail until a test lowers it.
    std::shared_ptr<std::atomic<std::size_t>> writeBudget =
        std::make_shared<std::atomic<std::size_t>>(std::numeric_limits<std::size_t>::max());
    // What reached the recording file, in the order written; read after the capture's queue.
    std::shared_ptr<std::vector<std::uint8_t>> written = std::make_shared<std::vector<std::uint8_t>>();
    std::unique_ptr<BroadcastRecorder> recorder;
};

// Every way a recording of each format ends.
std::vector<Row> everyWayOfEnding()
{
    const std::string formatChanged = "The stream format changed while recording";
    const std::string codecChanged = "The Ogg codec changed while recording";
    const std::string writeFailed = "Recording stopped because the file could not be written: No space left on device";
    return {
        {"mp3", "audio/mpeg", Ending::stop, ""},
        {"mp3", "audio/mpeg", Ending::playbackFailure, std::string(kPlaybackFailed)},
        {"mp3", "audio/mpeg", Ending::formatChange, formatChanged},
        {"mp3", "audio/mpeg", Ending::writeError, writeFailed},
        {"ogg", "application/ogg", Ending::stop, ""},
        {"ogg", "application/ogg", Ending::playbackFailure, std::string(kPlaybackFailed)},
        {"ogg", "application/ogg", Ending::formatChange, formatChanged},
        {"ogg", "application/ogg", Ending::oggCodecChange, codecChanged},
        {"ogg", "application/ogg", Ending::writeError, writeFailed},
        {"opus", "audio/ogg", Ending::stop, ""},
        {"opus", "audio/ogg", Ending::playbackFailure, std::string(kPlaybackFailed)},
        {"opus", "audio/ogg", Ending::formatChange, formatChanged},
        {"opus", "audio/ogg", Ending::oggCodecChange, codecChanged},
        {"opus", "audio/ogg", Ending::writeError, writeFailed},
    };
}

// Each row gets a fresh recorder and ends by deleting its saved file, so the folder holds only
// that row's file. The notification center is shared, so counts are taken relative to toldBefore.
TEST_F(EarlyEndingTest, EveryWayOfEndingKeepsTheAudioWrittenSoFar)
{
    const std::vector<Row> rows = everyWayOfEnding();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.extension + " " + (row.message.empty() ? "stop" : row.message));
        writeBudget->store(std::numeric_limits<std::size_t>::max());
        makeRecorder();
        const std::size_t toldBefore = center.requests.size();
        const auto& encoded = fixture(row.extension);
        ASSERT_FALSE(encoded.empty());
        const std::size_t began = startRecording(encoded, row.contentType);
        // The byte offset for kSecondsFed: an 80000-byte fixture is fed up to 40000.
        const auto fedEnd = std::size_t(double(encoded.size()) * kSecondsFed / kFixtureSeconds);
        // A write error after about half of what is fed.
        if (row.ending == Ending::writeError)
            writeBudget->store((fedEnd - began) / 2);
        // With began at 4096 and fedEnd at 40000, a write error's budget is 17952 bytes. Because a
        // write over the budget fails whole, the file may hold less than that.
        feed(encoded, began, fedEnd);
        // The reference duration decodes every byte from 0 to fedEnd, including those fed before
        // the recording began.
        const double secondsFed = test::decodedSeconds(
            std::vector<std::uint8_t>(encoded.begin(), encoded.begin() + std::ptrdiff_t(fedEnd)), row.extension);

        endRecording(row);
        test::waitForSettling(*recorder, mainThread);

        // The recorder must name the finished file, and that file must be the only entry left in
        // the folder.
        ASSERT_TRUE(recorder->lastCompletedURL()) << recorder->state().message();
        const std::filesystem::path saved = *recorder->lastCompletedURL();
        EXPECT_EQ(filesInFolder(), std::vector{saved});
        EXPECT_TRUE(defaultRecordingValidator(saved, row.extension));
        // The saved file may end up to one Ogg page before what was written, so the saved and
        // written durations must agree within kPageSeconds.
        const double secondsSaved = test::decodedSeconds(saved, row.extension);
        const double secondsWritten = test::decodedSeconds(*written, row.extension);
        EXPECT_NEAR(secondsSaved, secondsWritten, kPageSeconds);
        // After a write error only about half of what followed began was written. So the file
        // holds more than half a second, yet at least a second less than was fed.
        if (row.ending == Ending::writeError) {
            EXPECT_GT(secondsSaved, 0.5);
            EXPECT_LT(secondsSaved, secondsFed - 1.0);
        } else {
            EXPECT_NEAR(secondsSaved, secondsFed, kPageSeconds);
        }
        RecordProperty(row.extension + " " + (row.message.empty() ? "stop" : row.message),
                       "fed " + std::to_string(secondsFed) + " s, written " + std::to_string(secondsWritten) +
                           " s, saved " + std::to_string(secondsSaved) + " s");

        // Each ending gets exactly one notification, naming the saved file. A stop reads as
        // completed; any other ending reads as failed with the row's message, and the body says
        // the audio so far was kept.
        ASSERT_EQ(center.requests.size(), toldBefore + 1) << "one notification for each ending";
        const auto& told = center.requests.back();
        EXPECT_EQ(told.userInfo.recordingFilename, saved.filename().string());
        if (row.ending == Ending::stop) {
            EXPECT_EQ(recorder->state(), BroadcastRecordingState::completed(saved));
            EXPECT_EQ(told.title, "Recording Saved");
        } else {
            EXPECT_EQ(recorder->state(), BroadcastRecordingState::failed(row.message));
            EXPECT_EQ(told.title, "Recording Stopped");
            EXPECT_EQ(told.body, "Tone FM: " + row.message + ". The audio recorded so far was saved as \u201C" +
                                     saved.filename().string() + "\u201D.");
            EXPECT_EQ(told.categoryIdentifier, "io.quorvane.Sorrelkin.notification.recording");
        }
        std::filesystem::remove(saved);
    }
}

// After the start only the first 1000 bytes of the fixture are fed, below the 1024-byte floor
// named in the expected log line. So the aborted recording is removed instead of saved, yet still
// notified.
TEST_F(EarlyEndingTest, TooLittleAudioIsRemovedAndTheRemovalLogged)
{
    makeRecorder();
    const auto& encoded = fixture("mp3");
    ASSERT_FALSE(encoded.empty());
    startRecording(encoded, "audio/mpeg");
    feed(encoded, 0, 1000);
    test::abortAndSettle(*recorder, mainThread, std::string(kPlaybackFailed));

    EXPECT_TRUE(filesInFolder().empty());
    EXPECT_EQ(recorder->lastCompletedURL(), std::nullopt);
    EXPECT_EQ(recorder->state(), BroadcastRecordingState::failed(std::string(kPlaybackFailed)));
    ASSERT_EQ(center.requests.size(), 1u);
    EXPECT_EQ(center.requests[0].body, "Tone FM: " + std::string(kPlaybackFailed) +
                                           ". Nothing recorded could be kept: The stream did not provide enough "
                                           "playable audio.");
    const auto messages = logged();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& line) {
        return line.starts_with("recording removed path=") && line.ends_with(" reason=fewer than 1024 bytes");
    }));
}

// A stop keeps a file that decodes, whatever the recording check says: a busy machine may not
// answer in time, and a strict check may refuse a file that plays.
TEST_F(EarlyEndingTest, AStopKeepsAFileThatDecodesWhenTheCheckRefusesOrNeverAnswers)
{
    // The check that never answers waits for the end of the test, whichever way it ends.
    auto release = std::make_shared<std::promise<void>>();
    const std::shared_future<void> released = release->get_future().share();
    // The deleter sets the promise when the test's scope ends, including on an ASSERT return, so
    // the never-answering check's waiting work is let go.
    const std::unique_ptr<std::promise<void>, void (*)(std::promise<void>*)> releaseAtEnd(
        release.get(), [](std::promise<void>* promise) { promise->set_value(); });
    const std::vector<std::pair<std::string, RecordingValidator>> checks = {
        {"refuses", [](const std::filesystem::path&, std::string_view, const StopRequest&) { return false; }},
        {"never answers",
         [released](const std::filesystem::path&, std::string_view, const StopRequest&) {
             // The wrapped work waits until the end of the test, so it cannot answer within the 50
             // ms given.
             return answeredWithin(
                 [released] {
                     released.wait();
                     return true;
                 },
                 std::chrono::milliseconds(50));
         }},
    };
    for (const auto& [name, check] : checks) {
        SCOPED_TRACE(name);
        makeRecorder(check);
        const auto& encoded = fixture("mp3");
        ASSERT_FALSE(encoded.empty());
        startRecording(encoded, "audio/mpeg");
        feed(encoded, 0, encoded.size() / 2);
        const auto saved = test::stopAndSettle(*recorder, mainThread);
        ASSERT_TRUE(saved) << recorder->state().message();
        EXPECT_EQ(filesInFolder(), std::vector{*saved});
        EXPECT_NEAR(test::decodedSeconds(*saved, "mp3"), kFixtureSeconds / 2, 0.5);
        const auto messages = logged();
        // The log line shows the file was kept because its audio decodes, although the check did
        // not pass.
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string& line) {
            return line == "recording saved station=Tone FM path=" + saved->string() +
                               " note=the recording check failed, but its audio decodes";
        }));
        std::filesystem::remove(*saved);
    }
}

// Holds every recording check until opened, and tells when the first one began. Opened at the
// latest when the test's scope ends, so that no check waits for ever.
struct CheckGate {
    // Set by the first enter only. The exchange on wasEntered keeps a later check from setting the
    // promise again, which would throw.
    std::promise<void> entered;
    std::atomic<bool> wasEntered{false};
    std::promise<void> opening;
    // Shared so every held check can wait on it; open sets it once, however often it is called.
    std::shared_future<void> opened = opening.get_future().share();
    std::atomic<bool> isOpen{false};

    void open()
    {
        if (!isOpen.exchange(true))
            opening.set_value();
    }
    void enter()
    {
        if (!wasEntered.exchange(true))
            entered.set_value();
    }
};

// Checking and naming a finished file take seconds on a busy machine. However the recording
// ends, the main thread goes on meanwhile: the state reads finishing, the player can change
// station, a new recording can start, and one notification follows once the file is settled.
TEST_F(EarlyEndingTest, FinishingNeverHoldsUpTheMainThread)
{
    const auto& encoded = fixture("mp3");
    ASSERT_FALSE(encoded.empty());
    for (const Row& row : everyWayOfEnding()) {
        if (row.extension != "mp3")
            continue;  // the way a file ends, not its format, decides where it is finished
        SCOPED_TRACE(row.message.empty() ? "stop" : row.message);
        // Each row gets its own gate. openAtEnd opens it on every exit from the row, so a held
        // check is never left blocked.
        const auto gate = std::make_shared<CheckGate>();
        const std::unique_ptr<CheckGate, void (*)(CheckGate*)> openAtEnd(gate.get(),
                                                                          [](CheckGate* held) { held->open(); });
        std::future<void> checking = gate->entered.get_future();
        writeBudget->store(std::numeric_limits<std::size_t>::max());
        // The check reports that it began, waits for the gate, then gives the default check's
        // answer.
        makeRecorder([gate](const std::filesystem::path& file, std::string_view extension,
                            const StopRequest& shouldStop) {
            gate->enter();
            gate->opened.wait();
            return defaultRecordingValidator(file, extension, shouldStop);
        });
        const std::size_t toldBefore = center.requests.size();
        std::vector<BroadcastRecordingState::Case> states;
        QObject::connect(recorder.get(), &BroadcastRecorder::stateChanged,
                         [&](const BroadcastRecordingState& state) { states.push_back(state.stateCase()); });
        const std::size_t began = startRecording(encoded, row.contentType);
        if (row.ending == Ending::writeError)
            writeBudget->store(encoded.size() / 8);
        feed(encoded, began, encoded.size() / 2);
        endRecording(row);
        // Waits up to two minutes for the first check to begin; from then on, the finished file is
        // held inside the check.
        ASSERT_EQ(checking.wait_for(std::chrono::minutes(2)), std::future_status::ready);
        // Main-thread work must show finishing and no notification yet, because the held check
        // keeps the first file unsettled.
        mainThread.runPending();
        EXPECT_EQ(recorder->state().stateCase(), BroadcastRecordingState::Case::finishing);
        EXPECT_EQ(center.requests.size(), toldBefore);

        // The player moves to another station and the user records it, all while the check runs.
        recorder->setStreamGeneration(2);
        // Generation 2 stands for the new station: the capture is reset to it and answers on
        // connection 1 of the new stream.
        onQueue([&] {
            capture().reset(2);
            capture().handleResponse("audio/mpeg", Kind::continuous, 1, 2);
        });
        mainThread.runPending();
        ASSERT_TRUE(recorder->start("Other FM", std::chrono::system_clock::now())) << recorder->state().message();
        writeBudget->store(std::numeric_limits<std::size_t>::max());
        // The second recording gets the same middle bytes under generation 2, handed to receive
        // without waiting on the queue.
        for (std::size_t offset = began; offset < encoded.size() / 2; offset += kChunkBytes)
            capture().receive(std::span(encoded).subspan(offset, std::min(kChunkBytes, encoded.size() / 2 - offset)),
                              1, 2);
        EXPECT_EQ(center.requests.size(), toldBefore);

        // Opening the gate lets the first check finish. Only then may its single notification
        // arrive, while the state still speaks of the second recording.
        gate->open();
        test::waitForSettling(*recorder, mainThread);
        ASSERT_EQ(center.requests.size(), toldBefore + 1) << "one notification for the first recording";
        ASSERT_TRUE(recorder->lastCompletedURL());
        const std::filesystem::path first = *recorder->lastCompletedURL();
        EXPECT_EQ(center.requests.back().userInfo.recordingFilename, first.filename().string());
        EXPECT_EQ(center.requests.back().title, row.ending == Ending::stop ? "Recording Saved" : "Recording Stopped");
        // The second recording is still the one the state speaks of.
        EXPECT_TRUE(recorder->state().isRecording());

        const auto second = test::stopAndSettle(*recorder, mainThread);
        ASSERT_TRUE(second) << recorder->state().message();
        EXPECT_EQ(center.requests.size(), toldBefore + 2);
        EXPECT_EQ(filesInFolder().size(), 2u);
        EXPECT_GT(test::decodedSeconds(first, "mp3"), 0.5);
        EXPECT_GT(test::decodedSeconds(*second, "mp3"), 0.5);
        const auto finishing = std::count(states.begin(), states.end(), BroadcastRecordingState::Case::finishing);
        EXPECT_EQ(finishing, 2);
        // The recorder is destroyed before the row's files are deleted, and the next row makes a
        // new one.
        recorder.reset();
        for (const auto& file : filesInFolder())
            std::filesystem::remove(file);
    }
}

// Quitting while a stopped recording is still being checked: the check is cut short after a
// short grace, and the file stays whole for the next start, which saves it.
TEST_F(EarlyEndingTest, QuittingWhileFinishingLeavesTheFileForTheNextStart)
{
    // A check that only a stop request ends, as on a machine that never answers in time. Its
    // thread is let go at the end of the test.
    auto release = std::make_shared<std::promise<void>>();
    const std::shared_future<void> released = release->get_future().share();
    const std::unique_ptr<std::promise<void>, void (*)(std::promise<void>*)> releaseAtEnd(
        release.get(), [](std::promise<void>* promise) { promise->set_value(); });
    // Records whether the stop request was raised by the time the check returned.
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    makeRecorder([stopped, released](const std::filesystem::path&, std::string_view, const StopRequest& shouldStop) {
        // The work waits until the end of the test and the limit is an hour, so in practice only
        // the stop request ends this wait.
        const bool answer = answeredWithin(
            [released] {
                released.wait();
                return true;
            },
            std::chrono::hours(1), shouldStop);
        stopped->store(shouldStop());
        return answer;
    });
    const auto& encoded = fixture("mp3");
    ASSERT_FALSE(encoded.empty());
    startRecording(encoded, "audio/mpeg");
    feed(encoded, 0, encoded.size() / 2);
    // The partial file's path is read on the capture's queue before the stop, to compare with what
    // is left after quitting.
    const std::filesystem::path partial = onQueue([&] { return capture().session()->partialURL; });
    recorder->stop();
    EXPECT_EQ(recorder->state().stateCase(), BroadcastRecordingState::Case::finishing);
    // Destroying the recorder while it is finishing stands for quitting. The check must have seen
    // the stop request, the partial file must stay as the only file, and no notification may be
    // sent.
    recorder.reset();
    EXPECT_TRUE(stopped->load());
    EXPECT_EQ(filesInFolder(), std::vector{partial});
    EXPECT_EQ(center.requests.size(), 0u);

    // The next start's leftover pass, with the default check, saves that partial file as the
    // folder's only file, holding about half the fixture's audio.
    const auto finished = finishLeftoverRecordings(folder.path(), &defaultRecordingValidator);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].outcome, LeftoverRecording::Outcome::saved) << finished[0].reason;
    EXPECT_EQ(filesInFolder(), std::vector{finished[0].finalFile});
    EXPECT_NEAR(test::decodedSeconds(finished[0].finalFile, "mp3"), kFixtureSeconds / 2, 0.5);
}

}  // namespace
}  // namespace tovalune

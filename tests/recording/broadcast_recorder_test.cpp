#include <gtest/gtest.h>

#include "concurrency/manual_main_thread.h"
#include "recording/broadcast_recorder.h"
#include "recording/broadcast_recorder_probe.h"

namespace tovalune {
namespace {

using Kind = stream::StreamCaptureResourceKind;

class RecorderTest : public ::testing::Test {
protected:
    void respond(std::string contentType, std::int64_t generation)
    {
        auto& capture = recorder->capture();
        capture.queue().sync([&] { capture.handleResponse(contentType, Kind::continuous, 1, generation); });
    }


    ManualMainThread mainThread;
    std::unique_ptr<BroadcastRecorder> recorder = std::make_unique<BroadcastRecorder>(mainThread);
};

TEST_F(RecorderTest, StartsIdleAndUnavailable)
{
    EXPECT_EQ(recorder->state(), BroadcastRecordingState::idle());
    EXPECT_EQ(recorder->availability(),
              BroadcastRecordingAvailability::unavailable("Start playing a station to record"));
    EXPECT_EQ(recorder->streamGeneration(), 0);
}

TEST_F(RecorderTest, AvailabilityReportsOfTheCurrentStreamOnly)
{
    std::vector<BroadcastRecordingAvailability> announced;
    QObject::connect(recorder.get(), &BroadcastRecorder::availabilityChanged,
                     [&](const BroadcastRecordingAvailability& value) { announced.push_back(value); });
    recorder->setStreamGeneration(3);
    recorder->capture().queue().sync([&] { recorder->capture().reset(3); });

    respond("audio/mpeg", 3);
    EXPECT_EQ(mainThread.runPending(), 1u);
    EXPECT_EQ(recorder->availability(), BroadcastRecordingAvailability::available("mp3"));

    // The capture accepted it for generation 3, but the player has moved on.
    respond("audio/aac", 3);
    recorder->setStreamGeneration(4);
    mainThread.runPending();
    EXPECT_EQ(recorder->availability(), BroadcastRecordingAvailability::available("mp3"));
    EXPECT_EQ(announced, (std::vector{BroadcastRecordingAvailability::available("mp3")}));

    // Released while a report is on its way: the report finds no recorder.
    recorder->setStreamGeneration(3);
    respond("audio/aac", 3);
    recorder.reset();
    mainThread.runPending();
}

TEST_F(RecorderTest, StopAndAbortActOnlyOnARunningRecording)
{
    int changes = 0;
    QObject::connect(recorder.get(), &BroadcastRecorder::stateChanged, [&] { ++changes; });
    recorder->stopIfRecording();
    EXPECT_EQ(recorder->stop(), std::nullopt);
    recorder->abort("Recording stopped because playback failed: x");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(recorder->state(), BroadcastRecordingState::idle());

    BroadcastRecorderProbe::startRecording(*recorder, "Jazz");
    recorder->abort("Recording stopped because playback failed: Not found");
    EXPECT_EQ(recorder->state(),
              BroadcastRecordingState::failed("Recording stopped because playback failed: Not found"));

    std::vector<BroadcastRecordingState::Case> states;
    QObject::connect(recorder.get(), &BroadcastRecorder::stateChanged,
                     [&](const BroadcastRecordingState& state) { states.push_back(state.stateCase()); });
    BroadcastRecorderProbe::startRecording(*recorder, "Jazz");
    recorder->stopIfRecording();
    EXPECT_EQ(states, (std::vector{BroadcastRecordingState::Case::recording, BroadcastRecordingState::Case::finishing,
                                   BroadcastRecordingState::Case::failed}));
    // No session exists to finish yet.
    EXPECT_EQ(recorder->state(),
              BroadcastRecordingState::failed("Could not save recording: There is no recording to finish."));
}

}  // namespace
}  // namespace tovalune

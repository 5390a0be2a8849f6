#pragma once

// A recorder's stop returns at once and its file is settled in the background: these wait for
// that work, then run what it handed to the main thread.

#include <filesystem>
#include <optional>

#include "concurrency/manual_main_thread.h"
#include "recording/broadcast_recorder.h"

namespace tovalune::test {

inline void waitForSettling(BroadcastRecorder& recorder, ManualMainThread& mainThread)
{
    BroadcastRecordingCapture& capture = recorder.capture();
    capture.queue().sync([] {});
    capture.settlingQueue().sync([] {});
    mainThread.runPending();
}

// The saved file; none when the stop saved nothing.
inline std::optional<std::filesystem::path> stopAndSettle(BroadcastRecorder& recorder, ManualMainThread& mainThread)
{
    recorder.stop();
    waitForSettling(recorder, mainThread);
    if (recorder.state().stateCase() != BroadcastRecordingState::Case::completed)
        return std::nullopt;
    return recorder.state().file();
}

inline void abortAndSettle(BroadcastRecorder& recorder, ManualMainThread& mainThread, const std::string& message)
{
    recorder.abort(message);
    waitForSettling(recorder, mainThread);
}

}  // namespace tovalune::test

#pragma once

// Puts a recorder into the recording state without a capture session, for tests of how
// the player ends a recording.

#include "recording/broadcast_recorder.h"

namespace tovalune {

class BroadcastRecorderProbe {
public:
    static void startRecording(BroadcastRecorder& recorder, std::string stationName)
    {
        recorder.setState(BroadcastRecordingState::recording(std::move(stationName), {}));
    }
};

}  // namespace tovalune

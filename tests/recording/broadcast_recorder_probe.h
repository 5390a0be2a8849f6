#pragma once

// Puts a recorder into states that its recording start (not built yet) would reach.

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

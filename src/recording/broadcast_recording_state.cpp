/*
 * Builds each case of the recorder's state as a value. Every named constructor starts from the
 * default idle state, sets the case and fills only that case's payload, so the other fields keep
 * their empty or epoch defaults and the defaulted equality compares them without surprises.
 * caseName turns a case into its text.
 */
#include "recording/broadcast_recording_state.h"

#include <utility>

namespace tovalune {

// Only this case sets the start time; every other case leaves it at the epoch.
BroadcastRecordingState BroadcastRecordingState::recording(std::string stationName,
                                                           std::chrono::system_clock::time_point startedAt)
{
    BroadcastRecordingState state;
    state.case_ = Case::recording;
    state.stationName_ = std::move(stationName);
    state.startedAt_ = startedAt;
    return state;
}

// Keeps the station name but not the start time, so startedAt() reads the epoch once a recording
// is finishing.
BroadcastRecordingState BroadcastRecordingState::finishing(std::string stationName)
{
    BroadcastRecordingState state;
    state.case_ = Case::finishing;
    state.stationName_ = std::move(stationName);
    return state;
}

BroadcastRecordingState BroadcastRecordingState::completed(std::filesystem::path file)
{
    BroadcastRecordingState state;
    state.case_ = Case::completed;
    state.file_ = std::move(file);
    return state;
}

BroadcastRecordingState BroadcastRecordingState::failed(std::string message)
{
    BroadcastRecordingState state;
    state.case_ = Case::failed;
    state.message_ = std::move(message);
    return state;
}

// Equal to a default-constructed state, since idle is the default case with all payloads empty.
BroadcastRecordingState BroadcastRecordingState::idle()
{
    return BroadcastRecordingState();
}

std::string_view caseName(BroadcastRecordingState::Case stateCase)
{
    switch (stateCase) {
    case BroadcastRecordingState::Case::recording:
        return "recording";
    case BroadcastRecordingState::Case::finishing:
        return "finishing";
    case BroadcastRecordingState::Case::completed:
        return "completed";
    case BroadcastRecordingState::Case::failed:
        return "failed";
    case BroadcastRecordingState::Case::idle:
        // Breaks to the shared return below, so a value outside the enum also reads as "idle"
        // rather than leaving the function without a return.
        break;
    }
    return "idle";
}

}  // namespace tovalune

#pragma once

// The broadcast recorder's state. Two states are equal when they are the same case
// with equal payloads.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace tovalune {

class BroadcastRecordingState {
public:
    enum class Case {
        recording,  // a recording runs: its station name and start time
        finishing,  // the recording's file is being finished: its station name
        completed,  // the last recording was saved: its file
        failed,     // the last recording failed, or a start was refused: the message
        idle,       // nothing has been recorded in this run
    };

    // idle
    BroadcastRecordingState() = default;

    static BroadcastRecordingState recording(std::string stationName, std::chrono::system_clock::time_point startedAt);
    static BroadcastRecordingState finishing(std::string stationName);
    static BroadcastRecordingState completed(std::filesystem::path file);
    static BroadcastRecordingState failed(std::string message);
    static BroadcastRecordingState idle();

    Case stateCase() const { return case_; }
    bool isRecording() const { return case_ == Case::recording; }
    // recording and finishing; empty otherwise.
    const std::string& stationName() const { return stationName_; }
    // recording; the epoch otherwise.
    std::chrono::system_clock::time_point startedAt() const { return startedAt_; }
    // completed; empty otherwise.
    const std::filesystem::path& file() const { return file_; }
    // failed; empty otherwise.
    const std::string& message() const { return message_; }

    friend bool operator==(const BroadcastRecordingState&, const BroadcastRecordingState&) = default;

private:
    Case case_ = Case::idle;
    std::string stationName_;
    std::chrono::system_clock::time_point startedAt_{};
    std::filesystem::path file_;
    std::string message_;
};

// "recording", "finishing", "completed", "failed", "idle".
std::string_view caseName(BroadcastRecordingState::Case stateCase);

}  // namespace tovalune

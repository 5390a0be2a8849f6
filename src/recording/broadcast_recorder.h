#pragma once

// The one broadcast recorder of the run, made and owned by the radio player. It holds
// the recording's user-visible state and whether a recording can start now, the stream
// generation of the playback (raised by the player at every start), and its capture,
// which the player feeds with the proxy's bytes. Lives on the main thread; only the
// capture works on its own queue.
//
// What is here: the state, the availability (written by the player and reported by the
// capture for the current generation), the stream generation, the capture and its
// queue, and stopping or aborting a running recording. Starting a recording and the
// recording file, its folder and its notifications are not built yet, so the state
// never becomes `recording` by itself.

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "concurrency/main_thread.h"
#include "recording/broadcast_recording_availability.h"
#include "recording/broadcast_recording_capture.h"
#include "recording/broadcast_recording_state.h"

namespace tovalune {

class BroadcastRecorder : public QObject {
    Q_OBJECT

public:
    // idle, unavailable("Start playing a station to record"), stream generation 0.
    explicit BroadcastRecorder(MainThread& mainThread, QObject* parent = nullptr);
    ~BroadcastRecorder() override;

    const BroadcastRecordingState& state() const { return state_; }
    const BroadcastRecordingAvailability& availability() const { return availability_; }
    // Written by the player at every start, stop and failure.
    void setAvailability(BroadcastRecordingAvailability availability);

    // The generation of the stream that plays; starts at 0.
    std::int64_t streamGeneration() const { return streamGeneration_; }
    void setStreamGeneration(std::int64_t generation) { streamGeneration_ = generation; }

    // Constant for the recorder's life; readable from any thread.
    BroadcastRecordingCapture& capture() const { return *capture_; }
    // For callbacks that must not keep the capture alive.
    std::weak_ptr<BroadcastRecordingCapture> weakCapture() const { return capture_; }

    // A running recording is stopped as the user's Stop does; otherwise nothing.
    void stopIfRecording();
    // Stops a running recording: `finishing`, then `completed` or `failed`. Returns the
    // saved file; none when nothing was recording or the file could not be saved.
    std::optional<std::filesystem::path> stop();
    // A running recording is discarded (its partial file deleted) and the state becomes
    // failed with `message`; otherwise nothing.
    void abort(const std::string& message);

    static constexpr std::string_view kCouldNotSavePrefix = "Could not save recording: ";

Q_SIGNALS:
    // Emitted on every assignment, also of an equal value.
    void stateChanged(const tovalune::BroadcastRecordingState& state);
    void availabilityChanged(const tovalune::BroadcastRecordingAvailability& availability);

private:
    // Lets tests put the recorder into states its own operations reach.
    friend class BroadcastRecorderProbe;
    struct Anchor;

    void setState(BroadcastRecordingState state);
    // The one path by which a failure becomes visible: the failed state.
    void handleFailure(std::string message, std::optional<std::string> stationName);
    void receiveAvailability(const BroadcastRecordingAvailability& availability, std::int64_t generation);

    MainThread& mainThread_;
    BroadcastRecordingState state_;
    BroadcastRecordingAvailability availability_;
    std::int64_t streamGeneration_ = 0;
    // Held weakly by the capture's hops to the main thread.
    std::shared_ptr<Anchor> anchor_;
    std::shared_ptr<BroadcastRecordingCapture> capture_;
};

}  // namespace tovalune

#pragma once

// The one broadcast recorder of the run, made and owned by the radio player. It holds
// the recording's user-visible state and whether a recording can start now, the stream
// generation of the playback (raised by the player at every start), and its capture,
// which the player feeds with the proxy's bytes. Lives on the main thread; the capture works
// on queues of its own, and the leftover pass on a thread of its own.
//
// Every failure becomes one failed state and one "Recording Stopped" notification, or,
// when that cannot be shown, a call of the failure fallback with the message. A recording
// that ends early keeps the audio recorded so far, and the notification says where.

#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "concurrency/main_thread.h"
#include "concurrency/serial_queue.h"
#include "recording/broadcast_recording_availability.h"
#include "recording/broadcast_recording_capture.h"
#include "recording/broadcast_recording_state.h"
#include "recording/recording_failure_fallback.h"
#include "recording/recording_destination_store.h"
#include "recording/recording_notifier.h"
#include "recording/recording_validation.h"

namespace tovalune::platform {
class NotificationCenter;
class UserDefaults;
}

namespace tovalune {

class BroadcastRecorder : public QObject {
    Q_OBJECT

public:
    struct Services {
        // Where notifications go; null: none can be shown (the fallback runs). Must
        // outlive the recorder.
        platform::NotificationCenter* notificationCenter = nullptr;
        // The standard settings: the notification setting and the folder's bookmark.
        // Null: settings kept in memory for this recorder only.
        std::shared_ptr<platform::UserDefaults> defaults;
        // Set: recordings always go there.
        std::optional<std::filesystem::path> fixedFolder;
        // Judges each finished file.
        RecordingValidator validator = &defaultRecordingValidator;
        // Tests: a fake in place of PathFolderBookmarks, another Downloads folder, a
        // write call that fails.
        std::shared_ptr<RecordingFolderBookmarks> folderBookmarks;
        std::optional<std::filesystem::path> downloadsFolder;
        RecordingFile::WriteCall writeCall;
    };

    // idle, unavailable("Start playing a station to record"), stream generation 0.
    BroadcastRecorder(MainThread& mainThread, Services services, QObject* parent = nullptr);
    // No notifications, settings in memory.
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

    // The file of the last saved recording; never cleared.
    const std::optional<std::filesystem::path>& lastCompletedURL() const { return lastCompletedURL_; }
    RecordingDestinationStore& destinationStore() { return *destinationStore_; }
    // Where notifications go from now on; it must outlive the recorder or be replaced first.
    void setNotificationCenter(platform::NotificationCenter* center) { notifier_->setCenter(center); }
    // Called with the failure's text when no notification could show it.
    void setOnFailureFallback(RecordingFailureFallback fallback)
    {
        onFailureFallback_ = std::move(fallback);
    }

    // Starts recording the stream that plays under the station's name. False when a
    // recording already runs (nothing else happens) or the start failed (the state says why).
    bool start(const std::string& stationName, std::chrono::system_clock::time_point startedAt);
    // A running recording is stopped as the user's Stop does; otherwise nothing.
    void stopIfRecording();
    // Stops a running recording: `finishing` at once, then, once its file is checked and
    // named in the background, `completed` or `failed`. Nothing when nothing is recording.
    void stop();
    // A running recording ends early: the audio recorded so far is saved as a stop saves it
    // (it becomes the last completed recording), and the state becomes failed with `message`,
    // after `finishing` as for a stop. Nothing when no recording runs.
    void abort(const std::string& message);

    // Finishes, on a thread of its own, the recordings a crash cut off in the recordings
    // folder (see leftover_recordings.h). Nothing while a recording runs or is finished. Made for the
    // program's start; the recorder's destruction waits for at most the file in hand.
    // Saved ones are announced as a stopped recording is, in one notification.
    void finishLeftoverRecordings();

    static constexpr std::string_view kCouldNotStartPrefix = "Could not start recording: ";
    static constexpr std::string_view kCouldNotSavePrefix = "Could not save recording: ";
    // Told after the failure of a recording that ended early.
    static constexpr std::string_view kSavedSoFarPrefix = "The audio recorded so far was saved as \u201C";
    static constexpr std::string_view kNothingKeptPrefix = "Nothing recorded could be kept: ";

Q_SIGNALS:
    // Emitted on every assignment, also of an equal value.
    void stateChanged(const tovalune::BroadcastRecordingState& state);
    void availabilityChanged(const tovalune::BroadcastRecordingAvailability& availability);
    void lastCompletedURLChanged(const std::optional<std::filesystem::path>& file);

private:
    // Lets tests put the recorder into states its own operations reach.
    friend class BroadcastRecorderProbe;
    struct Anchor;

    void setState(BroadcastRecordingState state);
    // Ends the running recording; `abortMessage`: why it ended early, none for a stop.
    void finishRecording(std::optional<std::string> abortMessage);
    void receiveFinish(std::uint64_t session, const std::string& stationName,
                       const std::optional<std::string>& abortMessage, const BroadcastRecordingFinish& finish);
    // The capture has begun to end the recording `session` by itself.
    void receiveEndingEarly(std::uint64_t session);
    void receiveEarlyEnding(const BroadcastRecordingCapture::EarlyEnding& ended);
    // Whether the state still speaks of the recording `session` (no newer one has started).
    bool stateIsAbout(std::uint64_t session) const;
    // The one path by which a failure becomes visible: the failed state, unless `setsState`
    // is false because a newer recording runs. `ending`: how the file of a recording that
    // ended early was left.
    void handleFailure(std::string message, std::optional<std::string> stationName,
                       const std::optional<BroadcastRecordingFinish>& ending = std::nullopt, bool setsState = true);
    void runFailureFallback(const std::string& message, const std::optional<std::filesystem::path>& savedFile) const;
    void setLastCompletedURL(const std::filesystem::path& file);
    void receiveAvailability(const BroadcastRecordingAvailability& availability, std::int64_t generation);

    MainThread& mainThread_;
    BroadcastRecordingState state_;
    BroadcastRecordingAvailability availability_;
    std::optional<std::filesystem::path> lastCompletedURL_;
    std::unique_ptr<RecordingDestinationStore> destinationStore_;
    RecordingFailureFallback onFailureFallback_;
    std::unique_ptr<RecordingNotifier> notifier_;
    std::int64_t streamGeneration_ = 0;
    // The capture's number of the recording that the state speaks of.
    std::uint64_t session_ = 0;
    // Held weakly by the capture's hops to the main thread.
    std::shared_ptr<Anchor> anchor_;
    std::shared_ptr<BroadcastRecordingCapture> capture_;
    RecordingValidator validator_;
    std::shared_ptr<std::atomic<bool>> stopsLeftoverWork_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<SerialQueue> leftoverWork_;
};

}  // namespace tovalune

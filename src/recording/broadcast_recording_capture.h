#pragma once

// The byte-level side of the broadcast recorder: it learns from the proxy which
// resource each proxied connection carries, keeps the stream format and the
// availability of recording up to date, and routes the right connections' bytes into
// the recording file: the newest continuous connection as it arrives, Ogg through the
// remuxer, and HLS media segments buffered whole and written in connection order. The
// file is written under a hidden partial name and gets its final name when it is finished.
// However a recording ends (a stop, a playback failure, a format change, a write error), the
// audio written so far is kept whenever it decodes: only a file without playable audio is
// removed. All of its state lives on its serial queue; the checks of a finished file, which
// take seconds, run on a second queue of its own, so that nothing waits for them.
//
// Every call carries the stream generation of the playback that made it; after
// reset(generation) calls of any other generation are ignored.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "concurrency/serial_queue.h"
#include "playback/ogg/ogg_broadcast_remuxer.h"
#include "playback/stream/stream_capture_resource_kind.h"
#include "recording/audio_frame_alignment.h"
#include "recording/broadcast_recording_availability.h"
#include "recording/broadcast_recording_format.h"
#include "recording/recording_destination_access.h"
#include "recording/ended_recording.h"
#include "recording/recording_file.h"
#include "recording/recording_validation.h"

namespace tovalune {

class BroadcastRecordingCapture {
public:
    // What the capture knows of one proxied connection.
    struct Resource {
        stream::StreamCaptureResourceKind kind = stream::StreamCaptureResourceKind::continuous;
        // None for an Ogg connection and for one that cannot be recorded.
        std::optional<BroadcastRecordingFormat> format;
        // A continuous Ogg stream.
        bool isOgg = false;

        friend bool operator==(const Resource&, const Resource&) = default;
    };

    // One buffered HLS media segment.
    struct Segment {
        BroadcastRecordingFormat format = BroadcastRecordingFormat::mp3;
        std::vector<std::uint8_t> data;
        bool isComplete = false;
    };

    // The running recording.
    struct Session {
        // Counts the capture's recordings, from 1.
        std::uint64_t number = 0;
        std::string stationName;
        std::chrono::system_clock::time_point startedAt;
        // Upper-case UUID text; its first 8 characters end the file name.
        std::string identifier;
        BroadcastRecordingFormat format = BroadcastRecordingFormat::mp3;
        std::filesystem::path partialURL;
        std::filesystem::path finalURL;
        RecordingFile file;
        // Keeps the folder usable for the length of the recording.
        std::unique_ptr<RecordingDestinationAccess> destinationAccess;
        std::uint64_t bytesWritten = 0;
        // Set: a write failed, and nothing more is written, so that no later bytes (an Ogg
        // end page numbered after the lost ones) follow a gap.
        std::optional<std::string> writeFailure;
        bool wroteInitialization = false;
        std::int64_t activeContinuousConnectionID = 0;
        // Where that connection's first whole frame begins; none until its first bytes.
        std::optional<AudioFrameAlignment> frameAlignment;
        // HLS media connections below it are not recorded.
        std::int64_t minimumSegmentConnectionID = 1;
        std::map<std::int64_t, Segment> segments;
        std::uint64_t pendingSegmentBytes = 0;
    };

    // A recording the capture ended by itself: why, the recording's number and station, and
    // how its file was left.
    struct EarlyEnding {
        std::string message;
        std::uint64_t session = 0;
        std::string stationName;
        BroadcastRecordingFinish ending;
    };

    // How a finish asked for began.
    enum class FinishStart {
        // The file is being settled; the result follows.
        settling,
        // The capture has ended the recording by itself; its report follows.
        endedEarly,
        notRecording,
    };

    // The recorder hops to the main thread itself.
    struct Handlers {
        // On the capture's queue.
        std::function<void(const BroadcastRecordingAvailability& availability, std::int64_t generation)> onAvailability;
        // The capture is ending the running recording `session` by itself; on the capture's queue.
        std::function<void(std::uint64_t session)> onEndingEarly;
        // The capture ended a running recording early; called on the settling queue once the
        // file is settled.
        std::function<void(const EarlyEnding& ending)> onFailure;
        // Judges a finished file before it gets its final name; empty accepts every file.
        RecordingValidator outputValidator;
        // Empty: the system's write (tests make writes fail).
        RecordingFile::WriteCall writeCall;
    };

    static constexpr std::string_view kQueueLabel = "io.quorvane.Sorrelkin.BroadcastRecorder";
    static constexpr std::string_view kSettlingQueueLabel = "io.quorvane.Sorrelkin.BroadcastRecorder.finishing";
    // How long the capture's end waits for a file being settled before asking it to stop;
    // a file stopped that way stays for the next start.
    static constexpr std::chrono::milliseconds kSettlingGraceAtExit{1'000};
    // Further bytes of an HLS initialization segment are cut off: real ones are a few
    // kilobytes, and the recorder writes this once at the start of a file.
    static constexpr std::size_t kMaximumInitializationBytes = 8'000'000;
    // HLS media segments are held whole until their turn; real ones are a few megabytes.
    static constexpr std::size_t kMaximumSegmentBytes = 32'000'000;
    static constexpr std::size_t kMaximumPendingSegmentBytes = 64'000'000;
    // Segments are written only once this many are registered, so that a segment that
    // finishes early waits for the ones before it.
    static constexpr std::size_t kSegmentsBeforeWriting = 3;
    static constexpr std::uint64_t kMinimumRecordingBytes = tovalune::kMinimumRecordingBytes;

    // Error texts, shown after "Could not start recording: " or "Could not save recording: ".
    static constexpr std::string_view kAlreadyRecording = "A recording is already active.";
    static constexpr std::string_view kNotRecording = "There is no active recording.";
    static constexpr std::string_view kFormatUnavailable = "The stream format is not available for recording.";
    static constexpr std::string_view kCouldNotCreateFile = "The recordings folder is not writable.";
    static constexpr std::string_view kNoPlayableAudio = tovalune::kNoPlayableAudio;
    static constexpr std::string_view kDestinationExists = tovalune::kDestinationExists;

    // Failure texts of a running recording, passed to onFailure.
    static constexpr std::string_view kFormatChanged = "The stream format changed while recording";
    static constexpr std::string_view kUnrecordableFormat = "The stream changed to a format that cannot be recorded";
    static constexpr std::string_view kOggCodecChanged = "The Ogg codec changed while recording";
    static constexpr std::string_view kBufferTooLarge =
        "Recording stopped because the HLS capture buffer became unexpectedly large";
    static constexpr std::string_view kWriteFailedPrefix = "Recording stopped because the file could not be written: ";

    explicit BroadcastRecordingCapture(Handlers handlers = {});
    // Runs the work still queued, then ends the queue. A session left open keeps its partial
    // file, which the next start finishes as a leftover; a file being settled gets a short
    // grace, then is asked to stop: its check ends at once and the file stays for the next
    // start, while a copy out of a folder that went away or a sync still runs to its end,
    // since stopping those would lose the audio.
    ~BroadcastRecordingCapture();

    BroadcastRecordingCapture(const BroadcastRecordingCapture&) = delete;
    BroadcastRecordingCapture& operator=(const BroadcastRecordingCapture&) = delete;

    SerialQueue& queue() { return queue_; }
    // Where finished files are checked and named.
    SerialQueue& settlingQueue() { return settling_; }

    // ---- Any thread: queue the work and return at once ----

    // Bytes of a connection's resource; an empty chunk is ignored.
    void receive(std::span<const std::uint8_t> bytes, std::int64_t connectionID, std::int64_t generation);
    // The end of a connection's resource.
    void resourceDidComplete(std::int64_t connectionID, bool success, std::int64_t generation);

    // ---- On the queue only ----

    // Makes `generation` current and forgets every connection, the stream format, the
    // HLS initialization data and the Ogg stream. A running recording goes on with the
    // new stream's connections.
    void reset(std::int64_t generation);
    // A connection's response: records its kind and format, checks it against a running
    // recording, and reports availability.
    void handleResponse(const std::optional<std::string>& contentType, stream::StreamCaptureResourceKind kind,
                        std::int64_t connectionID, std::int64_t generation);

    // Starts a recording of the latest format, which must have `fileExtension`, into a
    // hidden partial file in the access's folder. None when it runs.
    std::optional<BroadcastRecordingCaptureError> start(std::string_view fileExtension,
                                                        std::unique_ptr<RecordingDestinationAccess> access,
                                                        const std::string& stationName,
                                                        std::chrono::system_clock::time_point startedAt);
    // Ends the recording: writes what is due and ends an Ogg stream at once, then checks the
    // file and gives it its final name on the settling queue, where `settled` is called with
    // the result. The partial file is removed only when it holds no playable audio (too short,
    // or nothing decodes).
    FinishStart finishInBackground(std::function<void(const BroadcastRecordingFinish&)> settled);
    // Writes complete segments in connection order up to the first incomplete one;
    // without force only while 3 or more are registered. The failure of a write; the
    // recording goes on all the same.
    std::optional<std::string> flushSegments(bool force);

    bool hasSession() const { return session_.has_value(); }
    // The number of the running recording, else of the last one; 0 before the first.
    std::uint64_t sessionNumber() const { return sessionCount_; }
    const std::optional<Session>& session() const { return session_; }
    std::int64_t generation() const { return generation_; }
    const std::map<std::int64_t, Resource>& resources() const { return resources_; }
    std::int64_t highestConnectionID() const { return highestConnectionID_; }
    const std::optional<BroadcastRecordingFormat>& latestFormat() const { return latestFormat_; }
    const std::vector<std::uint8_t>& initializationData() const { return initializationData_; }
    std::int64_t initializationConnectionID() const { return initializationConnectionID_; }
    std::int64_t oggConnectionID() const { return oggConnectionID_; }

private:
    void handleData(std::int64_t generation, const std::vector<std::uint8_t>& bytes, std::int64_t connectionID);
    void handleCompletion(std::int64_t generation, std::int64_t connectionID, bool success);
    void handleOggData(std::int64_t generation, const std::vector<std::uint8_t>& bytes);
    void handleSegmentData(const std::vector<std::uint8_t>& bytes, std::int64_t connectionID);
    // False when the session's format rules the response out and the recording stopped.
    bool checkResponseAgainstSession(const Resource& resource, std::int64_t connectionID, std::int64_t generation);
    // False when the codec differs from the running recording's, which has stopped.
    bool adoptOggCodec(OggStreamCodec codec, std::int64_t generation);
    // Appends to the session's file; false when the write failed and the recording ended.
    bool writeToSession(std::span<const std::uint8_t> bytes);
    // Appends to the session's file; the failure, with the recording left running.
    std::optional<std::string> appendToSession(std::span<const std::uint8_t> bytes);
    // Ends the writing of the running recording; what the settling needs.
    EndedRecording closeSession();
    void settleInBackground(EndedRecording ended, std::function<void(const BroadcastRecordingFinish&)> settled);
    // Logs the failure, finishes the file as a stop does and tells the recorder.
    void endRecordingEarly(const std::string& message);
    // Closes the file and leaves it for the next start; nothing is checked or removed.
    void abandonSession();
    void report(const BroadcastRecordingAvailability& availability, std::int64_t generation) const;

    const Handlers handlers_;
    std::int64_t generation_ = 0;
    std::map<std::int64_t, Resource> resources_;
    std::int64_t highestConnectionID_ = 0;
    std::optional<BroadcastRecordingFormat> latestFormat_;
    std::vector<std::uint8_t> initializationData_;
    std::int64_t initializationConnectionID_ = 0;
    std::int64_t oggConnectionID_ = 0;
    OggBroadcastRemuxer oggRemuxer_;
    std::optional<Session> session_;
    std::uint64_t sessionCount_ = 0;
    // The last recording ended by itself, until a start or a finish asked for learns it.
    bool lastSessionEndedEarly_ = false;
    const std::shared_ptr<std::atomic<bool>> stopsSettling_ = std::make_shared<std::atomic<bool>>(false);
    // Destroyed after the queue below, whose last work may still hand it a file.
    SerialQueue settling_;
    // Last: destroyed first, so the work it drains still finds the state above.
    SerialQueue queue_;
};

}  // namespace tovalune

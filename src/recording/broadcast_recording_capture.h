#pragma once

// The byte-level side of the broadcast recorder: it learns from the proxy which
// resource each proxied connection carries, keeps the stream format and the
// availability of recording up to date, and (once recording sessions exist) routes the
// right connections' bytes into the file. All of its state lives on its serial queue.
//
// Every call carries the stream generation of the playback that made it; after
// reset(generation) calls of any other generation are ignored.
//
// This capture keeps the bookkeeping that recording needs (connections, formats, the
// HLS initialization segment, the Ogg codec) but opens no recording session: there is
// no file yet, so bytes of continuous streams and HLS media segments are dropped.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "concurrency/serial_queue.h"
#include "playback/ogg/ogg_broadcast_remuxer.h"
#include "playback/stream/stream_capture_resource_kind.h"
#include "recording/broadcast_recording_availability.h"
#include "recording/broadcast_recording_format.h"

namespace tovalune {

// Why the capture could not finish a recording file.
struct BroadcastRecordingCaptureError {
    std::string description;
};
using BroadcastRecordingFinish = std::variant<std::filesystem::path, BroadcastRecordingCaptureError>;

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

    // Called on the capture's queue; the recorder hops to the main thread itself.
    struct Handlers {
        std::function<void(const BroadcastRecordingAvailability& availability, std::int64_t generation)> onAvailability;
        std::function<void(const std::string& message)> onFailure;
    };

    static constexpr std::string_view kQueueLabel = "io.quorvane.Sorrelkin.BroadcastRecorder";
    // Further bytes of an HLS initialization segment are cut off: real ones are a few
    // kilobytes, and the recorder writes this once at the start of a file.
    static constexpr std::size_t kMaximumInitializationBytes = 8'000'000;

    explicit BroadcastRecordingCapture(Handlers handlers = {});
    // Runs the work still queued, then ends the queue.
    ~BroadcastRecordingCapture();

    BroadcastRecordingCapture(const BroadcastRecordingCapture&) = delete;
    BroadcastRecordingCapture& operator=(const BroadcastRecordingCapture&) = delete;

    SerialQueue& queue() { return queue_; }

    // ---- Any thread: queue the work and return at once ----

    // Bytes of a connection's resource; an empty chunk is ignored.
    void receive(std::span<const std::uint8_t> bytes, std::int64_t connectionID, std::int64_t generation);
    // The end of a connection's resource.
    void resourceDidComplete(std::int64_t connectionID, bool success, std::int64_t generation);

    // ---- On the queue only ----

    // Makes `generation` current and forgets every connection, the stream format, the
    // HLS initialization data and the Ogg stream.
    void reset(std::int64_t generation);
    // A connection's response: records its kind and format and reports availability.
    void handleResponse(const std::optional<std::string>& contentType, stream::StreamCaptureResourceKind kind,
                        std::int64_t connectionID, std::int64_t generation);
    // Whether a recording session is open; never, until recording sessions exist.
    bool hasSession() const { return false; }
    // Closes and deletes an open session's partial file; nothing without one.
    void discardSession() {}
    // Finishes an open session's file.
    BroadcastRecordingFinish finishSession();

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
    void adoptOggCodec(OggStreamCodec codec, std::int64_t generation);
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
    // Last: destroyed first, so the work it drains still finds the state above.
    SerialQueue queue_;
};

}  // namespace tovalune

/*
 * Queue side of the capture. receive and resourceDidComplete copy the proxy's events onto queue_,
 * tagged with a stream generation. handleResponse turns each connection's content type into a
 * Resource, remembers the latest format and the newest Ogg and HLS initialization connections, and
 * checks the resource against any running session before reporting availability through the
 * handler. reset begins a new generation and clears per-stream state but keeps a session armed.
 * The destructor ends the session on the queue, then waits for settling work, raising the stop
 * flag once the grace runs out.
 */
#include "recording/broadcast_recording_capture.h"

#include <algorithm>
#include <future>
#include <utility>

#include "playback/ogg/ogg_content_type.h"

namespace tovalune {

namespace {

// Both markers are found anywhere in the content type string, not only as a separate parameter.
constexpr std::string_view kEncryptedHlsMarker = "reason=encrypted";
constexpr std::string_view kByteRangeHlsMarker = "reason=byte-range";
constexpr std::string_view kUnknownMediaType = "unknown";

// The content type's first non-empty piece before a ";", as written.
std::string_view mediaTypeAsWritten(std::string_view contentType)
{
    // Example: ";; audio/mpeg; x" skips the empty pieces at 0 and 1 and returns " audio/mpeg",
    // leading space kept. An empty string, or one made only of ";", ends the loop with "unknown".
    // The `<=` lets the last piece, which has no ";" after it, be tried.
    std::size_t start = 0;
    while (start <= contentType.size()) {
        const std::size_t end = std::min(contentType.find(';', start), contentType.size());
        if (end > start)
            return contentType.substr(start, end - start);
        start = end + 1;
    }
    return kUnknownMediaType;
}

BroadcastRecordingAvailability unrecordable(const std::optional<std::string>& contentType)
{
    if (!contentType)
        return BroadcastRecordingAvailability::unavailable("This stream format cannot be recorded (" +
                                                           std::string(kUnknownMediaType) + ")");
    if (contentType->find(kEncryptedHlsMarker) != std::string::npos)
        return BroadcastRecordingAvailability::unavailable(
            std::string(BroadcastRecordingAvailability::kEncryptedHlsReason));
    if (contentType->find(kByteRangeHlsMarker) != std::string::npos)
        return BroadcastRecordingAvailability::unavailable(
            std::string(BroadcastRecordingAvailability::kByteRangeHlsReason));
    return BroadcastRecordingAvailability::unavailable("This stream format cannot be recorded (" +
                                                       std::string(mediaTypeAsWritten(*contentType)) + ")");
}

}  // namespace

BroadcastRecordingCapture::BroadcastRecordingCapture(Handlers handlers)
    : handlers_(std::move(handlers)), settling_(std::string(kSettlingQueueLabel)), queue_(std::string(kQueueLabel))
{
}

BroadcastRecordingCapture::~BroadcastRecordingCapture()
{
    // After this synchronous task, no queued task can still be writing into the session.
    queue_.sync([this] { abandonSession(); });
    // A stop at quit is usually settled well within the grace; a longer check is cut short
    // and its file finished at the next start.
    std::promise<void> drained;
    std::future<void> settled = drained.get_future();
    // The marker task runs after every settling task queued before it, so its readiness means all
    // earlier settling has finished.
    settling_.async([&drained] { drained.set_value(); });
    if (settled.wait_for(kSettlingGraceAtExit) != std::future_status::ready)
        stopsSettling_->store(true);
    // After the stop flag is raised this still waits without limit. `drained` lives on this frame,
    // so the wait must not be skipped.
    settled.wait();
}

void BroadcastRecordingCapture::receive(std::span<const std::uint8_t> bytes, std::int64_t connectionID,
                                        std::int64_t generation)
{
    // Empty chunks are dropped before any copy or queue hop.
    if (bytes.empty())
        return;
    // The bytes are copied because the caller's span may not outlive this call, while the task
    // runs later on queue_.
    queue_.async([this, data = std::vector<std::uint8_t>(bytes.begin(), bytes.end()), connectionID, generation] {
        handleData(generation, data, connectionID);
    });
}

void BroadcastRecordingCapture::resourceDidComplete(std::int64_t connectionID, bool success, std::int64_t generation)
{
    queue_.async([this, connectionID, success, generation] { handleCompletion(generation, connectionID, success); });
}

void BroadcastRecordingCapture::reset(std::int64_t generation)
{
    generation_ = generation;
    resources_.clear();
    highestConnectionID_ = 0;
    latestFormat_.reset();
    initializationData_.clear();
    // Frees the memory of a possibly large initialization segment instead of only emptying it.
    initializationData_.shrink_to_fit();
    initializationConnectionID_ = 0;
    oggConnectionID_ = 0;
    // An Ogg recording stays armed and waits for the new stream's headers.
    oggRemuxer_.reset();
    // The session survives the reset. Only its ties to the old proxy's connections are cleared,
    // and minimumSegmentConnectionID goes back to 1 so the new proxy's connections are accepted.
    if (session_) {
        // The new proxy numbers its connections from 1 again; unwritten segments of the
        // old stream are dropped.
        session_->activeContinuousConnectionID = 0;
        session_->frameAlignment.reset();
        session_->minimumSegmentConnectionID = 1;
        session_->segments.clear();
        session_->pendingSegmentBytes = 0;
    }
}

void BroadcastRecordingCapture::handleResponse(const std::optional<std::string>& contentType,
                                               stream::StreamCaptureResourceKind kind, std::int64_t connectionID,
                                               std::int64_t generation)
{
    // Responses from an older generation are ignored before any bookkeeping.
    if (generation != generation_)
        return;
    highestConnectionID_ = std::max(highestConnectionID_, connectionID);

    Resource resource;
    resource.kind = kind;
    const std::optional<std::string_view> contentTypeView =
        contentType ? std::optional<std::string_view>(*contentType) : std::nullopt;
    // Ogg is recognized only on continuous connections. An Ogg resource gets no format, so it
    // never updates latestFormat_.
    if (kind == stream::StreamCaptureResourceKind::continuous && isOggContentType(contentTypeView))
        resource.isOgg = true;
    else
        resource.format = recordingFormat(contentType, kind);
    resources_[connectionID] = resource;

    if (resource.format)
        latestFormat_ = resource.format;
    // Only a newer Ogg connection drops the remuxer, so its headers are awaited afresh; older or
    // repeated ids leave it alone.
    if (resource.isOgg && connectionID > oggConnectionID_) {
        oggConnectionID_ = connectionID;
        oggRemuxer_.reset();
    }
    // The newest initialization connection discards the data held from an earlier one.
    if (kind == stream::StreamCaptureResourceKind::hlsInitialization && connectionID > initializationConnectionID_) {
        initializationData_.clear();
        initializationConnectionID_ = connectionID;
    }

    // With a session running, the check may end the recording or report by itself; false skips the
    // report below.
    if (session_ && !checkResponseAgainstSession(resource, connectionID, generation))
        return;

    if (resource.isOgg)
        report(BroadcastRecordingAvailability::unavailable(
                   std::string(BroadcastRecordingAvailability::kWaitingForOggHeadersReason)),
               generation);
    else if (resource.format)
        report(BroadcastRecordingAvailability::available(std::string(fileExtension(*resource.format))), generation);
    else
        report(unrecordable(contentType), generation);
}

bool BroadcastRecordingCapture::checkResponseAgainstSession(const Resource& resource, std::int64_t connectionID,
                                                            std::int64_t generation)
{
    const BroadcastRecordingFormat recording = session_->format;
    const bool recordsOgg =
        recording == BroadcastRecordingFormat::oggOpus || recording == BroadcastRecordingFormat::oggVorbis;
    // An Ogg response during a non-Ogg recording ends it. During an Ogg recording it counts as a
    // reconnect and reports waiting, but still returns false.
    if (resource.isOgg) {
        if (!recordsOgg) {
            endRecordingEarly(std::string(kFormatChanged));
            return false;
        }
        // A reconnect: the recording waits for the new connection's headers.
        report(BroadcastRecordingAvailability::unavailable(
                   std::string(BroadcastRecordingAvailability::kWaitingForOggHeadersReason)),
               generation);
        return false;
    }
    if (!resource.format) {
        // An HLS initialization response without a format is accepted; any other response without
        // one ends the recording.
        if (resource.kind == stream::StreamCaptureResourceKind::hlsInitialization)
            return true;
        endRecordingEarly(std::string(kUnrecordableFormat));
        return false;
    }
    if (*resource.format != recording) {
        endRecordingEarly(std::string(kFormatChanged));
        return false;
    }
    // Media segments below the minimum id, left over from before a reset, are not registered.
    if (resource.kind == stream::StreamCaptureResourceKind::hlsMedia &&
        connectionID >= session_->minimumSegmentConnectionID)
        session_->segments[connectionID] = Segment{*resource.format, {}, false};
    return true;
}

void BroadcastRecordingCapture::report(const BroadcastRecordingAvailability& availability,
                                       std::int64_t generation) const
{
    // With no handler set, a report does nothing.
    if (handlers_.onAvailability)
        handlers_.onAvailability(availability, generation);
}

}  // namespace tovalune

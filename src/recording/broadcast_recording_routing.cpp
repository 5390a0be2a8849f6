// Which connections' bytes reach the recording file, in what order and within which limits.

#include "recording/broadcast_recording_capture.h"

#include <algorithm>

#include "library/log/app_log.h"

namespace tovalune {

// Runs on the capture's queue and drops chunks from a stale generation or from a connection whose
// response has not been seen. Ogg bytes go to the remuxer, initialization bytes are stored,
// continuous bytes pass through frame alignment into the file, and media segment bytes are
// buffered until their turn.
void BroadcastRecordingCapture::handleData(std::int64_t generation, const std::vector<std::uint8_t>& bytes,
                                           std::int64_t connectionID)
{
    if (generation != generation_)
        return;
    const auto found = resources_.find(connectionID);
    if (found == resources_.end())
        return;  // no response seen for it yet
    const Resource& resource = found->second;

    // Only the newest Ogg connection feeds the remuxer, and it does so even with no recording
    // running, so codec detection and availability stay current.
    if (resource.isOgg) {
        if (connectionID == oggConnectionID_)
            handleOggData(generation, bytes);
        return;  // otherwise an older Ogg connection
    }

    if (resource.kind == stream::StreamCaptureResourceKind::hlsInitialization) {
        // Kept whether or not a recording runs: one that starts later needs it.
        if (connectionID != initializationConnectionID_ || initializationData_.size() >= kMaximumInitializationBytes)
            return;
        // Past the cap, bytes are dropped without error. Example: with 7,999,000 bytes held and a
        // 5,000-byte chunk arriving, room is 1,000 and only the chunk's first 1,000 bytes are
        // kept.
        const std::size_t room = kMaximumInitializationBytes - initializationData_.size();
        const std::size_t taken = std::min(room, bytes.size());
        initializationData_.insert(initializationData_.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(taken));
        return;
    }

    // A resource without a format never equals the session's format, so unrecordable and
    // differently formatted connections never reach the file.
    if (!session_ || resource.format != session_->format)
        return;
    if (resource.kind == stream::StreamCaptureResourceKind::continuous) {
        if (connectionID < session_->activeContinuousConnectionID)
            return;  // a newer connection has taken over
        // The same connection keeps its alignment across chunks. A newer connection, or the first
        // bytes after a start (no alignment yet), gets a fresh one, so the file resumes at a frame
        // boundary.
        if (connectionID > session_->activeContinuousConnectionID || !session_->frameAlignment) {
            // Joined wherever its bytes are: the file takes it up from its first whole frame.
            session_->activeContinuousConnectionID = connectionID;
            session_->frameAlignment.emplace(session_->format);
        }
        // Only what the alignment releases is written; a failed write ends the recording inside
        // writeToSession.
        const std::span<const std::uint8_t> due = session_->frameAlignment->take(bytes);
        if (!due.empty())
            writeToSession(due);
        return;
    }
    handleSegmentData(bytes, connectionID);
}

void BroadcastRecordingCapture::handleOggData(std::int64_t generation, const std::vector<std::uint8_t>& bytes)
{
    // The detected codec is handled before output, so a codec change ends the recording before any
    // of this chunk's bytes are written.
    const OggRemuxUpdate update = oggRemuxer_.process(bytes);
    if (update.detectedCodec && !adoptOggCodec(*update.detectedCodec, generation))
        return;
    // A remux failure ends a running recording; with none running it is ignored.
    if (update.failure) {
        if (session_)
            endRecordingEarly(*update.failure);
        return;
    }
    if (update.output.empty() || !session_)
        return;
    writeToSession(update.output);
}

// Reached only while a session runs, since handleData returns earlier without one. Both limits are
// checked before appending, so an overflowing chunk stops the recording instead of being partly
// stored. Example: a segment holding 31,999,000 bytes that gets 2,000 more passes 32,000,000 and
// ends it.
void BroadcastRecordingCapture::handleSegmentData(const std::vector<std::uint8_t>& bytes, std::int64_t connectionID)
{
    const auto segment = session_->segments.find(connectionID);
    if (segment == session_->segments.end())
        return;  // not registered: never recorded
    const bool segmentFits = segment->second.data.size() + bytes.size() <= kMaximumSegmentBytes;
    const bool bufferFits = session_->pendingSegmentBytes + bytes.size() <= kMaximumPendingSegmentBytes;
    if (!segmentFits || !bufferFits) {
        endRecordingEarly(std::string(kBufferTooLarge));
        return;
    }
    segment->second.data.insert(segment->second.data.end(), bytes.begin(), bytes.end());
    session_->pendingSegmentBytes += bytes.size();
}

// A successful end marks the segment complete and tries an unforced flush, and a write failure
// there ends the recording. Stale generations and connections that are not registered segments are
// ignored.
void BroadcastRecordingCapture::handleCompletion(std::int64_t generation, std::int64_t connectionID, bool success)
{
    if (generation != generation_ || !session_)
        return;
    const auto segment = session_->segments.find(connectionID);
    if (segment == session_->segments.end())
        return;  // the end of a continuous, Ogg or initialization connection
    if (success) {
        segment->second.isComplete = true;
        if (const auto failure = flushSegments(false))
            endRecordingEarly(std::string(kWriteFailedPrefix) + *failure);
        return;
    }
    // A failed segment is left out; the recording goes on with the next one.
    session_->pendingSegmentBytes -= segment->second.data.size();
    // Erasing it lets the next segment become first in the map, so later flushes stop waiting on
    // it.
    session_->segments.erase(segment);
}

// Walks the map in ascending connection ID, writing and removing the first segment while it is
// complete. Example: with 5 and 6 complete and 7 incomplete, an unforced flush writes 5 and stops
// because two remain. A forced flush writes 5 and 6 and stops at 7.
std::optional<std::string> BroadcastRecordingCapture::flushSegments(bool force)
{
    while (session_) {
        if (!force && session_->segments.size() < kSegmentsBeforeWriting)
            return std::nullopt;
        if (session_->segments.empty())
            return std::nullopt;
        const auto first = session_->segments.begin();
        if (!first->second.isComplete)
            return std::nullopt;  // later segments wait, complete or not
        // An mp4 file gets the stored initialization data once, just before its first segment;
        // while none is stored, segments stay buffered.
        if (session_->format == BroadcastRecordingFormat::mp4 && !session_->wroteInitialization) {
            if (initializationData_.empty())
                return std::nullopt;  // fragments are unplayable without it
            if (auto failure = appendToSession(initializationData_))
                return failure;
            session_->wroteInitialization = true;
        }
        // The segment leaves the buffer and the pending total before the write, whether or not the
        // write succeeds.
        const Segment segment = std::move(first->second);
        session_->pendingSegmentBytes -= segment.data.size();
        session_->segments.erase(first);
        if (auto failure = appendToSession(segment.data))
            return failure;
    }
    return std::nullopt;
}

// Every detected codec updates the latest format and reports it available, even with no recording
// running. A codec unlike the running recording's ends it, and the false return keeps the caller
// from writing that chunk's output.
bool BroadcastRecordingCapture::adoptOggCodec(OggStreamCodec codec, std::int64_t generation)
{
    const BroadcastRecordingFormat format =
        codec == OggStreamCodec::vorbis ? BroadcastRecordingFormat::oggVorbis : BroadcastRecordingFormat::oggOpus;
    latestFormat_ = format;
    report(BroadcastRecordingAvailability::available(std::string(fileExtension(format))), generation);
    if (session_ && session_->format != format) {
        endRecordingEarly(std::string(kOggCodecChanged));
        return false;
    }
    return true;
}

bool BroadcastRecordingCapture::writeToSession(std::span<const std::uint8_t> bytes)
{
    if (const auto failure = appendToSession(bytes)) {
        endRecordingEarly(std::string(kWriteFailedPrefix) + *failure);
        return false;
    }
    return true;
}

std::optional<std::string> BroadcastRecordingCapture::appendToSession(std::span<const std::uint8_t> bytes)
{
    // After the first failure every later append returns the same message without touching the
    // file.
    if (session_->writeFailure)
        return session_->writeFailure;
    if (auto failure = session_->file.write(bytes)) {
        session_->writeFailure = failure;
        return failure;
    }
    // Counts only successful writes; start sets the initial value to the Ogg header size.
    session_->bytesWritten += bytes.size();
    return std::nullopt;
}

void BroadcastRecordingCapture::endRecordingEarly(const std::string& message)
{
    AppLog::Category::recording().logMessage(AppLog::Level::error, message);
    // The number and station are copied before closeSession clears the session, since the callback
    // runs later on the settling queue.
    const std::uint64_t number = session_->number;
    std::string stationName = session_->stationName;
    // Lets the next finish request report endedEarly instead of notRecording.
    lastSessionEndedEarly_ = true;
    if (handlers_.onEndingEarly)
        handlers_.onEndingEarly(number);
    settleInBackground(closeSession(), [this, message, number, stationName](const BroadcastRecordingFinish& ending) {
        if (handlers_.onFailure)
            handlers_.onFailure(
                EarlyEnding{.message = message, .session = number, .stationName = stationName, .ending = ending});
    });
}

}  // namespace tovalune
